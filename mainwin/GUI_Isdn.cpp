// The ISDN / VoIP Registration page of the main window: the card status, the
// grid of the card's user positions, reading, creating, editing and deleting
// users one by one or all at once, and sorting the grid by a heading.
#include <QApplication>
#include <QMenuBar>
#include <QShortcut>
#include <QTabBar>
#include <algorithm>

#include "device/api/Comm_commands.h"
#include "device/api/Comm_services_api.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"
#include "frame/DialogSupport.h"
#include "mainwin/GUI.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"

namespace {

// Column 0 holds the row number and columns 1-8 the eight fields of a TNicUserRow, index 0-7.
constexpr int NicColumns = 9;
constexpr QChar Separator = QChar(0xA7);  // ends each field of the ISDN/VoIP backup file
// Joins the key fields of one row into one string for the sort and splits them again afterwards,
// so a cell that held this character would shift the fields of its row.
constexpr QChar SortSeparator = QChar(0x01);
// Same as the maximum length of the serial number edit.
const int IpeiLength = 13;

// Key order of the columns (1-8) for a press on each heading.
constexpr int SortKeys[8][8] = {
    {1, 3, 4, 2, 5, 6, 7, 8}, {2, 3, 4, 1, 5, 6, 7, 8}, {3, 4, 5, 6, 1, 2, 7, 8}, {4, 3, 5, 6, 1, 2, 7, 8},
    {5, 6, 3, 4, 1, 2, 7, 8}, {6, 5, 3, 4, 1, 2, 7, 8}, {7, 8, 3, 4, 1, 2, 5, 6}, {8, 7, 3, 4, 1, 2, 5, 6}};

// Decimal digits only, at most MaxDigits of them, below Limit.
bool DecimalBelow(const QString& Text, int MaxDigits, long Limit) {
  // The digit count is checked before toLong, so an over-long text never reaches the conversion;
  // for example "70000" with 5 digits and a limit of 65536 passes the count and fails the limit.
  if (Text.isEmpty() || Text.size() > MaxDigits || !AllDigits(Text)) return false;
  return Text.toLong() < Limit;
}

// Characters 1-5 a number below 65536, characters 7-13 one below 1048576.
bool IpeiNumbersValid(const QString& Ipei) {
  // Character 6 (index 5) is not checked, which fits the space that Get User puts there; "12345
  // 1048575" passes and "12345 1048576" fails the second part.
  return Ipei.size() == IpeiLength && DecimalBelow(Ipei.left(5), 5, 65536) && DecimalBelow(Ipei.mid(6, 7), 7, 1048576);
}

// Ordinal comparison with ASCII letters folded to upper case.
bool AsciiCaseLess(const QString& A, const QString& B) {
  // Only a-z are folded, and every other character compares by its code unit; "abc" against "ABD"
  // folds to "ABC" < "ABD", so it is true.
  const auto fold = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c; };
  return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(),
                                      [&](QChar x, QChar y) { return fold(x) < fold(y); });
}

// The page's controls off, STOP on, for the lifetime of a loop; the
// hourglass too.
class TNicLoop {
 public:
  // STOP is reset before the controls switch, so a press from an earlier loop cannot end this one.
  TNicLoop(TForm1& form, bool readAll) : FForm(form), FReadAll(readAll) {
    FForm.StopRequested = false;
    FForm.SetNicLoopRunning(true, readAll);
  }
  // Running in the destructor, the page comes back on however the block that holds the loop is
  // left.
  ~TNicLoop() { FForm.SetNicLoopRunning(false, FReadAll); }
  TNicLoop(const TNicLoop&) = delete;
  TNicLoop& operator=(const TNicLoop&) = delete;

 private:
  TForm1& FForm;
  bool FReadAll;
  // Constructed before the constructor body and destroyed after the destructor body, so the
  // hourglass covers the whole switch on and off.
  THourglass FHourglass;
};

// Grid rows (counted from 1) of row indexes, as "2, 5, 7".
QString RowList(const std::vector<int>& Indexes) {
  QStringList rows;
  // Row indexes count from 0 and the grid rows from 1, so {1, 4, 6} gives "2, 5, 7".
  for (int i : Indexes) rows << QString::number(i + 1);
  return rows.join(QStringLiteral(", "));
}

}  // namespace

