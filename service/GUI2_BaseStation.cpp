// The Base Station Status page of the Preferences form: the link and cable
// delay of every RFP, and the cable-delay measurements of all or chosen RFPs.
#include "device/api/Comm_commands.h"
#include "device/flows/Func_Layer.h"
#include "device/model/ZOLT_Classes.h"
#include "device/util/NumberConverting.h"
#include "frame/DialogSupport.h"
#include "mainwin/GUI.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"
#include "service/GUI2.h"

namespace {

// The main window waits this long for the reconnect after a chosen measurement.
constexpr int ChosenMeasurementLimitMs = 10 * 60 * 1000;

// Returns the hex text of the field's value cut to one byte by the uint8_t cast, so "300" is taken
// as 44; text that is no number reads as 0.
QString Hex(const QString& Decimal) {
  QString s;
  Dec2Hex(static_cast<std::uint8_t>(Decimal.toInt()), s);
  return s;
}

}  // namespace

// Lays out the RFP list, a grid of 32 check boxes for chosen RFPs, the hidden message labels and
// the timer that watches for the controller's reconnect after a chosen measurement.
void TForm2::BuildBaseStationPage() {
  plat::PlacedLabel(TabSheet3, "Label3", "RFP Status", 16, 8);
  RfpList = new TListBox(TabSheet3, "RfpList");
  RfpList->setGeometry(16, 30, 330, 400);
  Button8 = plat::PlacedButton(TabSheet3, "Button8", "Measure RFP Cable Delay (All)", 360, 30, 330);
  GroupBox5 = new TGroupBox(TabSheet3, "GroupBox5", "Selective RFP Cable Delay Measurement :");
  GroupBox5->setGeometry(360, 70, 330, 200);
  // Right to left: RFP 0 at the right of each row.
  for (int col = 0; col < 8; ++col)
    plat::PlacedLabel(GroupBox5, qPrintable(QStringLiteral("Label%1").arg(40 + col)), QStringLiteral(" %1").arg(col),
                      252 - col * 30, 22);
  // Box r = row * 8 + col stands for RFP r. The row label adds 8 per row and the column label
  // gives the rest, so box 19 sits in row 2 (+16), column 3.
  for (int row = 0; row < 4; ++row) {
    if (row > 0)
      plat::PlacedLabel(GroupBox5, qPrintable(QStringLiteral("Label%1").arg(50 + row)), QStringLiteral("+%1").arg(row * 8),
                        288, 42 + row * 26);
    for (int col = 0; col < 8; ++col) {
      const int r = row * 8 + col;
      CheckBoxes[r] = new TCheckBox(GroupBox5, QStringLiteral("CheckBox%1").arg(r + 1));
      CheckBoxes[r]->setGeometry(252 - col * 30, 42 + row * 26, 22, 22);
    }
  }
  Button31 = plat::PlacedButton(GroupBox5, "Button31", "Measure RFP Cable Delay (Chosen)", 12, 162, 306);

  Form2text8 = plat::HiddenLabel(this, "Form2text8", "RPN");
  Form2Text9 = plat::HiddenLabel(this, "Form2Text9", "Link is up, CDV =");
  Form2Text10 = plat::HiddenLabel(this, "Form2Text10", "Not Measured");
  Form2Text11 = plat::HiddenLabel(this, "Form2Text11", "Link is down,");
  Form2Text12 = plat::HiddenLabel(this, "Form2Text12", "CDV =");
  Form2text13 =
      plat::HiddenLabel(this, "Form2text13", "After the Cable Delay Measurement The ZOLT will restart ! Proceed ?");
  Form2Text14 = plat::HiddenLabel(
      this, "Form2Text14",
      "Cable Delay Measurement has started ! Follow the progress in the STatus Message window !");
  Form2Text92 = plat::HiddenLabel(this, "Form2Text92", "No Basestations selected !");
  lblNoRestartAfterMeasurement = plat::HiddenLabel(
      this, "lblNoRestartAfterMeasurement",
      "The ZOLT has not restarted after the Cable Delay Measurement. Check the connection !");
  // Created stopped, and started only by Button31Click. On expiry it stops itself; if Form1 is
  // still disabled it enables it and reports that no restart came. An enabled Form1 means the
  // reconnect already happened, and nothing is shown.
  FMeasureLimit = new TTimer(this, ChosenMeasurementLimitMs, false);
  FMeasureLimit->OnTimer = [this] {
    FMeasureLimit->SetEnabled(false);
    if (!Form1 || Form1->isEnabled()) return;
    Form1->setEnabled(true);
    TranslatedShowMessage(lblNoRestartAfterMeasurement->Caption());
  };

  TabSheet3->OnShow = [this] { TabSheet3Show(); };
  Button8->OnClick = [this] { Button8Click(); };
  Button31->OnClick = [this] { Button31Click(); };
}

