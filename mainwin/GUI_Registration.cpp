// The Registration page of the main window: the eight user lines of one IWU
// card, the user fields, creating, editing, deleting and moving a user,
// reloading a card and finding a user by local number or LID.
#include <QGuiApplication>
#include <QRegularExpression>
#include <algorithm>
#include <limits>
#include <optional>
#include <stdexcept>
#include <utility>

#include "device/api/Comm_services_api.h"
#include "frame/DialogSupport.h"
#include "platform/Placement.h"
#include "device/api/Comm_commands.h"
#include "platform/DialogsTranslation.h"
#include "device/flows/Func_Layer.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "device/model/ZOLT_Classes.h"
#include "frame/LocalNO_Search.h"
#include "mainwin/GUI.h"

namespace {

constexpr int GridTop = 24;
constexpr int GridLeft = 36;
constexpr int GridRowHeight = 18;
constexpr int ColumnWidths[8] = {28, 29, 105, 65, 110, 65, 91, 111};
// The field that ends each text of a user record.
constexpr QChar RecordSeparator = QLatin1Char(';');

// Disables the window and shows the hourglass for its lifetime.
class TBusyWindow {
 public:
  TBusyWindow(QWidget& window, QWidget& control) : FWindow(window), FControl(control) {
    FControl.setEnabled(false);
    FWindow.setEnabled(false);
    SetHourglass(true);
  }
  ~TBusyWindow() {
    FWindow.setEnabled(true);
    FControl.setEnabled(true);
    FControl.setFocus();
    SetHourglass(false);
  }
  TBusyWindow(const TBusyWindow&) = delete;
  TBusyWindow& operator=(const TBusyWindow&) = delete;

 private:
  QWidget& FWindow;
  QWidget& FControl;
};

// A LID as typed: an optional '-' and digits. False when it is not a number;
// a number too large for an int gives INT_MAX, which is out of range.
bool ParseLid(const QString& Text, int& Lid) {
  static const QRegularExpression number(QStringLiteral("^-?[0-9]+$"));
  if (!number.match(Text).hasMatch()) return false;
  bool ok = false;
  Lid = Text.toInt(&ok);
  if (!ok) Lid = std::numeric_limits<int>::max();
  return true;
}

// The user texts in the page's fields.
TUserTexts FieldTexts(const TForm1& Form) {
  return {Form.UserTxt->Text(),    Form.LocalTxt->Text(), Form.StandTxt->Text(),
          Form.PresentTxt->Text(), Form.SerialTxt->Text(), Form.ACTxt->Text()};
}

// After the grid shows what the controller holds: a user that is on neither
// place any more stays in the fields, ready to be created again.
void KeepLostUser(TForm1& Form, int Line, const TUserTexts& User) {
  if (!Form.Usergrid->Cells(2, Line).isEmpty() || User.SerialNo.isEmpty()) return;
  Form.SerialTxt->SetText(User.SerialNo);
  Form.LocalTxt->SetText(User.LocalNo);
  Form.UserTxt->SetText(User.Name);
  Form.StandTxt->SetText(User.StandbyText);
  Form.PresentTxt->SetText(User.PresentationText);
  Form.ACTxt->SetText(User.AcNo);
}

TIWUCard* ShownCard(int Card) { return ZoltSystem ? ZoltSystem->EnsureCard(Card) : nullptr; }

}  // namespace

