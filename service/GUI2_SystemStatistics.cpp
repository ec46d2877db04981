// The System Statistics page of the Preferences form: starts and stops the
// controller's traffic and trace logs, downloads a stored log into a device
// log file, shows such a file in the three viewers and writes the grids out
// as text.
#include <QFile>
#include <memory>

#include "device/api/Comm_services_api.h"
#include "device/flows/Comm_diaglog.h"
#include "device/formats/DiagLogRecords.h"
#include "frame/DialogSupport.h"
#include "mainwin/GUI.h"
#include "platform/Dialogs.h"
#include "platform/DialogsTranslation.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Forms.h"
#include "platform/Placement.h"
#include "service/GUI2.h"

namespace {

// All three log grids share this place, one on top of the other, and ShowLogGrid shows one at a
// time.
constexpr int GridLeft = 8, GridTop = 16, GridWidth = 497, GridHeight = 145;

// A single space, used to join caption parts in the page's messages.
QString Blank() { return QStringLiteral(" "); }

// A log grid: the title row, the titles, and one hidden column at the end
// that the export writes as its last cell (the abnormal-release grid keeps
// the entry's byte 6 there). A row's cells are made when the grid shows or
// reads it, so a long log is shown at once.
void FillGrid(TListGrid* Grid, const QStringList& Titles, diaglog::TLogRows Rows) {
  // There is one column more than the titles: the hidden last column.
  const int cols = static_cast<int>(Titles.size()) + 1;
  const int count = Rows.Count();
  Grid->SetList(cols, Titles, count,
                [rows = std::make_shared<const diaglog::TLogRows>(std::move(Rows))](int Row) { return rows->Cells(Row); });
  // Only the last column is hidden. Every other column is shown again, even if an earlier fill hid
  // it.
  for (int c = 0; c < cols; ++c) Grid->setColumnHidden(c, c == cols - 1);
  Grid->FitColumns();
}

// The lines of one grid in the export: every row, each cell followed by ';'.
QStringList GridLines(const TListGrid* Grid) {
  QStringList lines;
  // A grid with only its title row, or whose first data cell is empty, adds no lines to the
  // export.
  if (Grid->RowCount() < 2 || Grid->Cells(0, 1).isEmpty()) return lines;
  // Row 0 (the titles) is written too, and so is the hidden last column.
  for (int r = 0; r < Grid->RowCount(); ++r) {
    QString line;
    for (int c = 0; c < Grid->ColCount(); ++c) line += Grid->Cells(c, r) + QLatin1Char(';');
    lines << line;
  }
  return lines;
}

// The device log file chosen for viewing; nothing when cancelled or unreadable
// ("Error opening file !!" is shown then, with the reason when the file is there).
std::optional<QByteArray> ChosenLogFile(const QString& Title, const QString& ErrorText) {
  // Opens an open dialog (Save false) over all files. A cancel returns nothing without a message.
  const std::optional<QString> path = plat::ShowFileDialog(AllFilesDialog(false, Title));
  if (!path) return std::nullopt;
  QByteArray bytes;
  QString reason;
  if (!plat::ReadWholeFile(*path, bytes, &reason)) {
    // A file that is there (too large, a folder, no access) is named with the reason.
    TranslatedShowMessage(plat::PathPresent(*path) ? ErrorText + QLatin1Char(' ') + reason : ErrorText);
    return std::nullopt;
  }
  return bytes;
}

}  // namespace