void TForm1::BuildIsdnPage() {
  TTabSheet* page = TabSheet3;
  lblNumberOfAllowedUsersText = plat::PlacedLabel(page, "lblNumberOfAllowedUsersText", "Number of Allowed Users:", 8, 4);
  lblNumberOfAllowedUsersNumber = plat::PlacedLabel(page, "lblNumberOfAllowedUsersNumber", "0", 172, 4);
  lblReadAllUsers = plat::PlacedLabel(page, "lblReadAllUsers", QString(), 260, 4);
  lblReadAllUsers->SetVisible(false);
  lblCheckProgress = plat::PlacedLabel(page, "lblCheckProgress", QString(), 400, 4);
  lblCheckProgress->SetVisible(false);

  ISDNUserGrid = new TStringGrid(page, "ISDNUserGrid");
  ISDNUserGrid->SetColCount(NicColumns);
  // A heading row and one empty row until TabSheet3Show sizes the grid to the allowed users.
  ISDNUserGrid->SetRowCount(2);
  ISDNUserGrid->setGeometry(8, 22, 636, 160);
  ISDNUserGrid->SetDefaultRowHeight(18);
  ISDNUserGrid->SetRowSelect(true);
  ISDNUserGrid->SetColSizing(true);
  ISDNUserGrid->SetRowSizing(true);
  // Widths in pixels for column 0 and the eight data columns.
  const int widths[NicColumns] = {28, 96, 56, 64, 106, 44, 80, 84, 40};
  for (int col = 0; col < NicColumns; ++col) ISDNUserGrid->SetColWidths(col, widths[col]);
  ISDNUserGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A press on the heading row sorts the grid; ISDNUserGridMouseDown works out the column itself
  // from x.
  ISDNUserGrid->OnMouseDown = [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
    ISDNUserGridMouseDown(x, y);
  };
  ISDNUserGrid->OnSelectCell = [this](int col, int row, bool&) { ISDNUserGridSelectCell(col, row); };

  GetUserBtn = plat::PlacedButton(page, "GetUserBtn", "Read All Users", 8, 188, 120);
  btnCreateAllUsers = plat::PlacedButton(page, "btnCreateAllUsers", "Create All Users", 136, 188, 120);
  btnCreateAllUsers->SetEnabled(false);
  btnDeleteAllUsers = plat::PlacedButton(page, "btnDeleteAllUsers", "Delete All Users", 264, 188, 120);
  btnStop = plat::PlacedButton(page, "btnStop", "STOP", 392, 188, 80);
  btnStop->SetVisible(false);

  GroupBox17 = new TGroupBox(page, "GroupBox17", " Current User Data ");
  GroupBox17->setGeometry(8, 218, 436, 150);
  Label52 = plat::PlacedLabel(GroupBox17, "Label52", "Serial No.", 8, 16);
  NICSerialTxt = plat::PlacedEdit(GroupBox17, "NICSerialTxt", 13, 8, 32, 110);
  Label53 = plat::PlacedLabel(GroupBox17, "Label53", "AC No.", 124, 16);
  NICACTxt = plat::PlacedEdit(GroupBox17, "NICACTxt", 8, 124, 32, 72);
  Label55 = plat::PlacedLabel(GroupBox17, "Label55", "Local No.", 202, 16);
  NICLocalNoTxt = plat::PlacedEdit(GroupBox17, "NICLocalNoTxt", 12, 202, 32, 100);
  lblSlot = plat::PlacedLabel(GroupBox17, "lblSlot", "ZOLT", 308, 16);
  cbMasterSlave = plat::PlacedPickList(GroupBox17, "cbMasterSlave", 308, 32, 120);
  Label56 = plat::PlacedLabel(GroupBox17, "Label56", "Standby text", 8, 60);
  NICStdByTxt = plat::PlacedEdit(GroupBox17, "NICStdByTxt", 36, 8, 76, 294);
  lblPPID = plat::PlacedLabel(GroupBox17, "lblPPID", "PPID", 308, 60);
  edtPPID = plat::PlacedEdit(GroupBox17, "edtPPID", 5, 308, 76, 120);
  lblPartNo = plat::PlacedLabel(GroupBox17, "lblPartNo", "Part number", 8, 104);
  edtPartNo = plat::PlacedEdit(GroupBox17, "edtPartNo", 8, 8, 120, 110);
  lblPCS = plat::PlacedLabel(GroupBox17, "lblPCS", "PCS", 124, 104);
  edtPCS = plat::PlacedEdit(GroupBox17, "edtPCS", 4, 124, 120, 72);
  // PPID, part number and PCS come only from the card or the grid; Create and Edit do not send
  // them.
  for (TEdit* e : {edtPPID, edtPartNo, edtPCS}) e->SetReadOnly(true);
  Button17 = plat::PlacedButton(GroupBox17, "Button17", "Create", 202, 119, 72);
  Button19 = plat::PlacedButton(GroupBox17, "Button19", "Edit", 280, 119, 72);
  Button16 = plat::PlacedButton(GroupBox17, "Button16", "Delete", 358, 119, 70);

  gbGetUser = new TGroupBox(page, "gbGetUser", " Get User ");
  gbGetUser->setGeometry(452, 218, 192, 150);
  ComboBox5 = plat::PlacedPickList(gbGetUser, "ComboBox5", 8, 28, 176);
  // The item order is the case order in Button18Click: 0 local number, 1 index, 2 IPEI.
  for (const char* item : {"Local No", "Index", "IPEI"}) ComboBox5->Items().Add(QString::fromLatin1(item));
  Edit7 = plat::PlacedEdit(gbGetUser, "Edit7", 13, 8, 62, 176);
  Button18 = plat::PlacedButton(gbGetUser, "Button18", "Get User", 8, 100, 100);

  Form1Label41 = plat::HiddenLabel(this, "Form1Label41", "Number:");
  Form1Label42 = plat::HiddenLabel(this, "Form1Label42", "made with success.");
  Form1Label43 = plat::HiddenLabel(this, "Form1Label43", "missing!!");
  Form1Label44 = plat::HiddenLabel(this, "Form1Label44", "Serial No. have been changed!! Aborting!!");
  Form1Label45 = plat::HiddenLabel(this, "Form1Label45", "Serial No. too short or Local no. missing!!");
  Form1Label46 = plat::HiddenLabel(this, "Form1Label46", "ReWrite number:");
  Form1Label50 = plat::HiddenLabel(this, "Form1Label50", "changed to:");
  Form1Label51 = plat::HiddenLabel(this, "Form1Label51", "with success.");
  Form1Label52 = plat::HiddenLabel(this, "Form1Label52", "Local number:");
  Form1Label53 = plat::HiddenLabel(this, "Form1Label53", "is deleted!");
  lblSoloMaster = plat::HiddenLabel(this, "lblSoloMaster", "Solo/Master");
  lblMaster = plat::HiddenLabel(this, "lblMaster", "Master");
  lblSlave = plat::HiddenLabel(this, "lblSlave", "Slave");
  lblReadingFromZolt = plat::HiddenLabel(this, "lblReadingFromZolt", "Reading from ZOLT ...");
  lblCheckingPosition = plat::HiddenLabel(this, "lblCheckingPosition", "'Checking position");
  lblAllUsers = plat::HiddenLabel(this, "lblAllUsers", "All Users");
  Form1IDType = plat::HiddenLabel(this, "Form1IDType", "Please sellect ID TYPE for the search");
  lblDisconnectRfps = plat::HiddenLabel(
      this, "lblDisconnectRfps",
      "Disconnect all RFP''s and insert the new ISDN/VoIP card. Then click OK to continue...");
  lblClean1 = plat::HiddenLabel(this, "lblClean1", "One or more users users already on card!");
  lblClean2 = plat::HiddenLabel(this, "lblClean2", "To delete the users on the ISDN/VoIP card: ");
  lblClean3 = plat::HiddenLabel(this, "lblClean3",
                                "  1. In the Preferences window click \"Backup EEPROM Data to PC\".");
  lblClean4 = plat::HiddenLabel(this, "lblClean4", "  2. In the main window click \"Delete All Users\" button.");
  lblClean5 = plat::HiddenLabel(this, "lblClean5",
                                "  3. In the Preferences window click \"Restore EEPROM Data to ZOLT\".");
  lblClean6 = plat::HiddenLabel(this, "lblClean6", "  4. Then try again");
  lblNicUnanswered = plat::HiddenLabel(this, "lblNicUnanswered", "Positions that did not answer:");
  lblNicDeleteFailed = plat::HiddenLabel(this, "lblNicDeleteFailed", "Positions that could not be deleted:");
  lblNicNoUsersAllowed = plat::HiddenLabel(this, "lblNicNoUsersAllowed", "The ISDN/VoIP card allows no users.");
  lblNicCheckNoAnswer =
      plat::HiddenLabel(this, "lblNicCheckNoAnswer", "The ZOLT did not answer while the positions were checked.");
  lblNicSlavePartMissing = plat::HiddenLabel(this, "lblNicSlavePartMissing",
                                             "The slave part of the card status did not come; the master's users only.");
  lblNicNoAnswer = plat::HiddenLabel(this, "lblNicNoAnswer", "The ZOLT did not answer.");
  lblNicNotChanged = plat::HiddenLabel(this, "lblNicNotChanged", "Nothing was changed for the local number");
  lblNicCreateAllStopped =
      plat::HiddenLabel(this, "lblNicCreateAllStopped", "Create All Users stopped at row %1, local number %2.");
  lblNicNoLocalNo = plat::HiddenLabel(this, "lblNicNoLocalNo",
                                      "The ZOLT sent these users without their local number (rows):");
  lblNicCreateNoLocalNo =
      plat::HiddenLabel(this, "lblNicCreateNoLocalNo", "Not created, because their local number is missing (rows):");
  // The separator is put into the text, so the message shows the refused character.
  lblNicTextSeparator = plat::HiddenLabel(this, "lblNicTextSeparator",
                                          QStringLiteral("The character %1 cannot be used in the user data. Field:")
                                              .arg(Separator));

  TabSheet3->OnShow = [this] { TabSheet3Show(); };
  GetUserBtn->OnClick = [this] { GetUserBtnClick(); };
  Button18->OnClick = [this] { Button18Click(); };
  Edit7->OnKeyPress = [this](QChar& key) { Edit7KeyPress(key); };
  Button17->OnClick = [this] { Button17Click(); };
  Button19->OnClick = [this] { Button19Click(); };
  Button16->OnClick = [this] { DelBtnClick(); };
  btnCreateAllUsers->OnClick = [this] { btnCreateAllUsersClick(); };
  btnDeleteAllUsers->OnClick = [this] { btnDeleteAllUsersClick(); };
  btnStop->OnClick = [this] { btnStopClick(); };
  // Editing the serial number decides again whether Edit may be used.
  NICSerialTxt->OnChange = [this] { UpdateNicEditButton(); };
  UpdateNicEditButton();
}