void TForm1::BuildRegistrationPage() {
  Usergrid->setGeometry(GridLeft, GridTop, 608, 8 * GridRowHeight + 4);
  Usergrid->SetDefaultRowHeight(GridRowHeight);
  const char* headings[8] = {"IWU", "Ch.", "Serial No.", "AC No.", "Name", "Local No.", "Standby Text",
                             "Presentation Text"};
  int x = GridLeft + 2;
  for (int col = 0; col < 8; ++col) {
    const QByteArray name = "Label" + QByteArray::number(col + 1);
    plat::PlacedLabel(Registration, name.constData(), QString::fromLatin1(headings[col]), x, 6);
    x += ColumnWidths[col];
  }
  plat::PlacedLabel(Registration, "Label32", QStringLiteral("LID"), 8, 6);
  for (int row = 0; row < 8; ++row) {
    const QByteArray name = "Label" + QByteArray::number(33 + row);
    LidLabels[row] = plat::PlacedLabel(Registration, name.constData(), QString::number(row), 8,
                              GridTop + 3 + row * GridRowHeight);
  }

  MoveBtn = new TButton(Registration, "MoveBtn", QStringLiteral("Move"));
  MoveBtn->setGeometry(336, 194, 56, 27);
  plat::PlacedLabel(Registration, "lblDeleteUser", QStringLiteral("Delete User"), 530, 176);
  DelBtn = new TButton(Registration, "DelBtn", QStringLiteral("Delete"));
  DelBtn->setGeometry(530, 194, 80, 27);

  GroupBox2 = new TGroupBox(Registration, "GroupBox2", QStringLiteral("Current User Data"));
  GroupBox2->setGeometry(8, 230, 636, 136);
  plat::PlacedLabel(GroupBox2, "lblSerialNo", QStringLiteral("Serial No."), 8, 20);
  SerialTxt = plat::PlacedEdit(GroupBox2, "SerialTxt", 13, 8, 38, 130);
  plat::PlacedLabel(GroupBox2, "lblAcNo", QStringLiteral("AC No."), 146, 20);
  ACTxt = plat::PlacedEdit(GroupBox2, "ACTxt", 8, 146, 38, 80);
  plat::PlacedLabel(GroupBox2, "lblUsername", QStringLiteral("Username"), 234, 20);
  UserTxt = plat::PlacedEdit(GroupBox2, "UserTxt", 10, 234, 38, 110);
  plat::PlacedLabel(GroupBox2, "lblLocalNo", QStringLiteral("Local No."), 352, 20);
  LocalTxt = plat::PlacedEdit(GroupBox2, "LocalTxt", 12, 352, 38, 110);
  plat::PlacedLabel(GroupBox2, "lblStandbyText", QStringLiteral("Standby text"), 8, 70);
  StandTxt = plat::PlacedEdit(GroupBox2, "StandTxt", 24, 8, 88, 210);
  plat::PlacedLabel(GroupBox2, "lblPresentationText", QStringLiteral("Presentation text"), 226, 70);
  PresentTxt = plat::PlacedEdit(GroupBox2, "PresentTxt", 32, 226, 88, 260);
  EditBtn = new TButton(GroupBox2, "EditBtn", QStringLiteral("Create"));
  EditBtn->setGeometry(530, 87, 90, 27);

  Form1Text11 = plat::HiddenLabel(this, "Form1Text11", "Nonexisting User");
  Form1UsrText1 = plat::HiddenLabel(this, "Form1UsrText1", "The user doesn't exist in the ZOLT !");
  Form1UsrText2 = plat::HiddenLabel(this, "Form1UsrText2", "There is allready an user at the current location !");
  Form1UsrText3 = plat::HiddenLabel(this, "Form1UsrText3", "The serial No. is not valid !");
  Form1UsrText4 = plat::HiddenLabel(this, "Form1UsrText4", "The local No. is allready in use !");
  Form1UsrText5 = plat::HiddenLabel(this, "Form1UsrText5", "The ZOLT cant handle more users");
  Form1UsrText6 = plat::HiddenLabel(this, "Form1UsrText6", "Check that all the Data is present !");
  Form1UsrText7 = plat::HiddenLabel(this, "Form1UsrText7", "Data invalid, Check the Data and try again !");
  Form1UsrText8 = plat::HiddenLabel(this, "Form1UsrText8", "User data not changed please try again !");
  Form1UsrText9 = plat::HiddenLabel(this, "Form1UsrText9", "Are you sure you want to delete user :");
  Form1UsrText10 = plat::HiddenLabel(this, "Form1UsrText10", "You are about to move a user from one ZOLT to another.");
  Form1UsrText11 = plat::HiddenLabel(this, "Form1UsrText11", "This will cause the handset to be disconnected !");
  lblMoveUserQuestion = plat::HiddenLabel(this, "lblMoveUserQuestion", "Move the user?");
  Form1UsrText12 = plat::HiddenLabel(this, "Form1UsrText12", "No user with this No.");
  Form1UsrText13 = plat::HiddenLabel(this, "Form1UsrText13", "Procedure stopped, Try again !");
  lblSerialNumberNotValid = plat::HiddenLabel(this, "lblSerialNumberNotValid", "Serial No. (IPEI) not valid!!");
  lblUserTextSeparator =
      plat::HiddenLabel(this, "lblUserTextSeparator", "The character ; cannot be used in the user data. Field:");
  lblUserNotWrittenBack = plat::HiddenLabel(this, "lblUserNotWrittenBack",
                                 "The user could not be written back and is no longer on the ZOLT. Serial No.:");

  Registration->OnShow = [this] { RegistrationShow(); };
  Registration->OnEnter = [this] { RegistrationEnter(); };
  Registration->OnExit = [this] { RegistrationExit(); };
  IWUCombo->OnChange = [this] { IWUComboChange(); };
  CHCombo->OnChange = [this] { CHComboChange(); };
  Usergrid->OnClick = [this] { UsergridClick(); };
  EditBtn->OnClick = [this] { EditBtnClick(); };
  DelBtn->OnClick = [this] { DelBtnClick(); };
  MoveBtn->OnClick = [this] { MoveBtnClick(); };
  ReloadIWU1->OnClick = [this] { ReloadIWU1Click(); };
  UseronLocalNo1->OnClick = [this] { UseronLocalNo1Click(); };
  GetuserwithLID1->OnClick = [this] { GetuserwithLID1Click(); };
}

