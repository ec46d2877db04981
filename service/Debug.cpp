/*
 * Reads the controller's RFP and PP data into grids, saves a grid as a ';'-separated file, and
 * runs the RFP code load. Each read button sends one request per RFP, or per card and line, and
 * splits each reply text with Fields into exactly as many cells as the grid has columns. The code
 * load builds four bitmask bytes from the 32 check boxes, sets status level 3 and asks for the
 * boot file and then the code file. It then hands both files to LoadRfpCode. Its steps show
 * progress on the transfer form and pause through Timer1 and DebugWaitDone.
 */
#include "service/Debug.h"

#include <QRegularExpression>

#include "device/api/Comm_commands.h"
#include "device/api/Comm_services_api.h"
#include "device/flows/Comm_transfers.h"
#include "device/flows/Func_Layer.h"
#include "device/link/Comm_qdv.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"
#include "frame/DialogSupport.h"
#include "mainwin/GUI.h"
#include "platform/DateTimeText.h"
#include "platform/DialogsTranslation.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Placement.h"
#include "platform/Pump.h"
#include "service/Back_Rest.h"
#include "service/GUI2.h"

// Null until the form is made; RfpStatusText returns an empty text while it is null.
TForm12* Form12 = nullptr;
// Pause clears this flag, and the Timer1 tick sets it; it is the condition that WaitUntil polls.
bool DebugWaitDone = false;

namespace {

// Timer1's interval, which is the length of each Pause; the WaitUntil deadline adds 1000 ms to it.
constexpr int WaitMs = 5000;
// Lines read per card on the PP page, so 8 cards fill 64 rows and 16 cards fill 128.
constexpr int PpLines = 8;

// The ';'-ended fields of a reply text; a field without its ';' is empty.
QStringList Fields(const QString& Text, int Count) {
  // Always returns exactly Count entries, so callers can index f[0] to f[Count-1] even for an
  // empty reply; for example "3;0;x" with Count 5 gives "3", "0" and then three empty fields,
  // because "x" has no ';'.
  QStringList fields;
  int from = 0;
  for (int i = 0; i < Count; ++i) {
    const int end = Text.indexOf(QLatin1Char(';'), from);
    if (end < 0) {
      fields << QString();
      // Moving past the end makes every later search fail, so the rest of the fields also come out
      // empty.
      from = static_cast<int>(Text.size());
      continue;
    }
    fields << Text.mid(from, end - from);
    from = end + 1;
  }
  return fields;
}

// The card field of a PP reply on a standard system: the card codes '0' to
// '7' and n + 128 give the card number; others are shown as received.
QString CardOfReply(const QString& Field) {
  // A field that is not a number is shown unchanged; '0' to '7' are 48 to 55, so "52" shows 4; any
  // value above 55 shows v - 128, so "130" shows 2; values below 48, such as "5", show as they
  // are.
  bool ok = false;
  const int v = Field.toInt(&ok);
  if (!ok) return Field;
  if (v >= '0' && v <= '7') return QString::number(v - '0');
  if (v > '7') return QString::number(v - 128);
  return QString::number(v);
}

// Writes the captions into row 0, starting at column 0, in the order given.
void SetHeadings(TStringGrid& Grid, std::initializer_list<TLabel*> Labels) {
  int col = 0;
  for (TLabel* label : Labels) Grid.SetCells(col++, 0, label->Caption());
}

// A page's grid: one heading row, whole rows chosen, the columns this wide.
TStringGrid* PageGrid(QWidget* Page, const char* Name, std::initializer_list<int> Widths) {
  // Starts as a heading row plus one empty row; the grid is 540 wide, which leaves room for the
  // page's buttons at x 556.
  auto* grid = new TStringGrid(Page, QString::fromLatin1(Name));
  grid->SetColCount(static_cast<int>(Widths.size()));
  grid->SetRowCount(2);
  grid->SetFixedCols(0);
  grid->SetRowSelect(true);
  grid->setGeometry(8, 8, 540, 470);
  int col = 0;
  for (int width : Widths) grid->SetColWidths(col++, width);
  return grid;
}

// Clears the blank row that each read keeps below its last filled row.
void EmptyRow(TStringGrid& Grid, int Row) {
  for (int col = 0; col < Grid.ColCount(); ++col) Grid.SetCells(col, Row, QString());
}

}  // namespace