void TForm2::BuildSystemStatisticsPage() {
  GroupBox3 = new TGroupBox(TabSheet5, "GroupBox3", "Diagnostics Setup:");
  GroupBox3->setGeometry(8, 4, 689, 112);
  Label22 = plat::PlacedLabel(GroupBox3, "Label22", "Duration :", 16, 26);
  Edit1 = plat::PlacedEdit(GroupBox3, "Edit1", 5, 130, 22, 70);
  Label21 = plat::PlacedLabel(GroupBox3, "Label21", "Hours.", 208, 26);
  Label23 = plat::PlacedLabel(GroupBox3, "Label23", "Save Location :", 16, 54);
  ComboBox1 = plat::PlacedPickList(GroupBox3, "ComboBox1", 130, 50, 130);
  ComboBox1->Items().Add(QStringLiteral("ZOLT"));
  ComboBox1->Items().Add(QStringLiteral("PC"));
  Label24 = plat::PlacedLabel(GroupBox3, "Label24", "What to Log :", 16, 82);
  ComboBox2 = plat::PlacedPickList(GroupBox3, "ComboBox2", 130, 78, 130);
  ComboBox2->Items().Add(QStringLiteral("Traffic Log"));
  ComboBox2->Items().Add(QStringLiteral("Trace Log"));
  ComboBox2->Items().Add(QStringLiteral("Both"));
  // Neither location nor content is picked at start. Button9Click refuses to start a log until
  // both are chosen.
  ComboBox1->SetItemIndex(-1);
  ComboBox2->SetItemIndex(-1);
  Button9 = plat::PlacedButton(GroupBox3, "Button9", "Start Log", 540, 22, 130);
  Button10 = plat::PlacedButton(GroupBox3, "Button10", "Stop Log", 540, 54, 130);

  GroupBox4 = new TGroupBox(TabSheet5, "GroupBox4", "Diagnostics Retrieval:");
  GroupBox4->setGeometry(8, 122, 689, 232);
  for (auto [grid, name] : {std::pair{&StringGrid1, "StringGrid1"}, std::pair{&StringGrid2, "StringGrid2"},
                            std::pair{&StringGrid3, "StringGrid3"}}) {
    *grid = new TListGrid(GroupBox4, name);
    (*grid)->setGeometry(GridLeft, GridTop + 8, GridWidth, GridHeight);
    (*grid)->SetVisible(false);
  }
  Button12 = plat::PlacedButton(GroupBox4, "Button12", "View PP Log", 520, 24, 156);
  Button13 = plat::PlacedButton(GroupBox4, "Button13", "View RFP log", 520, 56, 156);
  Button16 = plat::PlacedButton(GroupBox4, "Button16", "View Trace log", 520, 88, 156);
  Button22 = plat::PlacedButton(GroupBox4, "Button22", "Slave Diagnostics", 520, 128, 156);
  Button34 = plat::PlacedButton(GroupBox4, "Button34", "Save log to file", 520, 160, 156);
  Button19 = plat::PlacedButton(GroupBox4, "Button19", "View HO error", 8, 184, 160);
  Button20 = plat::PlacedButton(GroupBox4, "Button20", "View Resets Rfp", 176, 184, 160);
  Button21 = plat::PlacedButton(GroupBox4, "Button21", "View Abn Releases", 344, 184, 160);
  // The trace-view buttons, the slave toggle and the export stay hidden until a log file is
  // viewed.
  for (TButton* b : {Button19, Button20, Button21, Button22, Button34}) b->SetVisible(false);

  Button11 = plat::PlacedButton(TabSheet5, "Button11", "Get Trafficlog ZOLT", 8, 364, 180);
  Button14 = plat::PlacedButton(TabSheet5, "Button14", "Get Tracelog ZOLT", 196, 364, 180);

  Form2Text19 = plat::HiddenLabel(this, "Form2Text19", "Error opening file !!");
  Form2Text20 = plat::HiddenLabel(this, "Form2Text20", "must be one of the preentered  values, Try again !");
  form2Text21 = plat::HiddenLabel(this, "form2Text21", "The log has started to record");
  Form2Text22 = plat::HiddenLabel(this, "Form2Text22", "A log is allready running");
  Form2Text23 = plat::HiddenLabel(this, "Form2Text23", "must be a number, Try again !");
  Form2text24 = plat::HiddenLabel(this, "Form2text24", "The Log is running. Time Elapsed:");
  Form2Text25 = plat::HiddenLabel(this, "Form2Text25", "Time Total:");
  Form2Text26 = plat::HiddenLabel(this, "Form2Text26", "No log running");
  Form2Text27 = plat::HiddenLabel(this, "Form2Text27",
                                  "Sure you want to stop the current running log, which have been running for");
  Form2Text28 = plat::HiddenLabel(this, "Form2Text28", "of");
  Form2Text29 = plat::HiddenLabel(this, "Form2Text29", "The log has been stopped");
  Form2Text30 = plat::HiddenLabel(this, "Form2Text30", "The log was not stopped, Try again !");
  Form2Text31 = plat::HiddenLabel(this, "Form2Text31", "Download Completed");
  Form2Text32 = plat::HiddenLabel(this, "Form2Text32", "No log available");
  Form2text33 = plat::HiddenLabel(this, "Form2text33", "Hour of Log");
  Form2Text34 = plat::HiddenLabel(this, "Form2Text34", "PP No.");
  // Titles of the page's file dialogs.
  lblStreamLogTitle = plat::HiddenLabel(this, "lblStreamLogTitle", "File for the log sent to the PC");
  lblDownloadLogTitle = plat::HiddenLabel(this, "lblDownloadLogTitle", "Save the log of the ZOLT");
  lblOpenLogTitle = plat::HiddenLabel(this, "lblOpenLogTitle", "Open a log file");
  lblExportLogTitle = plat::HiddenLabel(this, "lblExportLogTitle", "Save the log as text");
  lblSaveStatisticTitle = plat::HiddenLabel(this, "lblSaveStatisticTitle", "Save the statistic as text");
  Form2Text35 = plat::HiddenLabel(this, "Form2Text35", "No Calls");
  Form2text36 = plat::HiddenLabel(this, "Form2text36", "Minute");
  Form2Text37 = plat::HiddenLabel(this, "Form2Text37", "Erlang");
  Form2Text38 = plat::HiddenLabel(this, "Form2Text38", "Diagnostics Retrieval");
  Form2Text39 = plat::HiddenLabel(this, "Form2Text39", "Solo System");
  Form2Text40 = plat::HiddenLabel(this, "Form2Text40", "Master system");
  Form2Text41 = plat::HiddenLabel(this, "Form2Text41", "Slave diagnostics");
  Form2Text42 = plat::HiddenLabel(this, "Form2Text42", "Channel");
  Form2Text43 = plat::HiddenLabel(this, "Form2Text43", "Calls");
  Form2Text63 = plat::HiddenLabel(this, "Form2Text63", "Day");
  Form2Text64 = plat::HiddenLabel(this, "Form2Text64", "Month");
  Form2Text65 = plat::HiddenLabel(this, "Form2Text65", "Hour");
  Form2Text72 = plat::HiddenLabel(this, "Form2Text72", "HO Error");
  Form2Text73 = plat::HiddenLabel(this, "Form2Text73", "From RFP");
  Form2Text74 = plat::HiddenLabel(this, "Form2Text74", "To RFP");
  Form2Text75 = plat::HiddenLabel(this, "Form2Text75", "RFP Reset");
  Form2Text76 = plat::HiddenLabel(this, "Form2Text76", "RFP");
  Form2Text77 = plat::HiddenLabel(this, "Form2Text77", "Error Total");
  Form2Text78 = plat::HiddenLabel(this, "Form2Text78", "Abn. Release");
  Form2Text79 = plat::HiddenLabel(this, "Form2Text79", "Slave System");
  Form2Text80 = plat::HiddenLabel(this, "Form2Text80", "Master Diagnostics");
  Form2Text97 = plat::HiddenLabel(this, "Form2Text97", "Done");
  lblDownloadIncomplete =
      plat::HiddenLabel(this, "lblDownloadIncomplete", "The download is incomplete: the ZOLT stopped sending the log.");

  Button9->OnClick = [this] { Button9Click(); };
  Button10->OnClick = [this] { Button10Click(); };
  Button11->OnClick = [this] { Button11Click(); };
  Button14->OnClick = [this] { Button14Click(); };
  Button12->OnClick = [this] { Button12Click(); };
  Button13->OnClick = [this] { Button13Click(); };
  Button16->OnClick = [this] { Button16Click(); };
  Button19->OnClick = [this] { Button19Click(); };
  Button20->OnClick = [this] { Button20Click(); };
  Button21->OnClick = [this] { Button21Click(); };
  Button22->OnClick = [this] { Button22Click(); };
  Button34->OnClick = [this] { Button34Click(); };
}