// ---------------------------------------------------------------- showing

void TForm1::FillUserGrid(int Card) {
  const TIWUCard* card = ShownCard(Card);
  if (!card) return;
  for (int row = 0; row < IwuLineCount; ++row) {
    const TUserTexts texts = card->GetUserTexts(row);
    const bool user = !texts.SerialNo.isEmpty();
    const QString cells[8] = {QString::number(card->GetUserIwu(row)),
                              QString::number(card->GetUserChannel(row)),
                              texts.SerialNo,
                              user ? texts.AcNo : QString(),
                              user ? texts.Name : Form1Text11->Caption(),
                              user ? texts.LocalNo : QString(),
                              user ? texts.StandbyText : QString(),
                              user ? texts.PresentationText : QString()};
    for (int col = 0; col < 8; ++col) Usergrid->SetCells(col, row, cells[col]);
  }
}

void TForm1::ShowIwuUsers(int Card) {
  if (IsdnVoipSystem) return;
  try {
    TIWUCard* card = ShownCard(Card);
    if (!card) return;
    // While another exchange holds the link the card is shown as the model
    // has it and read when it is shown next.
    if (!card->FUsersLoaded && !LinkBusy()) ReadIwuCardUsers(Card);
    FillUserGrid(Card);
    for (int row = 0; row < IwuLineCount; ++row) LidLabels[row]->SetCaption(QString::number(Card * 8 + row));
  } catch (const std::exception&) {
    // The page keeps what it showed.
  }
}

void TForm1::ShowUserRow(int Row) {
  SerialTxt->SetText(Usergrid->Cells(2, Row));
  const bool user = !SerialTxt->Text().isEmpty();
  ACTxt->SetText(Usergrid->Cells(3, Row));
  // An empty line shows "Nonexisting User" in the grid; the fields of a new
  // user start empty, so that text is never sent as a name.
  UserTxt->SetText(user ? Usergrid->Cells(4, Row) : QString());
  LocalTxt->SetText(Usergrid->Cells(5, Row));
  StandTxt->SetText(Usergrid->Cells(6, Row));
  PresentTxt->SetText(Usergrid->Cells(7, Row));
  EditBtn->SetCaption(user ? EditCaption : CreateCaption);
  DelBtn->SetEnabled(user);
  MoveBtn->SetEnabled(user);
}

void TForm1::ReportUserResult(int Code, int Card, int Row) {
  const TLabel* texts[8] = {nullptr,       Form1UsrText1, Form1UsrText2, Form1UsrText3,
                            Form1UsrText4, Form1UsrText6, Form1UsrText5, Form1UsrText7};
  if (Code == UserDone) {
    ShowIwuUsers(Card);
    ShowUserRow(Row);
    IWUCombo->SetText(QString::number(Card));
  } else if (Code > 0 && Code < 8) {
    TranslatedShowMessage(texts[Code]->Caption());
  }
}