// Status 0 to 3 picks RFPOperation1 to 4, after trimming spaces; any other number, or text that is
// not a number such as an empty status, gives RFPOperation5's text.
QString RfpStatusText(const QString& Status) {
  if (!Form12) return QString();
  bool ok = false;
  const int n = Status.trimmed().toInt(&ok);
  const TLabel* texts[] = {Form12->RFPOperation1, Form12->RFPOperation2, Form12->RFPOperation3, Form12->RFPOperation4};
  return ok && n >= 0 && n < 4 ? texts[n]->Caption() : Form12->RFPOperation5->Caption();
}

// The hidden labels only carry texts; their captions are read when each text is needed.
TForm12::TForm12()
    : TForm("Form12"),
      PageControl1(new TPageControl(this, "PageControl1")),
      TabSheet1(new TTabSheet(PageControl1, "TabSheet1", "View PP PCS")),
      TabSheet2(new TTabSheet(PageControl1, "TabSheet2", "View RFP Data")),
      TabSheet3(new TTabSheet(PageControl1, "TabSheet3", "RFP Load Flash")),
      TabSheet4(new TTabSheet(PageControl1, "TabSheet4", "Load Menu in PP")),
      Timer1(new TTimer(this, WaitMs, false)),
      Tabsheet1text1(plat::HiddenLabel(this, "Tabsheet1text1", "IWU NO.")),
      Tabsheet1Text2(plat::HiddenLabel(this, "Tabsheet1Text2", "Channel")),
      Tabsheet1Text3(plat::HiddenLabel(this, "Tabsheet1Text3", "Part. No.")),
      Tabsheet1Text4(plat::HiddenLabel(this, "Tabsheet1Text4", "PCS.")),
      Tabsheet2text1(plat::HiddenLabel(this, "Tabsheet2text1", "RFP.No.")),
      Tabsheet2Text2(plat::HiddenLabel(this, "Tabsheet2Text2", "Status")),
      Tabsheet2Text3(plat::HiddenLabel(this, "Tabsheet2Text3", "Sync. Method")),
      Tabsheet2Text4(plat::HiddenLabel(this, "Tabsheet2Text4", "SW part. no.")),
      Tabsheet2Text5(plat::HiddenLabel(this, "Tabsheet2Text5", "SW PCS.")),
      RFPOperation1(plat::HiddenLabel(this, "RFPOperation1", "Normal Operation")),
      RFPOperation2(plat::HiddenLabel(this, "RFPOperation2", "Not Installed")),
      RFPOperation3(plat::HiddenLabel(this, "RFPOperation3", "Link Down")),
      RFPOperation4(plat::HiddenLabel(this, "RFPOperation4", "No PCS string received")),
      RFPOperation5(plat::HiddenLabel(this, "RFPOperation5", "Undetermined")),
      DebugSaveText1(plat::HiddenLabel(this, "DebugSaveText1", "The file could not be written :")),
      RFPloadText1(plat::HiddenLabel(this, "RFPloadText1", "RFP Load code cancelled")),
      RFPloadText2(plat::HiddenLabel(this, "RFPloadText2", "RFP load code cancelled, no RFP(s) selected !")),
      lblUserMessage1(
          plat::HiddenLabel(this, "lblUserMessage1", "The write of status Failed the procedure is cancelled, Try Again !!")),
      lblRfpLoaderMessage(plat::HiddenLabel(
          this, "lblRfpLoaderMessage",
          "Calculate 3-5 min. per RFP selected, System will restart when all RFP''s are loaded !")),
      RFPloadRefused(plat::HiddenLabel(this, "RFPloadRefused",
                                       "The ZOLT refused the RFP code load, nothing was loaded !")),
      Form7Text8(plat::HiddenLabel(this, "Form7Text8", "RFP Flash Load Status")),
      Form7Text1(plat::HiddenLabel(this, "Form7Text1", "Load Flash from file")),
      Form7text2(plat::HiddenLabel(this, "Form7text2", "Total number of packets")),
      Form7text7(plat::HiddenLabel(this, "Form7text7", "Packet No.")),
      Form7text3(plat::HiddenLabel(this, "Form7text3", "Of")),
      Form7Text10(plat::HiddenLabel(this, "Form7Text10", "Started :")) {
  SetCaption("Debug");
  setFixedSize(717, 525);  // its pages keep their places: nothing to size
  PageControl1->setGeometry(0, 0, 717, 525);
  // The menu page is not shown, and no controls are built on it.
  TabSheet4->SetTabVisible(false);
  SaveDialogDebug.save = true;
  SaveDialogDebug.defaultExt = QStringLiteral("csv");
  SaveDialogDebug.filter = QStringLiteral("Comma Separated Values (*.csv)|*.csv");
  SaveDialogDebug.overwritePrompt = true;
  // The boot image has one name; both match it in any case.
  OpenDialog1.title = QStringLiteral("Open Tavik");
  OpenDialog1.filter = QStringLiteral("Tavik.qzm|Tavik.qzm");
  OpenDialog2.title = QStringLiteral("Open RFP code file");
  OpenDialog2.filter = QStringLiteral("qzm|*.qzm");
  BuildPpPage();
  BuildRfpPage();
  BuildLoadPage();
  Timer1->OnTimer = [this] { Timer1Timer(); };
}