// Builds a file dialog request with an all-files filter. Save chooses a save dialog instead of an
// open one.
plat::FileDialogRequest AllFilesDialog(bool Save, const QString& Title) {
  plat::FileDialogRequest r;
  r.save = Save;
  r.title = Title;
  r.filter = QStringLiteral("All files (*.*)|*.*");
  return r;
}

// ---- Start and stop ----

namespace {

// The setup labels, fields and the Start button are shown or hidden together. Button10's
// visibility is set by the callers.
void SetSetupControlsVisible(TForm2& f, bool On) {
  for (QWidget* w : std::initializer_list<QWidget*>{f.Label21, f.Label22, f.Label23, f.Label24, f.Edit1, f.ComboBox1,
                                                    f.ComboBox2, f.Button9})
    w->setVisible(On);
}

}  // namespace

void TForm2::Button9Click() {
  if (RefusedWhileLinkBusy()) return;
  // The controller's log state decides what Start does. A running log (1) shows its times, a
  // stopped log (0) goes on to the checks, and any other state does nothing.
  const std::optional<TDiagLogStatus> s = ReadDiagLogState();
  if (!s) {
    ShowRequestFailed(Form2Text70->Caption());
    return;
  }
  // A running log hides the setup and shows its elapsed and total time instead of starting
  // another.
  if (s->Running == 1) {
    SetSetupControlsVisible(*this, false);
    Button10->SetVisible(true);
    TranslatedShowMessage(Form2text24->Caption() + Blank() + QString::number(s->Elapsed) + Blank() +
                          Form2Text25->Caption() + Blank() + QString::number(s->Total));
    return;
  }
  if (s->Running != 0) return;
  SetSetupControlsVisible(*this, true);
  Button10->SetVisible(true);
  bool ok = false;
  // Hours must parse as an integer from 1 to 65535 after trimming. For example, " 24 " passes,
  // while "0", "70000" or "abc" get the number message.
  const int hours = Edit1->Text().trimmed().toInt(&ok);
  if (!ok || hours < 1 || hours > 65535) {
    TranslatedShowMessage(Form2Text23->Caption());
    return;
  }
  const int location = ComboBox1->ItemIndex();
  if (location < 0) {
    TranslatedShowMessage(Label23->Caption() + Blank() + Form2Text20->Caption());
    return;
  }
  const int kindIndex = ComboBox2->ItemIndex();
  if (kindIndex < 0) {
    TranslatedShowMessage(Label24->Caption() + Blank() + Form2Text20->Caption());
    return;
  }
  // The log kind is 0x20 plus the list index: Traffic Log 0x20, Trace Log 0x21, Both 0x22.
  const int kind = 0x20 + kindIndex;
  int result = -1;
  // Location 1 (PC) streams the log to a file chosen now. Location 0 (ZOLT) starts it on the
  // controller, with 0 as the first argument.
  if (location == 1) {
    const std::optional<QString> path = plat::ShowFileDialog(AllFilesDialog(true, lblStreamLogTitle->Caption()));
    if (!path) return;
    const TStreamStart start = StartStreamedLog(*path, hours, kind);
    // A file that could not be used stops here with the open-file error; no result is looked at.
    if (start.FileFailed) {
      TranslatedShowMessage(Form2Text19->Caption());
      return;
    }
    result = start.Result;
  } else {
    result = StartDiagLog(0, hours, kind);
  }
  // A result of 0 means started, above 0 means a log already runs, and below 0 means the request
  // failed.
  if (result == 0)
    TranslatedShowMessage(form2Text21->Caption());
  else if (result > 0)
    TranslatedShowMessage(Form2Text22->Caption());
  else
    ShowRequestFailed(Form2Text70->Caption());
}

