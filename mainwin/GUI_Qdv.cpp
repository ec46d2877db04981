// The QDV page of the main window: composing a page call or a short or long
// text message, sending it to chosen users or to a group, and the message
// database of reusable texts and recipient groups (.qdv files).
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>

#include "device/api/Comm_commands.h"
#include "device/link/Comm_qdv.h"
#include "device/model/ZOLT_Classes.h"
#include "frame/Message_Form.h"
#include "mainwin/GUI.h"
#include "platform/DialogsTranslation.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Placement.h"

// Stays true once the database has been read on the first entry to the page or opened from the
// menu, so later entries do not read standard.qdv again and the loaded lists and groups are kept.
bool QdvDbLoaded = false;
// The file that Button9Click and Button8Click change key by key and that Save1Click overwrites.
// OPen1Click replaces it, SaveAs1Click does not.
QString QdvDbFileName;

namespace {

// GroupBox9 heights. 223 ends just below ListBox1 (46 + 170 = 216), which hides the group
// controls. 375 shows them down to Button14 at y 346.
constexpr int SingleModeHeight = 223;
constexpr int GroupModeHeight = 375;

// Creates a child control at the given position with a fixed height of 22. PlacedCheck does the
// same for check boxes.
TRadioButton* PlacedRadio(QWidget* parent, const char* name, const char* caption, int x, int y, int w) {
  auto* r = new TRadioButton(parent, name, caption);
  r->setGeometry(x, y, w, 22);
  return r;
}

TCheckBox* PlacedCheck(QWidget* parent, const char* name, const char* caption, int x, int y, int w) {
  auto* c = new TCheckBox(parent, name, caption);
  c->setGeometry(x, y, w, 22);
  return c;
}

TListBox* PlacedList(QWidget* parent, const char* name, int x, int y, int w, int h) {
  auto* l = new TListBox(parent, name);
  l->setGeometry(x, y, w, h);
  return l;
}

// Case-insensitive ordering, used both for the names shown in ComboBox2 and for the order of
// QdvGroups.
bool LessNoCase(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }

QStringList Names(const std::vector<TQdv_Data>& list) {
  QStringList names;
  for (const auto& d : list) names << d.FName;
  return names;
}

// The lookup ignores case, so "Fire" and "FIRE" count as the same entry. It returns -1 when no
// entry has the name.
int IndexOfName(const std::vector<TQdv_Data>& list, const QString& name) {
  for (int i = 0; i < static_cast<int>(list.size()); ++i)
    if (list[i].FName.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

// The alarm type of an AlertCombo item "name=number"; none when it is not 0-127.
std::optional<int> AlarmOf(const QString& item) {
  // Only the text after the first '=' is read, trimmed. For example "Fire = 12" gives 12, while
  // "Fire" or "Fire=x" give none.
  const int at = static_cast<int>(item.indexOf(QLatin1Char('=')));
  if (at < 0) return std::nullopt;
  bool ok = false;
  const int code = item.mid(at + 1).trimmed().toInt(&ok);
  if (!ok || code < 0 || code > QdvMaxCode) return std::nullopt;
  return code;
}

}  // namespace

// Builds the page's widgets in fixed positions, sets their start state and binds every handler of
// the page. It must run before any QDV handler, since each handler uses these pointers.
void TForm1::BuildQdvPage() {
  RadioButton1 = PlacedRadio(QDV, "RadioButton1", "Short Message", 8, 40, 126);
  RadioButton2 = PlacedRadio(QDV, "RadioButton2", "Long Message", 140, 40, 126);
  ComboBox1 = plat::PlacedPickList(QDV, "ComboBox1", 8, 68, 300);
  // Sits on the same spot as ComboBox1. The kind radio buttons show exactly one of the two.
  ComboBox4 = plat::PlacedPickList(QDV, "ComboBox4", 8, 68, 300);
  ComboBox4->setVisible(false);
  Edit1 = plat::PlacedEdit(QDV, "Edit1", 12, 8, 100, 140);
  Edit2 = plat::PlacedEdit(QDV, "Edit2", 12, 156, 100, 140);
  Memo3 = new TMemo(QDV, "Memo3");
  Memo3->setGeometry(8, 100, 300, 110);
  Memo3->setVisible(false);
  CheckBox1 = PlacedCheck(QDV, "CheckBox1", "Page Call", 8, 216, 100);
  CheckBox2 = PlacedCheck(QDV, "CheckBox2", "Use Callback Number", 112, 216, 190);
  Edit3 = plat::PlacedEdit(QDV, "Edit3", 0, 8, 242, 140);
  GroupBox8 = new TGroupBox(QDV, "GroupBox8", "Add/Remove Message from Database");
  GroupBox8->setGeometry(8, 272, 312, 86);
  ComboBox2 = new TComboBox(GroupBox8, "ComboBox2", TComboBoxStyle::csDropDown);
  ComboBox2->setGeometry(8, 22, 226, 24);
  Button7 = plat::PlacedButton(GroupBox8, "Button7", "Add", 8, 54, 70);
  Button8 = plat::PlacedButton(GroupBox8, "Button8", "Remove", 86, 54, 70);
  Button9 = plat::PlacedButton(GroupBox8, "Button9", "Save", 164, 54, 70);
  // Save stays hidden until Button7Click adds an entry. Button9Click hides it again once the entry
  // has been written to the file.
  Button9->setVisible(false);
  Button4 = plat::PlacedButton(QDV, "Button4", "Send Message", 156, 242, 152);

  GroupBox9 = new TGroupBox(QDV, "GroupBox9", "Send message to :");
  GroupBox9->setGeometry(330, 0, 310, SingleModeHeight);
  RadioButton3 = PlacedRadio(GroupBox9, "RadioButton3", "Single User", 8, 20, 110);
  RadioButton4 = PlacedRadio(GroupBox9, "RadioButton4", "Group", 120, 20, 110);
  ListBox1 = PlacedList(GroupBox9, "ListBox1", 8, 46, 294, 170);
  // Several users can be chosen at once, both for adding them to a group and for sending in
  // single-user mode.
  ListBox1->SetMultiSelect(true);
  ListBox1->SetSorted(true);
  ComboBox3 = plat::PlacedPickList(GroupBox9, "ComboBox3", 8, 226, 180);
  Edit6 = plat::PlacedEdit(GroupBox9, "Edit6", 0, 196, 226, 106);
  ListBox4 = PlacedList(GroupBox9, "ListBox4", 8, 256, 180, 110);
  ListBox4->SetSorted(true);
  Button5 = plat::PlacedButton(GroupBox9, "Button5", "Add User", 196, 256, 106);
  Button6 = plat::PlacedButton(GroupBox9, "Button6", "Remove User", 196, 286, 106);
  Button13 = plat::PlacedButton(GroupBox9, "Button13", "Add Group", 196, 316, 106);
  Button14 = plat::PlacedButton(GroupBox9, "Button14", "Remove Group", 196, 346, 106);
  // Hidden list that LoadQdvGroups fills with the group names as read from the file.
  ListBox6 = PlacedList(QDV, "ListBox6", 0, 0, 10, 10);
  ListBox6->setVisible(false);
  // Start state: short message, single user, page call checked, which matches the widgets left
  // visible above.
  RadioButton1->SetChecked(true);
  RadioButton3->SetChecked(true);
  CheckBox1->SetChecked(true);

  // The filter takes the "description|pattern" form.
  for (plat::FileDialogRequest* d : {&Open_QDV_Db, &Save_QDV_DB}) d->filter = QStringLiteral("qdv (*.qdv)|*.qdv");
  Save_QDV_DB.save = true;
  Save_QDV_DB.defaultExt = QStringLiteral("qdv");
  Save_QDV_DB.overwritePrompt = false;

  // Hidden labels hold the texts of the page's messages and questions. Handlers build each message
  // from their captions.
  Fomr1Qdv1 = plat::HiddenLabel(this, "Fomr1Qdv1", "PP No.");
  Form1Qdv2 = plat::HiddenLabel(this, "Form1Qdv2", "is allready occupied");
  Form1Qdv7 = plat::HiddenLabel(this, "Form1Qdv7", "Would you like to load all User Data ?");
  Form1Qdv11 = plat::HiddenLabel(this, "Form1Qdv11", "Name allready in database !");
  Form1Qdv12 = plat::HiddenLabel(this, "Form1Qdv12", "Are you sure you want to delete \"");
  Form1Qdv13 = plat::HiddenLabel(this, "Form1Qdv13", "\" ?");
  Form1Qdv18 = plat::HiddenLabel(this, "Form1Qdv18", "Group");
  Form1Qdv19 = plat::HiddenLabel(this, "Form1Qdv19", "allready exists !");
  Form1Qdv20 = plat::HiddenLabel(this, "Form1Qdv20", "User allready in group !");
  Form1Qdv21 = plat::HiddenLabel(this, "Form1Qdv21", "No group selected !");
  Form1Qdv22 = plat::HiddenLabel(this, "Form1Qdv22", "Would you like to overwrite existing file ?");
  Form1Qdv23 = plat::HiddenLabel(this, "Form1Qdv23", "The changes has been saved to");
  Form1Qdv31 = plat::HiddenLabel(this, "Form1Qdv31", "No Users selected");
  lblQdvNameNotAllowed = plat::HiddenLabel(this, "lblQdvNameNotAllowed",
                                           "A name must not be empty nor hold \"=\", \"[\", a leading \";\" or a line break!");
  lblQdvLine1TooLong =
      plat::HiddenLabel(this, "lblQdvLine1TooLong", "Line 1 of a stored short message holds at most 10 characters!");
  lblQdvGroupFull = plat::HiddenLabel(this, "lblQdvGroupFull", "A group holds at most 128 members!");
  lblQdvGroupCut = plat::HiddenLabel(this, "lblQdvGroupCut", "Only the first 128 members of a group were read!");
  lblQdvTextTooLong =
      plat::HiddenLabel(this, "lblQdvTextTooLong", "The message is longer than 252 characters and was not sent!");
  lblQdvBadLocalNo =
      plat::HiddenLabel(this, "lblQdvBadLocalNo", "The local number is not a number, nothing was sent to:");
  lblQdvBadAlarmType = plat::HiddenLabel(this, "lblQdvBadAlarmType", "No alarm type from 0 to 127 is chosen!");
  lblQdvSaveFailed = plat::HiddenLabel(this, "lblQdvSaveFailed", "The message database could not be saved:");
  lblQdvReadFailed = plat::HiddenLabel(this, "lblQdvReadFailed", "The message database could not be read:");

  // Show and Enter both reach QDVEnter. The FQdvEntered guard makes the second call do nothing.
  // Hiding the page clears the guard, so the next show runs the entry steps again.
  QDV->OnShow = [this] { QDVEnter(); };
  QDV->OnEnter = [this] { QDVEnter(); };
  QDV->OnExit = [this] { QDVExit(); };
  QDV->OnHide = [this] { FQdvEntered = false; };
  RadioButton1->OnClick = [this] { RadioButton1Click(); };
  RadioButton2->OnClick = [this] { RadioButton2Click(); };
  RadioButton3->OnClick = [this] { RecipientModeClick(); };
  RadioButton4->OnClick = [this] { RecipientModeClick(); };
  // The callback check box and its number only matter for a page call, so they follow CheckBox1.
  CheckBox1->OnClick = [this] {
    CheckBox2->setEnabled(CheckBox1->Checked());
    Edit3->setEnabled(CheckBox1->Checked());
  };
  ComboBox1->OnChange = [this] { ComboBox1Change(); };
  ComboBox4->OnChange = [this] { ComboBox4Change(); };
  AlertCombo->OnChange = [this] { AlertComboChange(); };
  Button7->OnClick = [this] { Button7Click(); };
  Button8->OnClick = [this] { Button8Click(); };
  Button9->OnClick = [this] { Button9Click(); };
  Button13->OnClick = [this] { Button13Click(); };
  Button14->OnClick = [this] { Button14Click(); };
  ComboBox3->OnChange = [this] { ComboBox3Change(); };
  Button5->OnClick = [this] { Button5Click(); };
  Button6->OnClick = [this] { Button6Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  OPen1->OnClick = [this] { OPen1Click(); };
  Save1->OnClick = [this] { Save1Click(); };
  SaveAs1->OnClick = [this] { SaveAs1Click(); };
}

// ---------------------------------------------------------------------------
// Page entry

void TForm1::QDVEnter() {
  // Runs once per stay on the page, however many of the entry events fire.
  if (FQdvEntered) return;
  FQdvEntered = true;
  for (TMenuItem* item : {QDVFunctions1, OPen1, Save1, SaveAs1}) item->SetVisible(true);
  // Taken before the flag is set, so the group step at the end still knows that this entry read
  // the file.
  const bool firstLoad = !QdvDbLoaded;
  if (firstLoad) {
    QdvDbLoaded = true;
    QdvDbFileName = plat::ProgramFile(QStringLiteral("SYSTEM\\standard.qdv"));
    // Groups are left out here because LoadQdvGroups matches their numbers against ListBox1, which
    // is only built further down.
    LoadQdvDb(QdvDbFileName, false);
  }
  if (ZoltSystem && !IsdnVoipSystem) {
    std::vector<int> cards;
    // One card (0) on a small system, 16 cards (0-15) on a slave, otherwise 8 cards (0-7).
    // BuildRecipientList uses the same range.
    const int last = SmallSystem ? 0 : ZoltSlave ? 15 : 7;
    for (int c = 0; c <= last; ++c)
      if (const TIWUCard* card = ZoltSystem->Card(c); card && !card->FUsersLoaded) cards.push_back(c);
    // Set whether or not the user agrees to the read. OPen1Click checks only this flag, while each
    // card's own flag decides whether it is offered again on the next entry.
    ZoltSystem->FUsersLoaded = true;
    if (!cards.empty() && TranslatedMessageDlg(Form1Qdv7->Caption(), mtInformation, mbYes | mbNo) == mrYes)
      ReadAllUsers(cards);
    BuildRecipientList();
  }
  // Puts back the height of the current recipient mode.
  GroupBox9->resize(GroupBox9->width(), GroupRecipients ? GroupModeHeight : SingleModeHeight);
  // The groups of the database, matched with the recipients just listed.
  if (firstLoad) LoadQdvGroups(ReadQdvDb(QdvDbFileName));
}

// The database menu items are shown only while the page is entered. Clearing the guard lets the
// next entry run again.
void TForm1::QDVExit() {
  for (TMenuItem* item : {QDVFunctions1, OPen1, Save1, SaveAs1}) item->SetVisible(false);
  FQdvEntered = false;
}

// Reads the 8 user lines of each given card into the model while the main form is disabled. The
// progress window shows the card, the line and a gauge.
void TForm1::ReadAllUsers(const std::vector<int>& Cards) {
  THourglass hourglass;
  setEnabled(false);
  // The gauge counts the lines read of all the cards.
  if (Message) {
    Message->Gauge1->SetMinValue(0);
    // For example 3 cards give a maximum of 24, and each line read moves the gauge by one.
    Message->Gauge1->SetMaxValue(static_cast<int>(Cards.size()) * 8);
    Message->Gauge1->SetProgress(0);
    Message->Gauge1->SetVisible(true);
  }
  int linesRead = 0;
  for (const int c : Cards) {
    if (!ZoltSystem) break;  // the controller restarted meanwhile
    if (Message) {
      Message->Show();
      Message->setEnabled(false);
      Message->Label4->SetCaption(QString::number(c));
    }
    // The page under the window is painted whole before the first request.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    bool ok = true;
    // Events are processed between the lines, so ZoltSystem is checked again before each line and
    // after each reply.
    for (int line = 0; line < 8 && ZoltSystem; ++line) {
      QString reply;
      ReadIwuLine(c, line, reply);
      if (Message) {
        Message->Label5->SetCaption(QString::number(line));
        Message->Gauge1->SetProgress(++linesRead);
      }
      TIWUCard* card = ZoltSystem ? ZoltSystem->Card(c) : nullptr;
      if (!card) break;
      // Only a reply that starts with '0' or '1' counts. Its first two characters are dropped. Any
      // other reply stores an empty user and marks the card as not loaded.
      const bool valid = reply.startsWith(QLatin1Char('0')) || reply.startsWith(QLatin1Char('1'));
      card->SetUser(line, valid ? reply.mid(2) : QString());
      ok = ok && valid;
      QCoreApplication::processEvents();
    }
    // A card counts as loaded only if all of its lines were valid. Otherwise it is offered for
    // reading again on the next entry.
    if (TIWUCard* card = ZoltSystem ? ZoltSystem->Card(c) : nullptr) card->FUsersLoaded = ok;
  }
  setEnabled(true);
  if (Message) {
    Message->setEnabled(true);
    Message->Hide();
  }
}

// Lists every known user as "name,local". RecipientNumber later takes the number back out of such
// an entry.
void TForm1::BuildRecipientList() {
  ListBox1->Clear();
  if (!ZoltSystem) return;
  const int last = SmallSystem ? 0 : ZoltSlave ? 15 : 7;
  for (int c = 0; c <= last; ++c) {
    const TIWUCard* card = ZoltSystem->Card(c);
    // A small system lists its card even when it was not read. Other systems skip cards whose
    // users were not loaded.
    if (!card || (!SmallSystem && !card->FUsersLoaded)) continue;
    for (int line = 0; line < 8; ++line) {
      const QString local = card->GetUserLocalNo(line);
      const QString entry = card->GetUserName(line) + QLatin1Char(',') + local;
      // A small system drops lines whose local number is empty or "0". Other systems drop lines
      // with an empty name, which give entries like ",12".
      if (SmallSystem ? (!local.isEmpty() && local != QStringLiteral("0")) : !entry.startsWith(QLatin1Char(',')))
        ListBox1->Items().Add(entry);
    }
  }
}

// ---------------------------------------------------------------------------
// The lists

bool TForm1::ShortKind() const { return RadioButton1->Checked(); }
// Returned by reference so that handlers change the chosen kind's entries in place.
std::vector<TQdv_Data>& TForm1::KindList() { return ShortKind() ? QdvShort : QdvLong; }
TComboBox* TForm1::KindCombo() const { return ShortKind() ? ComboBox1 : ComboBox4; }

// Fills ComboBox2 with the sorted names of the current kind. The typed name is saved first and put
// back, because clearing the items would lose it.
void TForm1::ShowKindNames() {
  QStringList names = Names(KindList());
  std::sort(names.begin(), names.end(), LessNoCase);
  const QString typed = ComboBox2->Text();
  ComboBox2->Items().Clear();
  for (const QString& n : names) ComboBox2->Items().Add(n);
  ComboBox2->SetText(typed);
}

// ComboBox1 and ComboBox4 are filled in vector order, unsorted, so a combo index is also the index
// into QdvShort or QdvLong. The change handlers and Button7Click depend on this.
void TForm1::ShowQdvLists() {
  ComboBox1->Items().Clear();
  for (const QString& n : Names(QdvShort)) ComboBox1->Items().Add(n);
  ComboBox4->Items().Clear();
  for (const QString& n : Names(QdvLong)) ComboBox4->Items().Add(n);
  ShowKindNames();
}

// QdvGroups itself is sorted, so ComboBox3 indexes match QdvGroups indexes. ChosenGroup depends on
// this.
void TForm1::ShowQdvGroups() {
  std::stable_sort(QdvGroups.begin(), QdvGroups.end(),
                   [](const TQdv_Group& a, const TQdv_Group& b) { return LessNoCase(a.FName, b.FName); });
  ComboBox3->Items().Clear();
  for (const auto& g : QdvGroups) ComboBox3->Items().Add(g.FName);
}

// After a read error the lists still take whatever the reader returned. The first short entry is
// selected and shown. The long memo is filled when the long kind is chosen.
void TForm1::LoadQdvDb(const QString& Path, bool WithGroups) {
  const TQdvDbContent db = ReadQdvDb(Path);
  if (!db.ReadError.isEmpty()) TranslatedShowMessage(lblQdvReadFailed->Caption() + QLatin1Char(' ') + db.ReadError);
  QdvShort = db.Short;
  QdvLong = db.Long;
  ShowQdvLists();
  ComboBox1->SetItemIndex(QdvShort.empty() ? -1 : 0);
  ComboBox4->SetItemIndex(QdvLong.empty() ? -1 : 0);
  ComboBox1Change();
  if (WithGroups) LoadQdvGroups(db);
}

// Rebuilds all groups from the file. Each stored number becomes the first ListBox1 entry with that
// number, so the member shows the user's name.
void TForm1::LoadQdvGroups(const TQdvDbContent& Db) {
  QdvGroups.clear();
  ListBox6->Clear();
  ListBox4->Clear();
  for (const auto& [name, numbers] : Db.Groups) {
    ListBox6->Items().Add(name);
    TQdv_Group g;
    g.FName = name;
    for (const QString& number : numbers) {
      QString entry = QLatin1Char(',') + number;  // kept when no user has the number
      for (const QString& r : ListBox1->Items().ToStringList())
        if (RecipientNumber(r) == number) {
          entry = r;
          break;
        }
      g.Add(entry);
    }
    QdvGroups.push_back(g);
  }
  ShowQdvGroups();
  if (Db.GroupCut) TranslatedShowMessage(lblQdvGroupCut->Caption());
}

// Shows the short-message widgets. Both kind switches hide Save, so an added entry not yet written
// stays only in memory until the file is saved.
void TForm1::RadioButton1Click() {
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, Edit3, CheckBox1, CheckBox2, ComboBox1}) w->setVisible(true);
  for (QWidget* w : std::initializer_list<QWidget*>{Memo3, ComboBox4, Button9}) w->setVisible(false);
  ShowKindNames();
}

void TForm1::RadioButton2Click() {
  for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, Edit3, CheckBox1, CheckBox2, ComboBox1, Button9})
    w->setVisible(false);
  for (QWidget* w : std::initializer_list<QWidget*>{Memo3, ComboBox4}) w->setVisible(true);
  ShowKindNames();
  // Shows the selected long entry's text and alarm at once.
  ComboBox4Change();
}