void TForm12::BuildPpPage() {
  // One width for each of the four PP headings that TabSheet1Enter writes.
  PP_pcs = PageGrid(TabSheet1, "PP_pcs", {70, 70, 150, 210});
  Button2 = plat::PlacedButton(TabSheet1, "Button2", "Read PP data", 556, 8, 150);
  btnSavePpData = plat::PlacedButton(TabSheet1, "btnSavePpData", "Save PP Data", 556, 44, 150);
  btnSavePpData->SetEnabled(false);
  Button2->OnClick = [this] { Button2Click(); };
  btnSavePpData->OnClick = [this] { btnSavePpDataClick(); };
  TabSheet1->OnEnter = [this] { TabSheet1Enter(); };
}

void TForm12::BuildRfpPage() {
  StringGrid1 = PageGrid(TabSheet2, "StringGrid1", {60, 150, 90, 100, 110});
  Button1 = plat::PlacedButton(TabSheet2, "Button1", "Get RFP Data", 556, 8, 150);
  btnSaveRfpData = plat::PlacedButton(TabSheet2, "btnSaveRfpData", "Save RFP Data to File", 556, 44, 150);
  btnSaveRfpData->SetEnabled(false);
  Button1->OnClick = [this] { Button1Click(); };
  btnSaveRfpData->OnClick = [this] { btnSaveRfpDataClick(); };
  TabSheet2->OnShow = [this] { TabSheet2Show(); };
}

void TForm12::BuildLoadPage() {
  // Each row reads as a byte: RFP 8r + 7 on the left, 8r on the right.
  for (int col = 0; col < 8; ++col)
    plat::PlacedLabel(TabSheet3, qPrintable(QStringLiteral("Label%1").arg(10 + col)), QStringLiteral(" %1").arg(7 - col),
                      60 + col * 34, 16);
  // Row labels are " 0", "+8", "+16" and "+24"; check box r = row * 8 + bit sits in column 7 -
  // bit, so bit 0 is rightmost; for example, row 1 bit 0 is CheckBox9, for RFP 8.
  for (int row = 0; row < 4; ++row) {
    plat::PlacedLabel(TabSheet3, qPrintable(QStringLiteral("Label%1").arg(20 + row)),
                      row == 0 ? QStringLiteral(" 0") : QStringLiteral("+%1").arg(row * 8), 16, 40 + row * 28);
    for (int bit = 0; bit < 8; ++bit) {
      const int r = row * 8 + bit;
      CheckBoxes[static_cast<std::size_t>(r)] = new TCheckBox(TabSheet3, QStringLiteral("CheckBox%1").arg(r + 1));
      CheckBoxes[static_cast<std::size_t>(r)]->setGeometry(60 + (7 - bit) * 34, 38 + row * 28, 22, 22);
    }
  }
  Button31 = plat::PlacedButton(TabSheet3, "Button31", "Load Code", 60, 160, 120);
  Button31->OnClick = [this] { Button31Click(); };
  Button3 = plat::PlacedButton(TabSheet3, "Button3", "Transfer Flash Code to ZOLT", 60, 200, 220);
  // Shown and enabled only by FormActivate, when FlashLoadOnly is set; nothing in this form hides
  // it again.
  Button3->SetVisible(false);
  Button3->SetEnabled(false);
  Button3->OnClick = [this] { Button3Click(); };
}