// ---------------------------------------------------------------- grid

int TForm1::AllowedNicUsers() const { return FNicCardStatus.FMasterUsers + FNicCardStatus.FSlaveUsers; }

// Slot 0 is solo/master and 8 is slave; any other slot gives an empty cell.
QString TForm1::NicSlotCaption(int Slot) const {
  if (Slot == 0) return lblSoloMaster->Caption();
  if (Slot == 8) return lblSlave->Caption();
  return QString();
}

bool TForm1::IsNicSlaveCaption(const QString& Cell) const {
  // The translated caption and the untranslated word both count, so rows from the grid and rows
  // from a file compare the same.
  return !Cell.isEmpty() && (Cell == lblSlave->Caption() || Cell == QLatin1String("Slave"));
}

void TForm1::ClearNicRows(int Users) {
  // One heading row plus one per user; with 0 users the grid has a single row and no fixed row.
  ISDNUserGrid->SetRowCount(Users + 1);
  ISDNUserGrid->SetFixedRows(Users >= 1 ? 1 : 0);
  for (int row = 1; row <= Users; ++row) {
    // Column 0 is numbered 1 to Users and the data cells are emptied.
    ISDNUserGrid->SetCells(0, row, QString::number(row));
    for (int col = 1; col < NicColumns; ++col) ISDNUserGrid->SetCells(col, row, QString());
  }
}