// GroupRecipients chooses where Button4Click takes its recipients from. QDVEnter also reads it for
// the height.
void TForm1::RecipientModeClick() {
  GroupRecipients = RadioButton4->Checked();
  GroupBox9->resize(GroupBox9->width(), GroupRecipients ? GroupModeHeight : SingleModeHeight);
}

namespace {

// Selects the first item whose code equals the alarm. With no match the selection stays as it was,
// since an item without a code never matches.
void ChooseAlarm(TComboBox& combo, int alarm) {
  for (int i = 0; i < combo.Items().Count(); ++i)
    if (AlarmOf(combo.Items().Strings(i)) == alarm) {
      combo.SetItemIndex(i);
      return;
    }
}

}  // namespace

void TForm1::ComboBox1Change() {
  const int i = ComboBox1->ItemIndex();
  // The index is also the index into QdvShort, because ComboBox1 mirrors that vector's order.
  if (i < 0 || i >= static_cast<int>(QdvShort.size())) return;
  const auto [line1, line2] = ShortLines(QdvShort[i].FText);
  Edit1->SetText(line1);
  Edit2->SetText(line2);
  ChooseAlarm(*AlertCombo, QdvShort[i].FAlarmType);
}

void TForm1::ComboBox4Change() {
  const int i = ComboBox4->ItemIndex();
  if (i < 0 || i >= static_cast<int>(QdvLong.size())) return;
  Memo3->SetText(QdvLong[i].FText);
  ChooseAlarm(*AlertCombo, QdvLong[i].FAlarmType);
}