void TForm1::ShowRegistrationFileItems(bool Visible) {
  for (TMenuItem* item : {Registration1, Open2, Save2, SaveAs2}) item->SetVisible(Visible);
}

// ---------------------------------------------------------------- events

void TForm1::RegistrationShow() {
  ShowIwuUsers(ComboNumber(*IWUCombo));
  ShowUserRow(ComboNumber(*CHCombo));
}

void TForm1::ShowUserSearchItems(bool Visible) {
  ReloadIWU1->SetVisible(Visible);
  GetuserwithLID1->SetVisible(Visible);
  // A standard system without the full service functions keeps it hidden,
  // as the connect left it.
  const bool reduced = ZoltSystem && !ZoltSystem->FFullFeatures && !SmallSystem && !IsdnVoipSystem;
  UseronLocalNo1->SetVisible(Visible && !reduced);
}

void TForm1::RegistrationEnter() {
  ShowRegistrationFileItems(true);
  ShowUserSearchItems(true);
}

void TForm1::RegistrationExit() {
  ShowRegistrationFileItems(false);
  ShowUserSearchItems(false);
}

void TForm1::IWUComboChange() {
  TBusyWindow busy(*this, *IWUCombo);
  ShowIwuUsers(ComboNumber(*IWUCombo));
  ShowUserRow(Usergrid->Row());
}

void TForm1::CHComboChange() {
  const int line = CHCombo->ItemIndex();
  ShowUserRow(line);
  Usergrid->SetRow(line);
}

void TForm1::UsergridClick() {
  const int row = Usergrid->Row();
  ShowUserRow(row);
  CHCombo->SetItemIndex(row);
}

// ---------------------------------------------------------------- transactions

// Every user text is one field of the user record text, ended by ';', and
// must fit its request; within the fields' lengths both the write and the
// update request fit one frame.
bool TForm1::CheckUserTexts() {
  const std::pair<const TEdit*, const char*> fields[] = {
      {SerialTxt, "lblSerialNo"},       {ACTxt, "lblAcNo"},       {UserTxt, "lblUsername"},
      {LocalTxt, "lblLocalNo"},         {StandTxt, "lblStandbyText"}, {PresentTxt, "lblPresentationText"}};
  for (const auto& [edit, heading] : fields) {
    const TLabel* label = GroupBox2->findChild<TLabel*>(QString::fromLatin1(heading));
    const QString name = label ? label->Caption() : QString();
    if (edit->Text().contains(RecordSeparator)) {
      TranslatedMessageDlg(lblUserTextSeparator->Caption() + QLatin1Char(' ') + name, mtError, mbOK);
      return false;
    }
  }
  // Texts set from the controller's own data may be longer than the fields
  // take from the keyboard; they still have to fit the write and the update.
  TMsg scratch;
  const std::uint8_t card = CardLineCode(0), line = CardLineCode(0);
  const TUserTexts t = FieldTexts(*this);
  if (BuildWriteIwuLine(scratch, 0, card, line, t.SerialNo, t.LocalNo, t.Name, t.StandbyText, t.PresentationText,
                        t.AcNo) < 0 ||
      BuildUpdateIwuLine(scratch, 0, card, line, t.LocalNo, t.Name, t.StandbyText, t.PresentationText, t.AcNo) < 0) {
    TranslatedMessageDlg(FrameTooLongText(), mtError, mbOK);
    return false;
  }
  return true;
}