std::vector<TNicUserRow> TForm1::NicRows() const {
  std::vector<TNicUserRow> rows;
  // Starts at row 1, so the headings are never part of the rows.
  for (int row = 1; row < ISDNUserGrid->RowCount(); ++row) {
    TNicUserRow r;
    for (int col = 1; col < NicColumns; ++col) r[col - 1] = ISDNUserGrid->Cells(col, row);
    rows.push_back(r);
  }
  return rows;
}

void TForm1::SetNicRow(int Row, const TNicUserRow& Cells) {
  // Column 0 keeps its number; only the eight data cells change.
  for (int col = 1; col < NicColumns; ++col) ISDNUserGrid->SetCells(col, Row, Cells[col - 1]);
}

void TForm1::UpdateNicEditButton() {
  // Edit needs a selected row, whose serial is kept in SelSerial, and an unchanged serial number
  // edit; Get User does not set SelSerial.
  Button19->SetEnabled(!SelSerial.isEmpty() && NICSerialTxt->Text() == SelSerial);
}

void TForm1::SetNicLoopRunning(bool Running, bool ReadAll) {
  for (QWidget* w : std::initializer_list<QWidget*>{gbGetUser, GroupBox17, ISDNUserGrid, GetUserBtn})
    w->setEnabled(!Running);
  // The read-all loop keeps its button visible but disabled, and the create and delete loops hide
  // it.
  GetUserBtn->SetVisible(!Running || ReadAll);
  btnCreateAllUsers->SetVisible(!Running);
  btnDeleteAllUsers->SetVisible(!Running);
  btnStop->SetVisible(Running);
  // Enabled here in both states; Create All Users turns it off again for its position check.
  btnStop->SetEnabled(true);
  lblReadAllUsers->SetVisible(Running);
  // No second request can start: no other page, menu or shortcut.
  if (QTabBar* tabs = PageControl1->findChild<QTabBar*>()) tabs->setEnabled(!Running);
  Menu->Bar()->setEnabled(!Running);
  if (CommandModeShortCut) CommandModeShortCut->setEnabled(!Running);
  // Once the loop ends, the Edit button follows the current selection again.
  if (!Running) UpdateNicEditButton();
}

// ---------------------------------------------------------------- set-up