// Writes the chosen alarm into the selected entry in memory only. The file changes through
// Button9Click or a full save.
void TForm1::AlertComboChange() {
  const int i = KindCombo()->ItemIndex();
  const auto alarm = AlarmOf(AlertCombo->Text());
  if (i >= 0 && i < static_cast<int>(KindList().size()) && alarm) KindList()[i].FAlarmType = *alarm;
}

// ---------------------------------------------------------------------------
// Database entries

void TForm1::Button7Click() {
  const QString name = ComboBox2->Text();
  if (!QdvNameAllowed(name)) {
    TranslatedShowMessage(lblQdvNameNotAllowed->Caption());
    return;
  }
  // Duplicates are found ignoring case.
  if (IndexOfName(KindList(), name) >= 0) {
    TranslatedShowMessage(Form1Qdv11->Caption());
    return;
  }
  int at;
  // Short entries go to the end. Long entries are placed by name, and the returned index is used
  // to select them, since the combos mirror vector order.
  if (ShortKind()) {
    QdvShort.push_back(TQdv_Data{name, QString(), 0});
    at = static_cast<int>(QdvShort.size()) - 1;
  } else {
    at = InsertByName(QdvLong, TQdv_Data{name, QString(), 0});
  }
  ShowQdvLists();
  KindCombo()->SetItemIndex(at);
  // Save is offered so the new entry's text can be written to the file.
  Button9->setVisible(true);
  if (ShortKind()) {
    Edit1->SetText(QString());
    Edit2->SetText(QString());
    Edit1->setFocus();
  } else {
    Memo3->SetText(QString());
    Memo3->setFocus();
  }
}