void TForm12::FormShow() {
  // Makes the page control fill the whole form.
  PageControl1->setGeometry(rect());
  // Opened on the PP page, the page has been entered too.
  if (PageControl1->ActivePage() == TabSheet1) TabSheet1Enter();
}

void TForm12::FormActivate() {
  if (FlashLoadOnly) {
    Button3->SetVisible(true);
    Button3->SetEnabled(true);
  }
  if (IsdnVoipSystem) TabSheet1->SetTabVisible(false);
}

void TForm12::Button3Click() {
  // Runs the Preferences form's Button4 handler, the same as a click on that button.
  if (Form2 && Form2->Button4) Form2->Button4->Click();
}

void TForm12::TabSheet1Enter() {
  // The save button stays off until a new read; the headings are written again from the current
  // captions.
  btnSavePpData->SetEnabled(false);
  SetHeadings(*PP_pcs, {Tabsheet1text1, Tabsheet1Text2, Tabsheet1Text3, Tabsheet1Text4});
}

// Each showing resets the RFP grid to the heading row and one empty row.
void TForm12::TabSheet2Show() {
  btnSaveRfpData->SetEnabled(false);
  SetHeadings(*StringGrid1, {Tabsheet2text1, Tabsheet2Text2, Tabsheet2Text3, Tabsheet2Text4, Tabsheet2Text5});
  StringGrid1->SetRowCount(2);
  EmptyRow(*StringGrid1, 1);
}

// Disabling the whole form keeps a second click out while the reads run; EndRead re-enables it.
void TForm12::BeginRead(TStringGrid& Grid, TButton& Save) {
  Save.SetEnabled(false);
  Grid.SetRowCount(2);
  EmptyRow(Grid, 1);
  SetHourglass(true);
  setEnabled(false);
}

void TForm12::EndRead(TButton& Save) {
  SetHourglass(false);
  setEnabled(true);
  // Save is enabled after every read, even one whose replies were all empty.
  Save.SetEnabled(true);
}

void TForm12::Button1Click() {
  if (RefusedWhileLinkBusy()) return;
  BeginRead(*StringGrid1, *btnSaveRfpData);
  // 32 RFPs on a slave system, otherwise 16; RFP i goes to row i + 1.
  const int last = ZoltSlave ? 31 : 15;
  for (int i = 0; i <= last; ++i) {
    QString text;
    ReadRfpData(i, text);
    // Whatever text the read leaves is parsed; an empty text gives five empty cells and the status
    // "Undetermined".
    const QStringList f = Fields(text, 5);
    const int row = i + 1;
    StringGrid1->SetCells(0, row, f[0]);
    StringGrid1->SetCells(1, row, RfpStatusText(f[1]));
    for (int col = 2; col < 5; ++col) StringGrid1->SetCells(col, row, f[col]);
    // The grid grows one row ahead with a blank row; after 16 RFPs it has rows 0 to 17.
    StringGrid1->SetRowCount(row + 2);
    EmptyRow(*StringGrid1, row + 1);
  }
  EndRead(*btnSaveRfpData);
}