void TForm1::TabSheet3Show() {
  if (ISDNUserGrid->Tag() == 1) return;
  // Set up once until the marker is set back (a carrier change, Preferences
  // before an EEPROM restore). Set first: the new border recreates the
  // window, which shows the page again from inside this set-up.
  ISDNUserGrid->SetTag(1);
  // The edit labels become the headings in TNicUserRow order: serial, AC, local number, standby
  // text, PPID, slot, part number, PCS.
  const QLabel* headings[8] = {Label52, Label53, Label55, Label56, lblPPID, lblSlot, lblPartNo, lblPCS};
  for (int col = 1; col < NicColumns; ++col)
    ISDNUserGrid->SetCells(col, 0, static_cast<const TLabel*>(headings[col - 1])->Caption());
  // A window that the user may size and maximise from now on.
  SetBorder(TBorderStyle::bsSizeable, biSystemMenu | biMinimize | biMaximize);
  ComboBox5->SetItemIndex(0);
  for (TMenuItem* item : {Phone1, ReloadIWU1, UseronLocalNo1, GetuserwithLID1}) item->SetVisible(false);
  cbMasterSlave->Items().Clear();
  // With a slave ZOLT the list is Master and Slave; otherwise it is the single solo/master item,
  // so the index times 8 gives slot 0 or 8.
  if (ZoltSlave) {
    cbMasterSlave->Items().Add(lblMaster->Caption());
    cbMasterSlave->Items().Add(lblSlave->Caption());
  } else {
    cbMasterSlave->Items().Add(lblSoloMaster->Caption());
  }
  cbMasterSlave->SetItemIndex(0);
  lblNumberOfAllowedUsersNumber->SetCaption(lblReadingFromZolt->Caption());
  // The card status is read under the hourglass; the user count is shown and the grid is sized
  // even when the read failed.
  int status = -1;
  {
    THourglass hourglass;
    status = ReadNicCardStatus();
  }
  lblNumberOfAllowedUsersNumber->SetCaption(QString::number(AllowedNicUsers()));
  ClearNicRows(AllowedNicUsers());
  UpdateNicEditButton();
  // A status other than 1 after the master part was read on a master means the grid holds the
  // master's users only.
  if (status != 1 && FNicCardStatus.FMasterRead && FNicCardStatus.FIsMaster)
    ShowRequestFailed(lblNicSlavePartMissing->Caption(), mtWarning);
}

// ---------------------------------------------------------------- reading

void TForm1::GetUserBtnClick() {
  if (RefusedWhileLinkBusy()) return;
  const int users = AllowedNicUsers();
  TNicReadAll read;
  {
    // After a read the grid holds the card's users; Create All Users is enabled again only by
    // opening a backup file.
    btnCreateAllUsers->SetEnabled(false);
    TNicLoop loop(*this, true);
    ClearNicRows(users);
    // The total is taken before the loop, and the loop's label shows, for example, "1 / 20" for
    // position 0.
    const QString total = lblNumberOfAllowedUsersNumber->Caption();
    read = ReadAllNicUsers(users, {[&](int position) {
                                     lblReadAllUsers->SetCaption(QString::number(position + 1) +
                                                                 QStringLiteral(" / ") + total);
                                   },
                                   [this] { return StopRequested; }});
    // Read users fill the rows in the order they came, from row 1, and do not follow their
    // positions.
    int row = 1;
    for (const TNicUserRecord& rec : read.Users)
      SetNicRow(row++, NicUserRow(rec, [this](int slot) { return NicSlotCaption(slot); }));
  }
  // When ShowRequestFailed returns true, the local-number check below is skipped.
  if (read.Unanswered > 0 &&
      ShowRequestFailed(lblNicUnanswered->Caption() + QLatin1Char(' ') + QString::number(read.Unanswered), mtWarning))
    return;
  // Only a reply that names the user by its local number carries it.
  std::vector<int> withoutLocalNo;
  // The indexes into read.Users are also the grid rows less one, because the rows were filled in
  // the same order.
  for (int i = 0; i < static_cast<int>(read.Users.size()); ++i)
    if (read.Users[i].FQueryKind != 1) withoutLocalNo.push_back(i);
  if (!withoutLocalNo.empty())
    TranslatedMessageDlg(lblNicNoLocalNo->Caption() + QLatin1Char(' ') + RowList(withoutLocalNo), mtWarning, mbOK);
}

void TForm1::Edit7KeyPress(QChar& Key) {
  // Enter starts Get User, and the key is cleared so the edit does not take it.
  if (Key != QLatin1Char('\r')) return;
  Key = QChar();
  Button18Click();
}

void TForm1::Button18Click() {
  if (RefusedWhileLinkBusy()) return;
  THourglass hourglass;
  // Cleared first, so a lookup that fails leaves the fields empty.
  for (TEdit* e : {NICSerialTxt, NICACTxt, NICLocalNoTxt, NICStdByTxt, edtPPID, edtPartNo, edtPCS}) e->SetText(QString());
  TNicUserRecord rec;
  int result = 0;
  switch (ComboBox5->ItemIndex()) {
    case 0: result = ReadNicUser(1, 0, Edit7->Text(), QString(), rec); break;
    case 1:
      // An index must be decimal, at most 5 digits and below 65536; otherwise a message is shown
      // and the result stays 0.
      if (!DecimalBelow(Edit7->Text(), 5, 65536)) {
        TranslatedShowMessage(Form1UsrText7->Caption());
        break;
      }
      result = ReadNicUser(2, Edit7->Text().toInt(), QString(), QString(), rec);
      break;
    case 2:
      // Twelve characters get a space after the fifth, so "123451234567" becomes "12345 1234567",
      // the 13-character layout that IpeiNumbersValid expects.
      if (Edit7->Text().size() == 12) Edit7->SetText(Edit7->Text().left(5) + QLatin1Char(' ') + Edit7->Text().mid(5));
      result = ReadNicUser(3, 2, QString(), Edit7->Text(), rec);
      break;
    // With no ID type chosen, nothing is read.
    default: TranslatedShowMessage(Form1IDType->Caption()); break;
  }
  // Only a result of 1 fills the fields.
  if (result == 1) {
    NICLocalNoTxt->SetText(rec.FQueryLocalNo);
    NICSerialTxt->SetText(rec.FIpei);
    NICStdByTxt->SetText(rec.FStandbyText);
    edtPPID->SetText(QString::number(rec.FPpid));
    // Slave is picked only for a non-zero slot when the list has its second item.
    cbMasterSlave->SetItemIndex(rec.FSlot != 0 && cbMasterSlave->Items().Count() > 1 ? 1 : 0);
    NICACTxt->SetText(rec.FAcNo);
    edtPartNo->SetText(rec.FPartNumber);
    edtPCS->SetText(rec.FPcs);
  }
  UpdateNicEditButton();
}