// Writes only the selected entry's key into QdvDbFileName and leaves the other keys of the file as
// they are. On a failed write Save stays visible for another try.
void TForm1::Button9Click() {
  const int i = KindCombo()->ItemIndex();
  if (i < 0 || i >= static_cast<int>(KindList().size())) return;
  if (ShortKind() && Edit1->Text().size() > QdvShortLine1) {
    TranslatedShowMessage(lblQdvLine1TooLong->Caption());
    return;
  }
  TQdv_Data& d = KindList()[i];
  d.FText = ShortKind() ? ShortText(Edit1->Text(), Edit2->Text()) : Memo3->Text();
  // An alarm item without a valid code leaves the stored alarm type unchanged.
  if (const auto alarm = AlarmOf(AlertCombo->Text())) d.FAlarmType = *alarm;
  TIniFile ini(QdvDbFileName);
  if (!ini.WriteString(ShortKind() ? QdvShortSection : QdvLongSection, d.FName, JoinQdvValue(d))) {
    TranslatedShowMessage(lblQdvSaveFailed->Caption() + QLatin1Char(' ') + ini.LastError());
    return;
  }
  Button9->setVisible(false);
}

// Asks before looking the name up, so an unknown name is confirmed and then ignored. The key
// removed is the stored name, whose case may differ from the typed one.
void TForm1::Button8Click() {
  const QString name = ComboBox2->Text();
  if (TranslatedMessageDlg(Form1Qdv12->Caption() + name + Form1Qdv13->Caption(), mtWarning, mbYes | mbNo) != mrYes)
    return;
  const int i = IndexOfName(KindList(), name);
  if (i < 0) return;
  TIniFile ini(QdvDbFileName);
  // A database that cannot be read or written keeps the entry: the list stays as the file is.
  if (!ini.DeleteKey(ShortKind() ? QdvShortSection : QdvLongSection, KindList()[i].FName)) {
    TranslatedShowMessage(lblQdvSaveFailed->Caption() + QLatin1Char(' ') + ini.LastError());
    return;
  }
  // The list changes only after the file was changed, so memory and file agree.
  KindList().erase(KindList().begin() + i);
  ShowQdvLists();
  KindCombo()->SetItemIndex(KindList().empty() ? -1 : 0);
  if (ShortKind()) ComboBox1Change(); else ComboBox4Change();
}