void TForm2::Button10Click() {
  if (RefusedWhileLinkBusy()) return;
  const std::optional<TDiagLogStatus> s = ReadDiagLogState();
  if (!s) {
    ShowRequestFailed(Form2Text70->Caption());
    return;
  }
  // With no log running, the setup comes back and the Stop button is hidden.
  if (s->Running == 0) {
    TranslatedShowMessage(Form2Text26->Caption());
    SetSetupControlsVisible(*this, true);
    Button10->SetVisible(false);
    return;
  }
  // Any state other than 0 or 1 is left with no message.
  if (s->Running != 1) return;
  const QString question = Form2Text27->Caption() + Blank() + QString::number(s->Elapsed) + Blank() +
                           Form2Text28->Caption() + Blank() + QString::number(s->Total) + QStringLiteral(" ?");
  if (TranslatedMessageDlg(question, mtWarning, mbYes | mbNo) != mrYes) return;
  // Only a return of 1 counts as stopped. The streamed PC file is then ended and the page returns
  // to setup.
  if (StopDiagLog() == 1) {
    EndStreamedLog();
    TranslatedShowMessage(Form2Text29->Caption());
    SetSetupControlsVisible(*this, true);
    Button10->SetVisible(false);
  } else {
    ShowRequestFailed(Form2Text30->Caption());
  }
}