// Besides the edits, the Sel fields remember the row as selected; Edit compares the serial with
// SelSerial and uses the local number of NicSel as the old number.
void TForm1::ShowNicSelection(int Row) {
  const auto cell = [&](int col) { return ISDNUserGrid->Cells(col, Row); };
  NICSerialTxt->SetText(cell(1));
  NICACTxt->SetText(cell(2));
  NICLocalNoTxt->SetText(cell(3));
  NICStdByTxt->SetText(cell(4));
  edtPPID->SetText(cell(5));
  edtPartNo->SetText(cell(7));
  edtPCS->SetText(cell(8));
  const bool slave = IsNicSlaveCaption(cell(6)) && cbMasterSlave->Items().Count() > 1;
  cbMasterSlave->SetItemIndex(slave ? 1 : 0);
  NicSel = TNicSelection{cell(3), cell(4), cell(2)};
  SelSerial = cell(1);
  SelPpid = cell(5);
  // Slot text as 8 or 0, the same numbers that NicSlotCaption maps.
  SelSlot = slave ? QStringLiteral("8") : QStringLiteral("0");
  SelPartNo = cell(7);
  SelPcs = cell(8);
}

void TForm1::ISDNUserGridSelectCell(int /*Col*/, int Row) {
  // Clicks on the heading, on rows outside the grid, or on the grid while a loop has disabled it
  // are ignored.
  if (Row < 1 || Row >= ISDNUserGrid->RowCount() || !ISDNUserGrid->isEnabled()) return;
  ShowNicSelection(Row);
  UpdateNicEditButton();
}

// ---------------------------------------------------------------- create, edit

void TForm1::ShowNicNoAnswer(const QString& LocalNo) {
  ShowRequestFailed(lblNicNoAnswer->Caption() + QLatin1Char(' ') + lblNicNotChanged->Caption() + QLatin1Char(' ') +
                        LocalNo + QLatin1Char('.'),
                    mtError);
}

// The texts end fields of the backup file: the separator byte is refused.
bool TForm1::CheckNicTexts() {
  // Only the four editable fields are checked, and the first one that holds the separator is
  // named.
  const std::pair<const TEdit*, const TLabel*> fields[] = {
      {NICSerialTxt, Label52}, {NICACTxt, Label53}, {NICLocalNoTxt, Label55}, {NICStdByTxt, Label56}};
  for (const auto& [edit, label] : fields)
    if (edit->Text().contains(Separator)) {
      TranslatedMessageDlg(lblNicTextSeparator->Caption() + QLatin1Char(' ') + label->Caption(), mtError, mbOK);
      return false;
    }
  return true;
}

void TForm1::Button17Click() {
  if (RefusedWhileLinkBusy()) return;
  // Index 0 gives slot 0 and index 1 gives slot 8; no selection (-1) is clamped to 0.
  const std::uint8_t slot = static_cast<std::uint8_t>(std::max(0, cbMasterSlave->ItemIndex()) * 8);
  const QString serial = NICSerialTxt->Text(), local = NICLocalNoTxt->Text(), ac = NICACTxt->Text(),
                standby = NICStdByTxt->Text();
  if (!CheckNicTexts()) return;
  // The serial must be 13 characters with valid numbers, the local number must be set, and the AC
  // number must have no space.
  if (serial.size() != IpeiLength || local.isEmpty() || ac.contains(QLatin1Char(' ')) || !IpeiNumbersValid(serial)) {
    TranslatedShowMessage(Form1UsrText7->Caption());
    UpdateNicEditButton();
    return;
  }
  {
    THourglass hourglass;
    const int result = CreateNicUser(serial, local, standby, ac, slot, 0);
    // On 1 the user is added and announced; below 0 the no-answer message is shown; any other
    // result shows nothing here.
    if (result == 1) {
      // The first row with an empty serial gets the user; if there is none, the grid stays as it
      // was and the success message still shows.
      for (int row = 1; row < ISDNUserGrid->RowCount(); ++row) {
        if (!ISDNUserGrid->Cells(1, row).isEmpty()) continue;
        // PPID, part number and PCS are left empty because the create does not return them.
        SetNicRow(row, {serial, ac, local, standby, QString(), NicSlotCaption(slot), QString(), QString()});
        break;
      }
      TranslatedShowMessage(Form1Label41->Caption() + QLatin1Char(' ') + local + QLatin1Char(' ') +
                            Form1Label42->Caption());
    } else if (result < 0) {
      ShowNicNoAnswer(local);
    }
  }
  UpdateNicEditButton();
}