// ---------------------------------------------------------------------------
// Groups

TQdv_Group* TForm1::ChosenGroup() {
  const int i = ComboBox3->ItemIndex();
  return i >= 0 && i < static_cast<int>(QdvGroups.size()) ? &QdvGroups[i] : nullptr;
}

// Adds an empty group in memory. An empty name is ignored without a message. Unlike the entry
// names, the duplicate check here is case-sensitive.
void TForm1::Button13Click() {
  const QString name = Edit6->Text();
  if (name.isEmpty()) return;
  if (!QdvNameAllowed(name)) {
    TranslatedShowMessage(lblQdvNameNotAllowed->Caption());
    return;
  }
  for (const auto& g : QdvGroups)
    if (g.FName == name) {
      TranslatedShowMessage(Form1Qdv18->Caption() + QLatin1Char(' ') + name + QLatin1Char(' ') + Form1Qdv19->Caption());
      return;
    }
  // The chosen group's name is taken before push_back and sorting move the groups, so the same
  // group can be selected again by name afterwards.
  const QString chosen = ChosenGroup() ? ChosenGroup()->FName : QString();
  TQdv_Group g;
  g.FName = name;
  QdvGroups.push_back(g);
  ShowQdvGroups();
  ComboBox3->SetItemIndex(chosen.isEmpty() ? -1 : ComboBox3->Items().IndexOf(chosen));
}