// ---- Downloads ----

void TForm2::SetLogPageEnabled(bool On) {
  // Both group boxes and both download buttons are disabled together while a download runs.
  for (QWidget* w : std::initializer_list<QWidget*>{GroupBox3, GroupBox4, Button11, Button14}) w->setEnabled(On);
}

void TForm2::DownloadLog(int Kind) {
  const std::optional<QString> path = plat::ShowFileDialog(AllFilesDialog(true, lblDownloadLogTitle->Caption()));
  if (!path) return;
  // The file is checked for creation first, so a bad path fails before the controller is asked for
  // the log.
  if (!CanCreateFile(*path)) {
    TranslatedShowMessage(Form2Text19->Caption());
    return;
  }
  TDownloadEnd end;
  {
    // The page is disabled before the hourglass starts and enabled again inside the same scope.
    SetLogPageEnabled(false);
    THourglass busy;
    end = DownloadDiagLog(Kind, *path);
    SetLogPageEnabled(true);
  }
  // Each download end has its own message. A value not named here shows none.
  switch (end) {
    case TDownloadEnd::Completed: TranslatedShowMessage(Form2Text31->Caption()); break;
    case TDownloadEnd::NoLog: ShowRequestFailed(Form2Text32->Caption()); break;
    case TDownloadEnd::Incomplete: ShowRequestFailed(lblDownloadIncomplete->Caption()); break;
    case TDownloadEnd::WriteFailed: TranslatedShowMessage(Form2Text19->Caption()); break;
  }
}

void TForm2::Button11Click() {
  // Kind 32 is 0x20, the same kind Start uses for "Traffic Log".
  if (!RefusedWhileLinkBusy()) DownloadLog(32);
}

void TForm2::Button14Click() {
  // Kind 33 is 0x21, the same kind Start uses for "Trace Log".
  if (!RefusedWhileLinkBusy()) DownloadLog(33);
}

// ---- Viewers ----