void TForm1::Button19Click() {
  if (RefusedWhileLinkBusy()) return;
  const std::uint8_t slot = static_cast<std::uint8_t>(std::max(0, cbMasterSlave->ItemIndex()) * 8);
  const QString serial = NICSerialTxt->Text(), local = NICLocalNoTxt->Text();
  // The serial cannot be changed by Edit; it must still be the one of the selected row.
  if (serial != SelSerial) {
    TranslatedShowMessage(Form1Label44->Caption());
    return;
  }
  if (serial.size() != IpeiLength || local.isEmpty()) {
    TranslatedShowMessage(Form1Label45->Caption());
    return;
  }
  if (!CheckNicTexts()) return;
  // Empty means keep the number: with 200 selected, an edit showing 200 gives "" and one showing
  // 201 gives "201".
  const QString newLocal = local == NicSel.SelLocalNo ? QString() : local;
  const QString question = Form1Label46->Caption() + QLatin1Char(' ') + NicSel.SelLocalNo + QLatin1Char('?');
  if (TranslatedMessageDlg(question, mtConfirmation, mbOK | mbCancel) != mrOk) return;
  THourglass hourglass;
  // The IPEI numbers are checked only after the confirmation, under the hourglass.
  if (!IpeiNumbersValid(serial)) {
    TranslatedShowMessage(lblSerialNumberNotValid->Caption());
    return;
  }
  const TNicEditFields fields{local, NICStdByTxt->Text(), NICACTxt->Text()};
  const QString oldLocal = NicSel.SelLocalNo;
  const int result = EditNicUser(oldLocal, newLocal, fields.StandbyText, fields.AcNo, slot, fields, NicSel);
  if (result < 0) ShowNicNoAnswer(oldLocal);
  // Any result other than 1 leaves the grid unchanged.
  if (result != 1) return;
  // The row is found by its serial, and only the first match is updated.
  for (int row = 1; row < ISDNUserGrid->RowCount(); ++row) {
    if (ISDNUserGrid->Cells(1, row) != serial) continue;
    // The PPID is read again with the user; part number and PCS stay.
    ISDNUserGrid->SetCells(2, row, fields.AcNo);
    ISDNUserGrid->SetCells(3, row, local);
    ISDNUserGrid->SetCells(4, row, fields.StandbyText);
    ISDNUserGrid->SetCells(5, row, QString());
    ISDNUserGrid->SetCells(6, row, NicSlotCaption(slot));
    break;
  }
}

// ---------------------------------------------------------------- all users

void TForm1::btnCreateAllUsersClick() {
  if (RefusedWhileLinkBusy()) return;
  if (TranslatedMessageDlg(lblDisconnectRfps->Caption(), mtConfirmation, mbOK | mbCancel) != mrOk) {
    UpdateNicEditButton();
    return;
  }
  const int users = AllowedNicUsers();
  const QString total = lblNumberOfAllowedUsersNumber->Caption();
  QString problem;
  {
    // The position check passes no stop callback, so STOP stays disabled until it is done.
    TNicLoop loop(*this, false);
    btnStop->SetEnabled(false);
    lblCheckProgress->SetCaption(QString());
    lblCheckProgress->SetVisible(true);
    // Progress shows, for example, "'Checking position 1/20" for position 0.
    const TNicPositionsCheck check = CheckNicPositionsEmpty(users, {[&](int position) {
      lblCheckProgress->SetCaption(lblCheckingPosition->Caption() +
                                   QStringLiteral(" %1/%2").arg(position + 1).arg(users));
    }, {}});
    lblCheckProgress->SetVisible(false);
    // Only empty positions lead to the create; no positions, no answer, or users already on the
    // card each give their own message.
    if (check == TNicPositionsCheck::Empty) {
      btnStop->SetEnabled(true);
      const QStringList slaveCaptions{lblSlave->Caption(), QStringLiteral("Slave")};
      // Every grid row is passed, empty ones included.
      const std::vector<TNicUserRow> rows = NicRows();
      const TNicCreateAll created =
          CreateAllNicUsers(rows, slaveCaptions,
                            {[&](int row) {
                               lblReadAllUsers->SetCaption(QString::number(row + 1) + QStringLiteral(" / ") + total);
                             },
                             [this] { return StopRequested; }});
      QStringList lines;
      // FailedRow counts from 0; the message shows it plus 1 and the local number of that row.
      if (created.FailedRow >= 0) {
        if (created.FailedUnanswered) lines << lblNicNoAnswer->Caption();
        lines << lblNicCreateAllStopped->Caption()
                     .arg(created.FailedRow + 1)
                     .arg(rows[static_cast<size_t>(created.FailedRow)][NicLocalNo]);
      }
      if (!created.NoLocalNo.empty())
        lines << lblNicCreateNoLocalNo->Caption() + QLatin1Char(' ') + RowList(created.NoLocalNo);
      problem = lines.join(QStringLiteral("\r\n"));
      // The selection is cleared, so the loop object's destructor leaves Edit disabled.
      SelSerial.clear();
      NicSel = TNicSelection{};
      SelPpid.clear();
      SelSlot.clear();
      SelPartNo.clear();
      SelPcs.clear();
    } else if (check == TNicPositionsCheck::NoPositions) {
      problem = lblNicNoUsersAllowed->Caption();
    } else if (check == TNicPositionsCheck::NoAnswer) {
      problem = lblNicCheckNoAnswer->Caption();
    } else {
      QStringList lines;
      // The null entry gives an empty line after the first text.
      for (const TLabel* l : {lblClean1, static_cast<TLabel*>(nullptr), lblClean2, lblClean3, lblClean4, lblClean5,
                              lblClean6})
        lines << (l ? l->Caption() : QString());
      problem = lines.join(QStringLiteral("\r\n"));
    }
  }
  // Shown after the loop object is gone, so the page is enabled again behind the dialog.
  if (!problem.isEmpty()) ShowRequestFailed(problem, mtError);
}