// Removes the group in memory only. The file changes with Save or Save As.
void TForm1::Button14Click() {
  const int i = ComboBox3->ItemIndex();
  if (!ChosenGroup()) return;
  QdvGroups.erase(QdvGroups.begin() + i);
  ShowQdvGroups();
  ComboBox3->SetItemIndex(-1);
}

// Shows the members of the chosen group, or nothing when no group is chosen.
void TForm1::ComboBox3Change() {
  ListBox4->Clear();
  if (const TQdv_Group* g = ChosenGroup())
    for (const QString& m : g->Members()) ListBox4->Items().Add(m);
}

// Checks each selected user in turn and shows one message per rejected user. For example, 3
// selected users with no group chosen give 3 messages. The pointer is fetched again on each pass.
void TForm1::Button5Click() {
  for (const QString& entry : ListBox1->SelectedStrings()) {
    TQdv_Group* g = ChosenGroup();
    if (ListBox4->Items().IndexOf(entry) >= 0) {
      TranslatedShowMessage(Form1Qdv20->Caption());
    } else if (!g) {
      TranslatedShowMessage(Form1Qdv21->Caption());
    } else if (!g->Add(entry)) {
      TranslatedShowMessage(lblQdvGroupFull->Caption());
    } else {
      ListBox4->Items().Add(entry);
    }
  }
}