void TForm1::EditBtnClick() {
  if (RefusedWhileLinkBusy()) return;
  struct TItemsShown {
    TForm1& Form;
    ~TItemsShown() { Form.ShowRegistrationFileItems(true); }
  } itemsShown{*this};
  if (SerialTxt->Text().size() != 13) {
    TranslatedMessageDlg(lblSerialNumberNotValid->Caption(), mtError, mbOK);
    return;
  }
  if (!CheckUserTexts()) return;
  const int Card = ComboNumber(*IWUCombo);
  const int Line = ComboNumber(*CHCombo);
  const TUserTexts texts = FieldTexts(*this);
  int result = UserNoReply;
  std::optional<TUserTexts> lost;  // a user no longer on the controller
  {
    THourglass hourglass;
    if (EditBtn->Caption() == CreateCaption) {
      result = CreateIwuUser(Card, Line, texts);
    } else if (texts.SerialNo == Usergrid->Cells(2, Line)) {
      result = UpdateIwuUser(Card, Line, texts);
    } else {
      // The update request carries no serial number: a new one replaces the
      // user. The create's result is shown at once, before a write-back.
      const TUserReplacement replaced =
          ReplaceIwuUser(Card, Line, texts, [&](int code) { ReportUserResult(code, Card, Line); });
      if (replaced.Removed != UserDone) ShowRequestFailed(Form1UsrText8->Caption());
      // Once the old user was deleted, the card is shown as the controller holds it.
      result = replaced.Removed;
      if (replaced.Lost()) lost = replaced.Old;
    }
  }
  ReportUserResult(result, Card, Line);
  if (lost) KeepLostUser(*this, Line, *lost);
}

void TForm1::DelBtnClick() {
  if (RefusedWhileLinkBusy()) return;
  if (IsdnVoipSystem) {
    DeleteIsdnUser();
    UpdateNicEditButton();
    return;
  }
  struct TItemsShown {
    TForm1& Form;
    ~TItemsShown() {
      Form.ShowRegistrationFileItems(true);
      Form.UpdateNicEditButton();
    }
  } itemsShown{*this};
  const QString question = Form1UsrText9->Caption() + QLatin1Char(' ') + UserTxt->Text();
  if (TranslatedMessageDlg(question, mtWarning, mbYes | mbNo) != mrYes) return;
  const int Card = ComboNumber(*IWUCombo);
  const int Line = ComboNumber(*CHCombo);
  int result = UserNoReply;
  {
    THourglass hourglass;
    result = DeleteIwuUser(Card, Line);
  }
  ReportUserResult(result, Card, Line);
}

// The ISDN / VoIP page's delete: the user named by the local number field.
void TForm1::DeleteIsdnUser() {
  const QString local = NICLocalNoTxt->Text();
  const QString question = Form1UsrText9->Caption() + QLatin1Char(' ') + local;
  if (TranslatedMessageDlg(question, mtWarning, mbYes | mbNo) != mrYes) return;
  THourglass hourglass;
  if (local.isEmpty()) {
    TranslatedShowMessage(Label55->Caption() + QLatin1Char(' ') + Form1Label43->Caption());
    return;
  }
  if (DeleteNicUser(local, 0, QString()) != 1) return;
  // The user's row keeps its number; its cells are emptied.
  const int users = FNicCardStatus.FMasterUsers + FNicCardStatus.FSlaveUsers;
  const int last = std::min(users, ISDNUserGrid->RowCount() - 1);
  for (int row = 1; row <= last; ++row) {
    if (ISDNUserGrid->Cells(3, row) != local) continue;
    for (int col = 1; col <= 8; ++col) ISDNUserGrid->SetCells(col, row, QString());
    return;
  }
}

void TForm1::MoveBtnClick() {
  if (RefusedWhileLinkBusy()) return;
  struct TItemsShown {
    TForm1& Form;
    ~TItemsShown() { Form.ShowRegistrationFileItems(true); }
  } itemsShown{*this};
  const int Card = ComboNumber(*IWUCombo);
  const int Line = ComboNumber(*CHCombo);
  const int NewCard = ComboNumber(*mIWUCombo);
  const int NewLine = ComboNumber(*mCHCombo);
  if (Card < 0 || Line < 0 || NewCard < 0 || NewLine < 0) return;
  // Cards 0-7 are the master's, 8-15 the slave's.
  const bool sameUnit = (Card < 8) == (NewCard < 8);
  if (!sameUnit) {
    const QString question = Form1UsrText10->Caption() + QLatin1Char(' ') + Form1UsrText11->Caption() +
                             QLatin1Char('\r') + lblMoveUserQuestion->Caption();
    if (TranslatedMessageDlg(question, mtWarning, mbYes | mbNo) != mrYes) return;
  }
  const TUserTexts moved = FieldTexts(*this);
  int result = UserNoReply;
  {
    THourglass hourglass;
    result = sameUnit ? MoveIwuUser(Card, Line, NewCard, NewLine) : RelocateIwuUser(Card, Line, NewCard, NewLine);
    if (result == UserDone) {
      IWUCombo->SetText(QString::number(NewCard));
      CHCombo->SetItemIndex(NewLine);
      Usergrid->SetRow(NewLine);
    }
  }
  ReportUserResult(result, NewCard, NewLine);
  if (result != UserDone && !sameUnit) {
    // A refused relocate may have changed the old place too (written back,
    // or lost when that failed): show it as the controller holds it.
    ShowIwuUsers(Card);
    ShowUserRow(Line);
    KeepLostUser(*this, Line, moved);
  }
}