// Turns a reply of ';'-separated triples (link flag, then two delay bytes in decimal) into one
// line per RFP, numbered from First. The loop bound drops a trailing incomplete triple. Only the
// flag "1" means the link is up. A delay whose hex reads "FFFF" is shown as Not Measured, so
// "0;255;255;" yields RPN 0 with the link down.
QStringList TForm2::StationStatusLines(const QString& S, int First, bool Slave) const {
  QStringList fields = S.split(QLatin1Char(';'));
  fields.removeLast();  // the text after the last ';' (empty for a whole reply)
  QStringList lines;
  const QString blank(QLatin1Char(' '));
  for (int k = 0; k + 2 < fields.size(); k += 3) {
    const bool up = fields[k] == QLatin1String("1");
    const QString v = Hex(fields[k + 1]) + Hex(fields[k + 2]);
    const bool measured = v != QLatin1String("FFFF");
    QString line = Form2text8->Caption() + blank + QString::number(First + k / 3) + QStringLiteral(", ");
    // Slave lines get a blank between the CDV text and the value; master lines do not.
    if (up)
      line += Form2Text9->Caption() + (Slave ? blank : QString()) +
              (measured ? v : Form2Text10->Caption() + blank);
    else
      line += Form2Text11->Caption() + blank +
              (measured ? Form2Text12->Caption() + blank + v : Form2Text10->Caption() + blank);
    lines << line;
  }
  return lines;
}

// A small system gets an emptied list and sends no request. Master RFPs are numbered from 0 and
// slave ones from 16, with the slave reply read into the same string.
void TForm2::TabSheet3Show() {
  RfpList->Clear();
  const THourglass busy;
  if (SmallSystem) return;
  QString s;
  GetStationStatus(s);
  QStringList lines = StationStatusLines(s, 0, false);
  if (ZoltSlave) {
    GetSlaveStationStatus(s);
    lines += StationStatusLines(s, 16, true);
  }
  RfpList->Items().SetStringList(lines);
}

// Switches Form1's status messages, closes this form, then tells the user where to follow
// progress.
void TForm2::CableDelayStarted() {
  if (Form1) Form1->StatusMessageLevel31Click();
  Close();
  TranslatedShowMessage(Form2Text14->Caption());
}

void TForm2::Button8Click() {
  if (RefusedWhileLinkBusy()) return;
  if (TranslatedMessageDlg(Form2text13->Caption(), mtWarning, mbYes | mbNo) != mrYes) return;
  // A start that does not return 1 ends silently, with no message and the form left open.
  if (StartCableDelayMeasurement() != 1) return;
  CableDelayStarted();
  if (Form1) Form1->PageControl1->SetActivePage(Form1->TabSheet2);
}

void TForm2::Button31Click() {
  if (RefusedWhileLinkBusy()) return;
  // RFP r sets bit r % 8 of masks[r / 8]; RFP 10 gives masks[1] = 0x04.
  std::array<std::uint8_t, 4> masks{};
  for (int r = 0; r < 32; ++r)
    if (CheckBoxes[r]->Checked()) masks[r / 8] |= static_cast<std::uint8_t>(1u << (r % 8));
  // With no box checked, no request is sent.
  if (masks == std::array<std::uint8_t, 4>{}) {
    TranslatedShowMessage(Form2Text92->Caption());
    return;
  }
  if (TranslatedMessageDlg(Form2text13->Caption(), mtWarning, mbYes | mbNo) != mrYes) return;
  if (MeasureCableDelays(masks[0], masks[1], masks[2], masks[3], 0, 0, 0, 0) != 1) return;
  CableDelayStarted();
  if (!Form1) return;
  // The connect after the controller's restart enables the main window again.
  Form1->setEnabled(false);
  // Stopped first so that enabling starts a full ten-minute wait, even while a previous
  // measurement's wait is still running.
  FMeasureLimit->SetEnabled(false);
  FMeasureLimit->SetEnabled(true);
}