// Removes the member from the shown list and, when a group is chosen, from that group.
void TForm1::Button6Click() {
  const int i = ListBox4->ItemIndex();
  if (i < 0) return;
  const QString entry = ListBox4->Items().Strings(i);
  ListBox4->Items().Delete(i);
  if (TQdv_Group* g = ChosenGroup()) g->Remove(entry);
}

// ---------------------------------------------------------------------------
// The database file

void TForm1::OPen1Click() {
  // Runs the entry steps first, so the users are loaded and groups read from the file can match
  // ListBox1 entries.
  QDVEnter();
  if (!ZoltSystem || !ZoltSystem->FUsersLoaded) return;
  const std::optional<QString> file = plat::ShowFileDialog(Open_QDV_Db);
  if (!file) return;
  QdvDbLoaded = true;
  QdvDbFileName = *file;
  // The opened file becomes the target of later key writes and of Save. Its groups replace the
  // ones in memory.
  LoadQdvDb(QdvDbFileName, true);
}

// Writes all short and long entries and all groups to Path. It reports either the error or where
// the data went.
void TForm1::WriteQdvDbTo(const QString& Path) {
  QString error;
  if (!WriteQdvDb(Path, QdvShort, QdvLong, QdvGroups, &error)) {
    TranslatedShowMessage(lblQdvSaveFailed->Caption() + QLatin1Char(' ') + error);
    return;
  }
  TranslatedShowMessage(Form1Qdv23->Caption() + QLatin1Char(' ') + Path);
}

