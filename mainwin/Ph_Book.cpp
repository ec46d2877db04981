#include "mainwin/Ph_Book.h"

#include <QMetaObject>

#include "device/api/Comm_services_api.h"
#include "device/formats/PhoneBookEntry.h"
#include "device/link/Comm_unit.h"
#include "frame/DialogSupport.h"
#include "mainwin/GUI.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"
#include "platform/Pump.h"

TForm11* Form11 = nullptr;
bool PhBookWait = false;

namespace {
constexpr int EditPauseMs = 3000;
constexpr int LoadSilenceMs = 10000;  // a load without entry frames for this long ends
// A grid that gets a row is drawn anew whole: a load's entries go in
// together at this pace, not one drawing per entry.
constexpr int ShowEntriesMs = 1000;
const std::optional<TPh_Book_Entry> NoEntry;
}  // namespace

TForm11::TForm11()
    : TForm("Form11"),
      Phone_Book_Grid(new TStringGrid(this, "Phone_Book_Grid")),
      Label1(new TLabel(this, "Label1", "Name :")),
      Label2(new TLabel(this, "Label2", "Firm :")),
      Label3(new TLabel(this, "Label3", "Phone No.")),
      Edit1(new TEdit(this, "Edit1")),
      Edit2(new TEdit(this, "Edit2")),
      Edit3(new TEdit(this, "Edit3")),
      Button1(new TButton(this, "Button1", "Add new Entry")),
      Button2(new TButton(this, "Button2", "Edit Entry")),
      Button3(new TButton(this, "Button3", "New Entry")),
      Button4(new TButton(this, "Button4", "Delete Entry")),
      Timer1(new TTimer(this, EditPauseMs, false)),
      TimerMessage(new TTimer(this, 10, false)),
      LoadTimer(new TTimer(this, LoadSilenceMs, false)),
      ShowTimer(new TTimer(this, ShowEntriesMs, false)),
      PhGridText1(plat::HiddenLabel(this, "PhGridText1", "Name")),
      PhGridText2(plat::HiddenLabel(this, "PhGridText2", "Firm")),
      PhGridText3(plat::HiddenLabel(this, "PhGridText3", "Phone No.")),
      Form11Text1(plat::HiddenLabel(this, "Form11Text1", "Load of Phonebook completed !")),
      Form11Text2(plat::HiddenLabel(this, "Form11Text2", "Entry added to Database")),
      Form11Text3(plat::HiddenLabel(this, "Form11Text3", "The entry is missing some informations !")),
      Form11Text4(plat::HiddenLabel(this, "Form11Text4", "Changes written to Database")),
      Form11text5(plat::HiddenLabel(this, "Form11text5", "Sorry this facility is not available in your ZOLT !")),
      Form11Text6(plat::HiddenLabel(this, "Form11Text6", "has been deleted !")),
      Form11Text7(plat::HiddenLabel(this, "Form11Text7", "An empty entry has been selected !")),
      Form11Text8(plat::HiddenLabel(this, "Form11Text8", "Entry not entered, Phonebook is full !")),
      Form11Text9(plat::HiddenLabel(this, "Form11Text9", "Communication Error")),
      Form11Text10(plat::HiddenLabel(this, "Form11Text10", "The phone book has not been read completely !")),
      Form11Text11(plat::HiddenLabel(this, "Form11Text11", "The entry has not been changed !")),
      Form11Text12(plat::HiddenLabel(this, "Form11Text12", "The entry has not been deleted !")),
      Form11Text13(plat::HiddenLabel(this, "Form11Text13", "The entry could not be written back and is lost !")) {
  SetCaption("Phone Book Administration");
  setFixedSize(713, 494);  // its controls keep their places: nothing to size
  Phone_Book_Grid->SetColCount(3);
  Phone_Book_Grid->SetFixedCols(0);
  Phone_Book_Grid->SetFixedRows(1);
  Phone_Book_Grid->SetRowSelect(true);
  Phone_Book_Grid->SetColWidths(0, 123);
  Phone_Book_Grid->SetColWidths(1, 145);
  Phone_Book_Grid->SetColWidths(2, 226);
  Phone_Book_Grid->setGeometry(8, 8, 516, 476);
  Edit1->SetMaxLength(10);
  Edit2->SetMaxLength(10);
  Edit3->SetMaxLength(23);
  int y = 12;
  for (auto [label, edit] : {std::pair{Label1, Edit1}, std::pair{Label2, Edit2}, std::pair{Label3, Edit3}}) {
    label->move(536, y);
    edit->setGeometry(536, y + 18, 168, 24);
    y += 56;
  }
  y += 16;
  for (TButton* button : {Button1, Button2, Button3, Button4}) {
    button->setGeometry(536, y, 168, 30);
    y += 40;
  }
  ClearGrid();
  SetControlsEnabled(true);

  Phone_Book_Grid->OnClick = [this] { Phone_Book_GridClick(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  Timer1->OnTimer = [this] { Timer1Timer(); };
  TimerMessage->OnTimer = [this] { TimerMessageTimer(); };
  LoadTimer->OnTimer = [this] { LoadTimedOut(); };
  ShowTimer->OnTimer = [this] { ShowPendingEntries(); };
}

TForm11::~TForm11() = default;

const std::optional<TPh_Book_Entry>& TForm11::Entry(int Row) const {
  return Row >= 0 && Row < static_cast<int>(FEntries.size()) ? FEntries[static_cast<std::size_t>(Row)] : NoEntry;
}

// ---- The grid ----

// The rows that go take their texts with them; the one left is emptied.
void TForm11::ClearGrid() {
  Phone_Book_Grid->SetRowCount(2);
  for (int col = 0; col < 3; ++col) Phone_Book_Grid->SetCells(col, 1, QString());
  FEntries.assign(2, std::nullopt);
  FPendingEntries.clear();
  ShowTimer->SetEnabled(false);
}

void TForm11::SetEntry(int Row, const TPh_Book_Entry& Entry) {
  Phone_Book_Grid->SetCells(0, Row, Entry.FName);
  Phone_Book_Grid->SetCells(1, Row, Entry.FFirm);
  Phone_Book_Grid->SetCells(2, Row, Entry.FNumber);
  FEntries[static_cast<std::size_t>(Row)] = Entry;
}

// Into the empty bottom row, and a new empty row below it.
void TForm11::AppendEntry(const TPh_Book_Entry& Entry) { AppendEntries({Entry}); }

// Into the empty bottom row and the rows below it, with a new empty row
// below them. The grid takes the rows in one step and draws those that come
// into view once, and the chosen row moves once.
void TForm11::AppendEntries(const std::vector<TPh_Book_Entry>& Entries) {
  if (Entries.empty()) return;
  const int bottom = Phone_Book_Grid->RowCount() - 1;
  const int newBottom = bottom + static_cast<int>(Entries.size());
  const bool followBottom = Phone_Book_Grid->Row() == bottom;
  Phone_Book_Grid->SetRowCount(newBottom + 1);
  FEntries.resize(static_cast<std::size_t>(newBottom + 1));
  for (std::size_t i = 0; i < Entries.size(); ++i) SetEntry(bottom + static_cast<int>(i), Entries[i]);
  if (followBottom) {
    // The empty row stays the chosen one, and the fields keep what is being typed there.
    std::function<void()> click = std::move(Phone_Book_Grid->OnClick);
    // While the book loads the view stays where it is: following the chosen
    // row would scroll it. The end of the load shows the chosen row.
    const bool autoScroll = Phone_Book_Grid->hasAutoScroll();
    if (FLoading) Phone_Book_Grid->setAutoScroll(false);
    Phone_Book_Grid->SetRow(newBottom);
    Phone_Book_Grid->setAutoScroll(autoScroll);
    Phone_Book_Grid->OnClick = std::move(click);
  }
}

// The rows below move up; the grid loses one row, and its empty bottom row is chosen.
void TForm11::RemoveRow(int Row) {
  const int count = Phone_Book_Grid->RowCount();
  for (int r = Row; r + 1 < count; ++r) {
    for (int col = 0; col < 3; ++col) Phone_Book_Grid->SetCells(col, r, Phone_Book_Grid->Cells(col, r + 1));
    FEntries[static_cast<std::size_t>(r)] = FEntries[static_cast<std::size_t>(r + 1)];
  }
  Phone_Book_Grid->SetRowCount(count - 1);
  FEntries.resize(static_cast<std::size_t>(count - 1));
  const int bottom = count - 2;
  for (int col = 0; col < 3; ++col) Phone_Book_Grid->SetCells(col, bottom, QString());
  FEntries[static_cast<std::size_t>(bottom)].reset();
  SelectBottomRow();
}

// Choosing a row runs the row handler, also when the row was already chosen.
void TForm11::SelectBottomRow() {
  const int bottom = Phone_Book_Grid->RowCount() - 1;
  if (Phone_Book_Grid->Row() == bottom)
    Phone_Book_GridClick();
  else
    Phone_Book_Grid->SetRow(bottom);
}

void TForm11::SetControlsEnabled(bool On) {
  Phone_Book_Grid->setEnabled(On);
  Button3->setEnabled(On);
  const bool entry = On && Entry(Phone_Book_Grid->Row()).has_value();
  Button1->setEnabled(On && !entry);
  Button2->setEnabled(entry);
  Button4->setEnabled(entry);
}

// ---- Showing and loading ----

void TForm11::FormShow() {
  ++FShowing;
  Phone_Book_Grid->SetCells(0, 0, PhGridText1->Caption());
  Phone_Book_Grid->SetCells(1, 0, PhGridText2->Caption());
  Phone_Book_Grid->SetCells(2, 0, PhGridText3->Caption());
  ClearGrid();
  Edit1->SetText(QString());
  Edit2->SetText(QString());
  Edit3->SetText(QString());
  Phone_Book_Grid->SetRow(1);
  SetControlsEnabled(true);
  FLoading = true;
  if (ReadPhoneBook() != 0) {
    FLoading = false;
    ShowRequestFailed(Form11text5->Caption());
    // Closing inside the show event would leave the window shown.
    QMetaObject::invokeMethod(this, [this] { Close(); }, Qt::QueuedConnection);
    return;
  }
  SetHourglass(true);
  LoadTimer->SetEnabled(false);
  LoadTimer->SetEnabled(true);
}

void TForm11::hideEvent(QHideEvent* e) {
  if (FLoading) {
    // The controller goes on sending this load; its frames must not reach a later one.
    EndLoad();
    ++FStaleLoads;
    LoadTimer->SetEnabled(true);
  }
  TForm::hideEvent(e);
}

void TForm11::EndLoad() {
  ShowPendingEntries();
  FLoading = false;
  LoadTimer->SetEnabled(false);
  SetHourglass(false);
}

void TForm11::LoadTimedOut() {
  LoadTimer->SetEnabled(false);
  FStaleLoads = 0;
  if (!FLoading) return;
  EndLoad();
  ShowRequestFailed(Form11Text10->Caption());
}

void TForm11::PhBookAddEntry(const std::uint8_t* Frame, int Count) {
  const std::optional<TPhoneBookFrame> frame = DecodePhoneBookFrame(Frame, Count);
  if (!frame) return;
  if (FStaleLoads > 0 || FLoading) {
    LoadTimer->SetEnabled(false);
    LoadTimer->SetEnabled(true);
  }
  if (FStaleLoads > 0) {
    if (frame->EndOfBook && --FStaleLoads == 0 && !FLoading) LoadTimer->SetEnabled(false);
    return;
  }
  if (!FLoading || !isVisible()) return;
  TakeEntry(*frame);
}

void TForm11::TakeEntry(const TPhoneBookFrame& Frame) {
  if (!Frame.EndOfBook) {
    FPendingEntries.push_back(TPh_Book_Entry{Frame.Slot, Frame.Name, Frame.Firm, Frame.Number});
    if (!ShowTimer->Enabled()) ShowTimer->SetEnabled(true);
    return;
  }
  EndLoad();
  TimerMessage->SetEnabled(true);
  SelectBottomRow();
  Phone_Book_Grid->scrollTo(Phone_Book_Grid->currentIndex());
}

void TForm11::ShowPendingEntries() {
  ShowTimer->SetEnabled(false);
  std::vector<TPh_Book_Entry> entries = std::move(FPendingEntries);
  FPendingEntries.clear();
  AppendEntries(entries);
}

void TForm11::TimerMessageTimer() {
  TimerMessage->SetEnabled(false);
  TranslatedShowMessage(Form11Text1->Caption());
}

// ---- The user's actions ----

void TForm11::Phone_Book_GridClick() {
  const std::optional<TPh_Book_Entry>& entry = Entry(Phone_Book_Grid->Row());
  Edit1->SetText(entry ? entry->FName : QString());
  Edit2->SetText(entry ? entry->FFirm : QString());
  Edit3->SetText(entry ? entry->FNumber : QString());
  SetControlsEnabled(Phone_Book_Grid->isEnabled());
}

void TForm11::Button3Click() {
  Edit1->SetText(QString());
  Edit2->SetText(QString());
  Edit3->SetText(QString());
  Edit1->setFocus();
  Button2->setEnabled(false);
  Button4->setEnabled(false);
  Button1->setEnabled(true);
}

void TForm11::Button1Click() {
  ShowPendingEntries();  // the rows already received come first
  if (RefusedWhileLinkBusy()) return;
  if (Edit1->Text().isEmpty() || Edit2->Text().isEmpty() || Edit3->Text().isEmpty()) {
    TranslatedShowMessage(Form11Text3->Caption());
    return;
  }
  const TPh_Book_Entry entry{0, Edit1->Text(), Edit2->Text(), Edit3->Text()};
  const int r = WritePhoneBookEntry(entry.FName, entry.FFirm, entry.FNumber);
  if (r < 0) {
    ShowRequestFailed(r == PhoneBookNoReply ? Form11Text9->Caption() : Form11Text8->Caption());
    return;
  }
  TranslatedShowMessage(Form11Text2->Caption());
  AppendEntry(TPh_Book_Entry{r, entry.FName, entry.FFirm, entry.FNumber});
}

std::optional<TPh_Book_Entry> TForm11::ChosenEntry() {
  const std::optional<TPh_Book_Entry>& entry = Entry(Phone_Book_Grid->Row());
  if (!entry) TranslatedShowMessage(Form11Text7->Caption());
  return entry;
}

void TForm11::Button2Click() {
  ShowPendingEntries();  // the rows already received come first
  if (RefusedWhileLinkBusy()) return;
  const int row = Phone_Book_Grid->Row();
  const std::optional<TPh_Book_Entry> old = ChosenEntry();
  if (!old) return;
  const TPh_Book_Entry changed{0, Edit1->Text(), Edit2->Text(), Edit3->Text()};
  const int showing = FShowing;
  SetControlsEnabled(false);
  const int d = DeletePhoneBookEntry(old->FIndex);
  PhBookWait = true;
  Timer1->SetEnabled(true);
  plat::WaitUntil([] { return !PhBookWait; }, 2 * EditPauseMs);
  PhBookWait = false;
  Timer1->SetEnabled(false);
  if (showing != FShowing || !isVisible()) return;  // closed meanwhile: the grid is gone
  SetControlsEnabled(true);
  if (d < 0) {
    ShowRequestFailed(d == PhoneBookNoReply ? Form11Text9->Caption() : Form11Text11->Caption());
    return;
  }
  const int r = WritePhoneBookEntry(changed.FName, changed.FFirm, changed.FNumber);
  if (r >= 0) {
    TranslatedShowMessage(Form11Text4->Caption());
    SetEntry(row, TPh_Book_Entry{r, changed.FName, changed.FFirm, changed.FNumber});
    return;
  }
  // The controller no longer holds the entry: it gets its old texts back, or
  // its row goes, so that no row keeps a slot that is no longer its own.
  const int back = WritePhoneBookEntry(old->FName, old->FFirm, old->FNumber);
  if (back >= 0) {
    SetEntry(row, TPh_Book_Entry{back, old->FName, old->FFirm, old->FNumber});
    ShowRequestFailed(r == PhoneBookNoReply ? Form11Text9->Caption() : Form11Text11->Caption());
    return;
  }
  RemoveRow(row);
  ShowRequestFailed(Form11Text13->Caption());
}

void TForm11::Timer1Timer() {
  PhBookWait = false;
  Timer1->SetEnabled(false);
}

void TForm11::Button4Click() {
  ShowPendingEntries();  // the rows already received come first
  if (RefusedWhileLinkBusy()) return;
  const int row = Phone_Book_Grid->Row();
  const std::optional<TPh_Book_Entry> entry = ChosenEntry();
  if (!entry) return;
  const int d = DeletePhoneBookEntry(entry->FIndex);
  if (d < 0) {
    ShowRequestFailed(d == PhoneBookNoReply ? Form11Text9->Caption() : Form11Text12->Caption());
    return;
  }
  TranslatedShowMessage(entry->FName + QLatin1Char(' ') + Form11Text6->Caption());
  RemoveRow(row);
}