void TForm2::ShowLogGrid(TListGrid* Grid) {
  // Every other log grid is hidden, so only Grid shows in the shared place.
  for (TListGrid* g : {StringGrid1, StringGrid2, StringGrid3}) {
    if (g == Grid) continue;
    g->SetVisible(false);
  }
  // The geometry is set again on each show, so the chosen grid always sits in the shared place.
  Grid->setGeometry(GridLeft, GridTop + 8, GridWidth, GridHeight);
  Grid->SetVisible(true);
  Grid->setFocus();
}

namespace {

// Fills the master and slave grids from a chosen traffic log file. The file's first byte, -1 for an empty file; nothing when no file
// was read (then nothing changed).
std::optional<int> ShowTrafficLog(TForm2& f, bool Rfp) {
  const std::optional<QByteArray> file = ChosenLogFile(f.lblOpenLogTitle->Caption(), f.Form2Text19->Caption());
  if (!file) return std::nullopt;
  // These flags tell Button34 which header line to write. After a file is read, exactly one of
  // them is set.
  f.PPLogShown = !Rfp;
  f.RfpLogShown = Rfp;
  f.TraceLogShown = false;
  for (TButton* b : {f.Button19, f.Button20, f.Button21}) b->SetVisible(false);
  f.Button34->SetVisible(true);
  // The first byte is read as unsigned 0-255 so it can be compared with the unit constants; -1
  // marks an empty file.
  const int first = file->isEmpty() ? -1 : static_cast<std::uint8_t>(file->at(0));
  diaglog::TTrafficView v = Rfp ? diaglog::RfpTrafficView(*file) : diaglog::PpTrafficView(*file);
  const QStringList titles =
      Rfp ? QStringList{f.Form2text33->Caption(), f.Form2text8->Caption(), f.Form2Text42->Caption(),
                        f.Form2Text43->Caption(), f.Form2text36->Caption()}
          : QStringList{f.Form2text33->Caption(), f.Form2Text34->Caption(), f.Form2Text35->Caption(),
                        f.Form2text36->Caption(), f.Form2Text37->Caption()};
  // Master rows go to StringGrid1 and slave rows to StringGrid2, under the same titles.
  FillGrid(f.StringGrid1, titles, std::move(v.Master));
  FillGrid(f.StringGrid2, titles, std::move(v.Slave));
  return first;
}

}  // namespace

void TForm2::Button12Click() {
  const std::optional<int> read = ShowTrafficLog(*this, false);
  if (!read) return;
  ShowLogGrid(StringGrid1);
  const int first = *read;
  // The first byte picks the caption: solo hides the slave button, while master or slave shows it.
  // Any other value returns before the button caption and SlaveButtonCaption are set.
  if (first == diaglog::SoloUnit) {
    GroupBox4->SetCaption(Form2Text38->Caption() + Blank() + Form2Text39->Caption());
    Button22->SetVisible(false);
  } else if (first == diaglog::MasterUnit || first == diaglog::SlaveUnit) {
    GroupBox4->SetCaption(Form2Text38->Caption() + Blank() + Form2Text40->Caption());
    Button22->SetVisible(true);
  } else {
    return;  // an empty file changes neither caption
  }
  Button22->SetCaption(Form2Text41->Caption());
  // SlaveButtonCaption holds the text Button22 shows while the master grid is up. Button22Click
  // compares the caption against it to pick the next grid.
  SlaveButtonCaption = Button22->Caption();
}

void TForm2::Button13Click() {
  const std::optional<int> first = ShowTrafficLog(*this, true);
  if (!first) return;
  ShowLogGrid(StringGrid1);
  // Unlike the PP view, the slave button stays visible for any first byte except solo. The caption
  // only changes for solo or master.
  Button22->SetVisible(true);
  Button22->SetCaption(Form2Text41->Caption());
  if (*first == diaglog::SoloUnit) {
    GroupBox4->SetCaption(Form2Text38->Caption() + Blank() + Form2Text39->Caption());
    Button22->SetVisible(false);
  } else if (*first == diaglog::MasterUnit) {
    GroupBox4->SetCaption(Form2Text38->Caption() + Blank() + Form2Text40->Caption());
  }
  SlaveButtonCaption = Button22->Caption();
}