void TForm1::Save1Click() {
  // Save overwrites the current file only after the user agrees.
  if (TranslatedMessageDlg(Form1Qdv22->Caption(), mtWarning, mbYes | mbNo) == mrYes) WriteQdvDbTo(QdvDbFileName);
}

void TForm1::SaveAs1Click() {
  // Save As leaves QdvDbFileName unchanged, so later key writes and Save still go to the earlier
  // file.
  if (const std::optional<QString> file = plat::ShowFileDialog(Save_QDV_DB)) WriteQdvDbTo(*file);
}

// ---------------------------------------------------------------------------
// Send Message

void TForm1::Button4Click() {
  // In group mode every member of the shown group is a recipient. In single mode only the selected
  // users are. An empty group returns without a message.
  const QStringList recipients = GroupRecipients ? ListBox4->Items().ToStringList() : ListBox1->SelectedStrings();
  if (!GroupRecipients && recipients.isEmpty()) {
    TranslatedShowMessage(Form1Qdv31->Caption());
    return;
  }
  if (recipients.isEmpty()) return;  // an empty group
  const auto code = AlarmOf(AlertCombo->Text());
  if (!code) {
    TranslatedShowMessage(lblQdvBadAlarmType->Caption());
    return;
  }
  // A page call exists only for short messages. Long messages are always queued.
  const bool pageCall = ShortKind() && CheckBox1->Checked();
  // The two short lines are joined with no separator, and the joined text is checked against
  // QdvMaxTextLength.
  const QString text = ShortKind() ? Edit1->Text() + Edit2->Text() : Memo3->Text();
  if (text.size() > QdvMaxTextLength) {
    TranslatedShowMessage(lblQdvTextTooLong->Caption());
    return;
  }
  const QString callback = pageCall && CheckBox2->Checked() ? Edit3->Text() : QString();
  // Both send buttons are disabled while the recipients are handled and enabled again at the end.
  Button4->setEnabled(false);
  Button10->setEnabled(false);
  for (const QString& entry : recipients) {
    const QString local = RecipientNumber(entry);
    const auto destination = QdvDestination(local);
    // A recipient without a valid destination gets its own message, and the loop goes on with the
    // next recipient.
    if (!destination) {
      TranslatedShowMessage(lblQdvBadLocalNo->Caption() + QLatin1Char(' ') + entry);
    } else if (QdvQueued(*destination)) {
      Memo1->Lines().Add(Fomr1Qdv1->Caption() + QLatin1Char(' ') + local + QLatin1Char(' ') + Form1Qdv2->Caption());
    } else if (pageCall) {
      StartQdvCall(*code, local, text, callback);
    } else {
      QueueQdvMessage(*code, local, text);
    }
  }
  // Queued messages are handed on to free slots after the whole loop. Page calls were started one
  // by one inside it.
  if (!pageCall) FillFreeQdvSlots();
  Button4->setEnabled(true);
  Button10->setEnabled(true);
}