void TForm1::btnDeleteAllUsersClick() {
  if (RefusedWhileLinkBusy()) return;
  const QString question = Form1UsrText9->Caption() + QLatin1Char(' ') + lblAllUsers->Caption();
  if (TranslatedMessageDlg(question, mtWarning, mbYes | mbNo) != mrYes) {
    UpdateNicEditButton();
    return;
  }
  const int users = AllowedNicUsers();
  const QString total = lblNumberOfAllowedUsersNumber->Caption();
  TNicDeleteAll deleted;
  {
    // After a delete the grid no longer matches a file, so Create All Users waits for the next
    // open.
    btnCreateAllUsers->SetEnabled(false);
    TNicLoop loop(*this, false);
    deleted = DeleteAllNicUsers(users, {[&](int position) {
                                          lblReadAllUsers->SetCaption(QString::number(position + 1) +
                                                                      QStringLiteral(" / ") + total);
                                          // Processing events between positions lets a STOP click
                                          // be handled during the delete.
                                          QApplication::processEvents();
                                        },
                                        [this] { return StopRequested; }});
    // The grid shows no users only when the card holds none any more.
    if (!deleted.Stopped && deleted.Failed == 0) ClearNicRows(users);
  }
  // The count of positions that could not be deleted is shown even when STOP ended the loop.
  if (deleted.Failed > 0)
    ShowRequestFailed(lblNicDeleteFailed->Caption() + QLatin1Char(' ') + QString::number(deleted.Failed), mtError);
}

// ---------------------------------------------------------------- sorting

void TForm1::ISDNUserGridMouseDown(int X, int Y) {
  // Sorting needs an enabled grid with at least one user row and a press inside the heading row.
  if (!ISDNUserGrid->isEnabled() || ISDNUserGrid->RowCount() < 2) return;
  if (Y <= 0 || Y >= ISDNUserGrid->RowHeights(0)) return;
  int left = 0, pressed = -1;
  // The column is found by adding up the widths; an x exactly on a border belongs to no column.
  for (int col = 0; col < NicColumns; ++col) {
    const int right = left + ISDNUserGrid->ColWidths(col);
    if (X > left && X < right) pressed = col;
    left = right;
  }
  // Column 0, the row numbers, or a press beside all the columns does not sort.
  if (pressed < 1) return;
  // For example, the local number heading, column 3, uses {3, 4, 5, 6, 1, 2, 7, 8}: local number,
  // standby text, PPID, slot, serial, AC, part number, PCS.
  const int* keys = SortKeys[pressed - 1];
  std::vector<QString> texts;
  for (const TNicUserRow& row : NicRows()) {
    // Rows with no data are left out, so they end up below the sorted rows.
    if (std::all_of(row.begin(), row.end(), [](const QString& c) { return c.isEmpty(); })) continue;
    QStringList fields;
    for (int k = 0; k < 8; ++k) fields << row[keys[k] - 1];
    texts.push_back(fields.join(SortSeparator));
  }
  // Stable, so rows with equal texts keep their grid order.
  std::stable_sort(texts.begin(), texts.end(), AsciiCaseLess);
  // The sorted rows fill the grid from row 1, the fields go back to their own columns, and the
  // rows left over are emptied; column 0 keeps its numbering.
  for (int row = 1; row < ISDNUserGrid->RowCount(); ++row) {
    TNicUserRow cells;
    if (row - 1 < static_cast<int>(texts.size())) {
      const QStringList fields = texts[row - 1].split(SortSeparator);
      for (int k = 0; k < 8; ++k) cells[keys[k] - 1] = fields.value(k);
    }
    SetNicRow(row, cells);
  }
}