void TForm12::Button2Click() {
  if (RefusedWhileLinkBusy()) return;
  BeginRead(*PP_pcs, *btnSavePpData);
  // On these systems, columns 0 and 1 show the loop's card and line instead of the reply's first
  // two fields.
  const bool asked = SmallSystem || ZoltSlave;  // columns 0 and 1 show what was asked
  // One card on a small system, 16 on a slave system, and 8 otherwise.
  const int cards = SmallSystem ? 1 : ZoltSlave ? 16 : 8;
  int row = 1;
  for (int card = 0; card < cards; ++card)
    for (int line = 0; line < PpLines; ++line, ++row) {
      QString text;
      ReadPpData(card, line, text);
      const QStringList f = Fields(text, 4);
      PP_pcs->SetCells(0, row, asked ? QString::number(card) : CardOfReply(f[0]));
      PP_pcs->SetCells(1, row, asked ? QString::number(line) : f[1]);
      PP_pcs->SetCells(2, row, f[2]);
      PP_pcs->SetCells(3, row, f[3]);
      PP_pcs->SetRowCount(row + 2);
      EmptyRow(*PP_pcs, row + 1);
    }
  EndRead(*btnSavePpData);
}

QString CsvCell(const QString& Text) {
  // A cell that holds the separator, a quote or a line break is quoted, its
  // quotes doubled, so that the file reads back in the same columns.
  static const QRegularExpression special(QStringLiteral("[;\"\r\n]"));
  // For example, a;b becomes "a;b" in quotes, and say "x" becomes "say ""x""".
  if (!Text.contains(special)) return Text;
  QString quoted = Text;
  quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void TForm12::SaveGrid(const TStringGrid& Grid) {
  // A cancelled dialog returns without a message.
  const std::optional<QString> file = plat::ShowFileDialog(SaveDialogDebug);
  if (!file) return;
  QString text;
  // Every row is written, including the heading row and the trailing blank row; each cell ends
  // with ';', including the last, and each line ends with CRLF.
  for (int row = 0; row < Grid.RowCount(); ++row) {
    for (int col = 0; col < Grid.ColCount(); ++col) text += CsvCell(Grid.Cells(col, row)) + QLatin1Char(';');
    text += QStringLiteral("\r\n");
  }
  QString error;
  // The text is written in cp1252; on failure the message names the file and gives the system's
  // error.
  if (!plat::WriteFileAtomic(*file, plat::ToCp1252(text), &error))
    TranslatedShowMessage(DebugSaveText1->Caption() + QLatin1Char(' ') + *file + QLatin1Char(' ') + error);
}

void TForm12::btnSavePpDataClick() { SaveGrid(*PP_pcs); }

void TForm12::btnSaveRfpDataClick() { SaveGrid(*StringGrid1); }

void TForm12::Timer1Timer() {
  // A one-shot tick: the timer turns itself off before it ends the pause.
  Timer1->SetEnabled(false);
  DebugWaitDone = true;
}

// ---- RFP code load ----

std::array<std::uint8_t, 4> TForm12::RfpMasks() const {
  // Check box r sets bit r % 8 of byte r / 8; for example, r = 9 gives masks[1] = 0x02.
  std::array<std::uint8_t, 4> masks{};
  for (std::size_t r = 0; r < CheckBoxes.size(); ++r)
    if (CheckBoxes[r]->Checked()) masks[r / 8] = static_cast<std::uint8_t>(masks[r / 8] | (1u << (r % 8)));
  return masks;
}

bool TForm12::ChooseCodeFile(plat::FileDialogRequest& Dialog, QString& FileName, TQzmFile& File) {
  // A cancel shows the cancelled text, and a refused file shows its fault text; both return false.
  const std::optional<QString> chosen = plat::ShowFileDialog(Dialog);
  if (!chosen) {
    TranslatedShowMessage(RFPloadText1->Caption());
    return false;
  }
  FileName = *chosen;
  if (const TQzmFault fault = LoadQzmFile(FileName, File)) {
    TranslatedMessageDlg(QzmFaultText(fault, FileName), mtError, mbOK);
    return false;
  }
  return true;
}

void TForm12::Pause() {
  // The flag is cleared before the timer starts, so an earlier tick cannot end this pause; the
  // timer is turned off afterwards, so each pause starts from a stopped timer and lasts a full
  // interval.
  DebugWaitDone = false;
  Timer1->SetEnabled(true);
  // The tick ends the pause; the deadline only guards against a stopped timer.
  plat::WaitUntil([] { return DebugWaitDone; }, WaitMs + 1000);
  Timer1->SetEnabled(false);
}

void TForm12::Button31Click() {
  // The steps run in this order: the busy-link check, at least one RFP chosen, status level 3 set,
  // the boot file (OpenDialog1), the code file (OpenDialog2), and then the load.
  if (RefusedWhileLinkBusy()) return;
  const std::array<std::uint8_t, 4> masks = RfpMasks();
  if (masks == std::array<std::uint8_t, 4>{}) {
    TranslatedShowMessage(RFPloadText2->Caption());
    return;
  }
  // -1 is the failed write of the status level; the load stops with the message.
  if (SetStatusLevel(3) == -1) {
    ShowRequestFailed(lblUserMessage1->Caption());
    return;
  }
  if (Form1) Form1->ShowStatusLevelSet(3);
  QString names[2];
  TQzmFile boot, code;
  if (!ChooseCodeFile(OpenDialog1, names[0], boot) || !ChooseCodeFile(OpenDialog2, names[1], code)) return;
  int count = 0;
  TRfpCodeLoadSteps steps;
  // Index 0 is the first file; the modes are cleared so that showing Form7 starts no procedure of
  // its own, and the form shows the progress only.
  steps.OnFile = [&](int Index, const TQzmFile& File) {
    if (Index == 0) {
      // The transfer form only shows the progress.
      RestoreMode = false;
      FlashMode = false;
      Form7->SetCaption(Form7Text8->Caption());
      Form7->Show();
    }
    // Kept by reference for OnPacket, which shows "n of count" for the current file.
    count = File.BlockCount;
    Form7->ShowFileStart(Form7Text1->Caption(), names[Index], Form7text2->Caption(), count);
  };
  steps.OnPacket = [&](int N) { Form7->ShowPacket(Form7text7->Caption(), Form7text3->Caption(), N, count); };
  steps.Pause = [this] { Pause(); };
  // The form stays disabled while LoadRfpCode runs, including during its pauses.
  setEnabled(false);
  const TRfpCodeLoadOutcome outcome = LoadRfpCode(masks, boot, code, steps);
  setEnabled(true);
  switch (outcome.Result) {
    case TRfpCodeLoadResult::Stopped:
      // A controller left silent gets the form's stop lines and the silent text; any other stop is
      // shown by ShowTransferStopped with the stop result.
      if (outcome.ControllerSilent) {
        Form7->ShowStopped();
        TranslatedShowMessage(TakeControllerSilentText());
      } else {
        Form7->ShowTransferStopped(outcome.Stop);
      }
      return;
    case TRfpCodeLoadResult::Refused:
      // A refusal that came from a lost port shows the lost-connection text instead of the refusal
      // message.
      if (Link.PortLost)
        Form7->ShowTransferStopped(TRawTransferResult::PortLost);
      else
        TranslatedMessageDlg(RFPloadRefused->Caption(), mtError, mbOK);
      EndRfpCodeLoad();
      return;
    case TRfpCodeLoadResult::Loaded:
      // The user is told how long the load takes before the forms close.
      TranslatedShowMessage(lblRfpLoaderMessage->Caption());
      ShowLoadStarted();
      EndRfpCodeLoad();
      return;
  }
}

void TForm12::ShowLoadStarted() {
  // Closes the transfer form, the Preferences form when it is visible, and this form, then shows
  // the main form's second page with a "Started :" line and the current time in Memo2.
  if (Form7) Form7->Close();
  if (Form2 && Form2->Visible()) Form2->Close();
  Close();
  if (!Form1) return;
  Form1->Show();
  Form1->TabSheet2->SetTabVisible(true);
  Form1->PageControl1->SetActivePage(Form1->TabSheet2);
  Form1->Memo2->Lines().Add(Form7Text10->Caption() + QLatin1Char(' ') +
                            plat::DateTimeText(QDateTime::currentDateTime()));
}