void TForm2::Button16Click() {
  const std::optional<QByteArray> file = ChosenLogFile(lblOpenLogTitle->Caption(), Form2Text19->Caption());
  if (!file) return;
  TraceLogShown = true;
  // The trace view fills all three grids, so Button34 also writes StringGrid3.
  PPLogShown = RfpLogShown = false;
  diaglog::TTraceView v = diaglog::TraceLogView(*file);
  // Hour, minute, month and day columns are shared by the three trace grids, each after that
  // grid's own title.
  const QStringList common{Form2Text65->Caption(), Form2text36->Caption(), Form2Text64->Caption(),
                           Form2Text63->Caption()};
  FillGrid(StringGrid1, QStringList{Form2Text72->Caption()} + common + QStringList{Form2Text73->Caption(),
                                                                                   Form2Text74->Caption(),
                                                                                   Form2Text34->Caption()},
           std::move(v.Handover));
  FillGrid(StringGrid2,
           QStringList{Form2Text75->Caption()} + common + QStringList{Form2Text76->Caption(), Form2Text77->Caption()},
           std::move(v.Resets));
  FillGrid(StringGrid3, QStringList{Form2Text78->Caption()} + common + QStringList{Form2Text34->Caption()},
           std::move(v.Releases));
  GroupBox4->SetCaption(Form2Text38->Caption() + QStringLiteral(" :"));
  ShowLogGrid(StringGrid1);
  // The grid switch buttons and the export appear. The master/slave toggle does not apply to the
  // trace log.
  for (TButton* b : {Button19, Button20, Button21, Button34}) b->SetVisible(true);
  Button22->SetVisible(false);
}

void TForm2::Button19Click() { ShowLogGrid(StringGrid1); }
void TForm2::Button20Click() { ShowLogGrid(StringGrid2); }
void TForm2::Button21Click() { ShowLogGrid(StringGrid3); }

void TForm2::Button22Click() {
  // This toggles between the grids. While the caption equals SlaveButtonCaption, the slave grid
  // shows and the caption becomes the master text. The next click then finds a different caption
  // and returns to the master grid.
  if (Button22->Caption() != SlaveButtonCaption) {
    ShowLogGrid(StringGrid1);
    GroupBox4->SetCaption(Form2Text38->Caption() + Blank() + Form2Text40->Caption() + QStringLiteral(":"));
    Button22->SetCaption(Form2Text41->Caption());
  } else {
    ShowLogGrid(StringGrid2);
    GroupBox4->SetCaption(Form2Text38->Caption() + Blank() + Form2Text79->Caption() + QStringLiteral(":"));
    Button22->SetCaption(Form2Text80->Caption());
  }
}

void TForm2::Button34Click() {
  const std::optional<QString> path = plat::ShowFileDialog(AllFilesDialog(true, lblExportLogTitle->Caption()));
  if (!path) return;
  QStringList lines;
  // The header line follows the last viewer used. If no log file was viewed yet, no header is
  // written.
  if (PPLogShown)
    lines << QStringLiteral("PP traffic data;");
  else if (RfpLogShown)
    lines << QStringLiteral("RFP traffic data;");
  else if (TraceLogShown)
    lines << QStringLiteral("Trace data;");
  lines << GridLines(StringGrid1) << GridLines(StringGrid2);
  // StringGrid3 belongs only to the trace view, so a traffic export writes grids 1 and 2.
  if (TraceLogShown) lines << GridLines(StringGrid3);
  QString text;
  // Each line ends with CR LF. The text is converted to Windows-1252 and written in one atomic
  // write.
  for (const QString& l : lines) text += l + QStringLiteral("\r\n");
  if (!plat::WriteFileAtomic(*path, plat::ToCp1252(text))) {
    TranslatedShowMessage(Form2Text19->Caption());
    return;
  }
  TranslatedShowMessage(Form2Text97->Caption());
}