// ---------------------------------------------------------------- reload and search

bool TForm1::RegistrationAvailable() const { return ZoltSystem && !IsdnVoipSystem && !FlashLoadOnly; }

void TForm1::ReloadIWU1Click() {
  if (!RegistrationAvailable()) return;
  if (RefusedWhileLinkBusy()) return;
  const int Card = IWUCombo->ItemIndex();
  if (Card < 0) return;
  THourglass hourglass;
  ReadIwuCardUsers(Card);
  FillUserGrid(Card);
}

// Shows User Search with the prompt; its entry, empty when cancelled.
QString TForm1::AskUserSearch(const QString& Prompt) {
  if (!Form18) return QString();
  UserSearchText.clear();
  Form18->Label1->SetCaption(Prompt);
  Form18->ShowModal();
  return UserSearchText;
}

// Selects the card of a found user; false (with its message) when the card
// is not one of this system's.
bool TForm1::SelectFoundCard(int Card) {
  if (IWUCombo->Items().IndexOf(QString::number(Card)) < 0) {
    TranslatedShowMessage(Form18->Form18Text4->Caption());
    return false;
  }
  IWUCombo->SetText(QString::number(Card));
  return true;
}

// The grid's current row becomes Line, its user in the fields also when the
// row was current already (the grid reports only a move).
void TForm1::SelectUserRow(int Line) {
  if (Usergrid->Row() == Line)
    UsergridClick();
  else
    Usergrid->SetRow(Line);
}

void TForm1::UseronLocalNo1Click() {
  if (!RegistrationAvailable() || !Form18) return;
  if (RefusedWhileLinkBusy()) return;
  const QString entry = AskUserSearch(Form18->Form18text2->Caption());
  if (entry.isEmpty()) return;
  THourglass hourglass;
  if (!AllDigits(entry)) {  // a local number: digits only
    TranslatedShowMessage(Form18->Form18Text5->Caption());
    return;
  }
  QString reply;
  ReadUserOnLocalNo(entry, reply);
  if (reply.isEmpty()) {
    ShowRequestFailed(Form1UsrText12->Caption());
    return;
  }
  // status;card;line code;texts...; with status 0 for a user found and the
  // line given as the character code of '0' to '7'.
  const QStringList fields = reply.split(RecordSeparator);
  bool cardOk = false, lineOk = false;
  const int card = fields.value(1).toInt(&cardOk);
  const int line = fields.value(2).toInt(&lineOk) - '0';
  if (fields.value(0) != QLatin1String("0") || !cardOk || !lineOk || line < 0 || line >= IwuLineCount) {
    TranslatedShowMessage(Form1UsrText13->Caption());
    return;
  }
  if (!SelectFoundCard(card)) return;
  ShowIwuUsers(card);
  SelectUserRow(line);
}

void TForm1::GetuserwithLID1Click() {
  if (!RegistrationAvailable() || !Form18) return;
  if (RefusedWhileLinkBusy()) return;
  const QString entry = AskUserSearch(Form18->Form18Text3->Caption());
  if (entry.isEmpty()) return;
  THourglass hourglass;
  int lid = 0;
  if (!ParseLid(entry, lid)) {
    TranslatedShowMessage(Form18->Form18Text5->Caption());
    return;
  }
  if (lid < 0 || lid > 127) {
    TranslatedShowMessage(Form18->Form18Text4->Caption());
    return;
  }
  const int card = lid / IwuLineCount;
  const int line = lid % IwuLineCount;
  if (!SelectFoundCard(card)) return;
  CHCombo->SetItemIndex(line);
  IWUComboChange();
  SelectUserRow(line);
}
