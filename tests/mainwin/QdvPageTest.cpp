// The QDV page as the program builds it, connected to the emulator: the page
// entry's question and user read, the page's messages and their triggers,
// Send Message, and the .qdv database through File > Open, Save and Save As.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <memory>

#include "frame/Message_Form.h"

#include <QFile>

#include "device/link/Comm_qdv.h"
#include "emulator/DeviceKinds.h"
#include "emulator/QdvHandsets.h"
#include "device/formats/QdvDatabase.h"
#include "platform/IniFile.h"
#include "tests/mainwin/MainWindowFixture.h"
#include "tests/platform/TestFiles.h"

using namespace mainwintest;

namespace {

// Each test starts with the window connected to an emulated Solo system whose cards 0 and 1 hold
// users, on the QDV page's usual choices. The emulator's request log and the dialog records are
// emptied last, so counts start from zero.
class QdvPageTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    // ResetQdv and clearing QdvDbLoaded make the next page entry read the message database again.
    // QdvGroups and Memo1 are emptied so nothing is carried over from an earlier test.
    ResetQdv();
    QdvDbLoaded = false;
    Form1->QdvGroups.clear();
    Form1->Memo1->Clear();
    // RadioButton1, RadioButton3 and CheckBox1 are the choices the tests assume unless they set
    // others. Cases that change a radio button set it back inside their own trigger.
    Form1->RadioButton1->SetChecked(true);
    Form1->RadioButton3->SetChecked(true);
    Form1->CheckBox1->SetChecked(true);
    zemu::ApplyKind(Model, zemu::DeviceKind::Solo);
    // Three users on card 0 and two on card 1 give the entries the first test expects: "User
    // 0,300" to "User 2,302", then "User 8,308" and "User 9,309".
    zemu::FillUsers(Model, 0, 3);
    zemu::FillUsers(Model, 1, 2);
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    ASSERT_TRUE(ZoltSystem);
    CheckTimer->SetEnabled(true);
    // These are cleared only after ConnectWindow, so the connect's own requests and dialogs are
    // not counted by any test.
    Model.ClearRequests();
    Dialogs().ClearRecords();
  }
  void TearDown() override {
    ResetQdv();
    // QDVExit leaves the page before the base fixture tears the window down.
    Form1->QDVExit();
    MainWindowFixture::TearDown();
  }

  // Enters the page as its show and focus events do.
  void Enter() {
    // OnShow comes first and OnEnter second. The tests queue the answer to the "load all User
    // Data" question before calling this.
    Form1->QDV->OnShow();
    Form1->QDV->OnEnter();
  }
  // Only message-kind records are kept, so file choosers and forms answered through Dialogs() do
  // not appear in the expected lists.
  QStringList Messages() {
    QStringList texts;
    for (const plat::DialogRecord& r : Dialogs().Records())
      if (r.kind == plat::DialogRecord::Kind::Message) texts << r.text;
    return texts;
  }
  // Counts the class 0x22, command 0x22 requests in the emulator's log. Each unread card gives
  // eight of them, one per line.
  int LineReads() const {
    int n = 0;
    for (const zemu::Unit& u : Model.Requests()) n += u.cls == 0x22 && u.cmd == 0x22;
    return n;
  }
  // Selects every ListBox1 item whose text matches exactly and leaves earlier selections in place,
  // so two calls pick two users for one send.
  void Select(const QString& entry) {
    for (int i = 0; i < Form1->ListBox1->Count(); ++i)
      if (Form1->ListBox1->Items().Strings(i) == entry) Form1->ListBox1->item(i)->setSelected(true);
  }
  // The change handler is run after the index is set, as a user's choice would run it. A name that
  // is not listed gives index -1.
  void ChooseGroup(const QString& name) {
    Form1->ComboBox3->SetItemIndex(Form1->ComboBox3->Items().IndexOf(name));
    Form1->ComboBox3Change();
  }
  QString Path(const char* name) const { return QDir(Folder()).filePath(QString::fromLatin1(name)); }
};

TEST_F(QdvPageTest, EntryAsksOnceAndReadsTheUsersOfCardsNotLoaded) {
  // Cards 0 and 1 are marked not loaded and cards 2 to 7 loaded, so only the two cards with users
  // are read: 2 cards × 8 lines = 16 line reads.
  for (int c = 0; c < 8; ++c)
    if (TIWUCard* card = ZoltSystem->Card(c)) card->FUsersLoaded = c > 1;
  // Yes is queued before Enter because the question is asked during the entry itself.
  Dialogs().AnswerResult(mrYes);
  Enter();
  EXPECT_EQ(Messages(), QStringList{"Would you like to load all User Data ?"});
  EXPECT_EQ(LineReads(), 16);
  EXPECT_EQ(Form1->ListBox1->Items().ToStringList(),
            (QStringList{"User 0,300", "User 1,301", "User 2,302", "User 8,308", "User 9,309"}));
  // Once both cards are read, the whole system counts as loaded.
  EXPECT_TRUE(ZoltSystem->FUsersLoaded);
  EXPECT_TRUE(Form1->OPen1->Visible());
  // The same activation asks nothing more; leaving hides the File items.
  Form1->QDV->OnEnter();
  EXPECT_EQ(Messages().size(), 1);
  Form1->QDVExit();
  EXPECT_FALSE(Form1->OPen1->Visible());
}

// The loading window's gauge counts the lines read of all the cards; the
// window takes no input but its texts keep their normal colours.
TEST_F(QdvPageTest, TheLoadingWindowsGaugeFollowsTheLinesRead) {
  ASSERT_TRUE(Message);
  // These are the same two unloaded cards, so the gauge's range is 16 lines.
  for (int c = 0; c < 8; ++c)
    if (TIWUCard* card = ZoltSystem->Card(c)) card->FUsersLoaded = c > 1;
  std::vector<int> seen;
  // The observer sees every unit exchanged with the emulator and records the gauge value at that
  // moment. It is cleared right after Enter so no later unit reaches it.
  Emu->SetUnitObserver([&](const zemu::Unit&) { seen.push_back(Message->Gauge1->Progress()); });
  Dialogs().AnswerResult(mrYes);
  Enter();
  Emu->SetUnitObserver({});
  EXPECT_EQ(Message->Gauge1->MaxValue(), 16);
  EXPECT_EQ(Message->Gauge1->Progress(), 16);
  // The progress may repeat between units but must never go back, and it must rise between the
  // first and the last unit seen.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  ASSERT_FALSE(seen.empty());
  EXPECT_LT(seen.front(), seen.back());
  const QPalette p = Message->palette();
  EXPECT_EQ(p.color(QPalette::Disabled, QPalette::WindowText), p.color(QPalette::Active, QPalette::WindowText));
}

TEST_F(QdvPageTest, AnsweringNoReadsNothing) {
  // Card 0 is unloaded so the question is asked. Answering No must skip every line read.
  if (TIWUCard* card = ZoltSystem->Card(0)) card->FUsersLoaded = false;
  Dialogs().AnswerResult(mrNo);
  Enter();
  EXPECT_EQ(LineReads(), 0);
}

TEST_F(QdvPageTest, SaveIsOfferedFromAnAddUntilTheEntryIsSaved) {
  Dialogs().AnswerResult(mrNo);
  Enter();
  EXPECT_FALSE(Form1->Button9->Visible());
  // Button7 adds the name typed in ComboBox2 as a new entry. From then until Button9 saves it,
  // Button9 stays visible.
  Form1->ComboBox2->SetText("Lunch");
  Form1->Button7->Click();
  EXPECT_TRUE(Form1->Button9->Visible());
  Form1->Edit1->SetText("Go eat");
  Form1->Button9->Click();
  EXPECT_FALSE(Form1->Button9->Visible());
  // Only six characters are compared because the stored value goes on after the text: a short
  // message is stored as its text, then "~" and its alarm type, as the file in the Open test
  // shows.
  EXPECT_EQ(TIniFile(QdvDbFileName).ReadString("SHORT MESSAGE", "Lunch", QString()).left(6), "Go eat");
}

TEST_F(QdvPageTest, MessagesOfThePage) {
  // Each case names itself for SCOPED_TRACE, runs its trigger, and must leave exactly one message
  // dialog with the expected text.
  struct Case {
    const char* name;
    std::function<void()> trigger;
    QString message;
  };
  // The cases run in this order on one page and share its state. "Lunch" from the duplicate-name
  // case is the entry the remove case asks about, and "Team" from the duplicate-group case is the
  // group that later cases choose, so reordering changes what each trigger finds.
  const Case cases[] = {
      {"Send with nobody chosen", [] { Form1->Button4Click(); }, "No Users selected"},
      {"Add without a name", [] { Form1->ComboBox2->SetText(""); Form1->Button7Click(); },
       "A name must not be empty nor hold \"=\", \"[\", a leading \";\" or a line break!"},
      {"Add a name with =", [] { Form1->ComboBox2->SetText("a=b"); Form1->Button7Click(); },
       "A name must not be empty nor hold \"=\", \"[\", a leading \";\" or a line break!"},
      {"Add a name twice",
       [] {
         // The second name differs only in letter case and is still refused as a duplicate.
         Form1->ComboBox2->SetText("Lunch");
         Form1->Button7Click();
         Form1->ComboBox2->SetText("LUNCH");
         Form1->Button7Click();
       },
       "Name allready in database !"},
      {"Save a line 1 of 11 characters",
       [] {
         Form1->ComboBox2->SetText("Long line");
         Form1->Button7Click();
         Form1->Edit1->SetText("ABCDEFGHIJK");
         Form1->Button9Click();
       },
       "Line 1 of a stored short message holds at most 10 characters!"},
      {"Add a group twice",
       [] {
         // The first Button13Click creates "Team" and shows nothing. Only the second click gives
         // the expected message.
         Form1->Edit6->SetText("Team");
         Form1->Button13Click();
         Form1->Button13Click();
       },
       "Group Team allready exists !"},
      {"Add User without a group",
       [this] {
         // With index -1 no group is chosen, although "Team" exists.
         Form1->ComboBox3->SetItemIndex(-1);
         Select("User 0,300");
         Form1->Button5Click();
       },
       "No group selected !"},
      {"Send a long text of 253 characters",
       [this] {
         // RadioButton2 sends the long message from Memo3, and 253 characters is one over the 252
         // allowed. The radio button is set back so later cases send short messages.
         Form1->RadioButton2->SetChecked(true);
         Form1->Memo3->SetText(QString(253, 'x'));
         Select("User 0,300");
         Form1->Button4Click();
         Form1->RadioButton1->SetChecked(true);
       },
       "The message is longer than 252 characters and was not sent!"},
      {"Add a group named [x",
       [] {
         // "[" is refused in group names as well, with the same message as for entry names.
         Form1->Edit6->SetText("[x");
         Form1->Button13Click();
       },
       "A name must not be empty nor hold \"=\", \"[\", a leading \";\" or a line break!"},
      {"Add User twice to a group",
       [this] {
         // The first Button5Click adds User 0 to Team and the second repeats it.
         ChooseGroup("Team");
         Select("User 0,300");
         Form1->Button5Click();
         Form1->Button5Click();
       },
       "User allready in group !"},
      {"Add a 129th member",
       [this] {
         // Team already holds User 0,300 from the case before. Adding ",91" up to ",9" followed by
         // QdvGroupMax-1 fills the group to QdvGroupMax members, so User 1 would go beyond the 128
         // the message names. A failing ASSERT here ends only the lambda.
         ChooseGroup("Team");
         TQdv_Group& team = Form1->QdvGroups[Form1->ComboBox3->ItemIndex()];
         for (int i = 1; i < QdvGroupMax; ++i) ASSERT_TRUE(team.Add(",9" + QString::number(i)));
         Select("User 1,301");
         Form1->Button5Click();
       },
       "A group holds at most 128 members!"},
      {"Send to a member whose number is not all digits",
       [] {
         // RadioButton4 sends to the members listed in ListBox4. "Desk,12a" has a local number
         // that is not all digits, and the message names the whole entry.
         Form1->RadioButton4->SetChecked(true);
         Form1->ListBox4->Clear();
         Form1->ListBox4->Items().Add("Desk,12a");
         Form1->Button4Click();
         Form1->RadioButton3->SetChecked(true);
       },
       "The local number is not a number, nothing was sent to: Desk,12a"},
      {"Send with no alarm type chosen",
       [this] {
         // Index -1 leaves no alarm type chosen. Index 1 is set back afterwards, which the other
         // tests mark as Beep=1.
         Form1->AlertCombo->SetItemIndex(-1);
         Select("User 0,300");
         Form1->Button4Click();
         Form1->AlertCombo->SetItemIndex(1);
       },
       "No alarm type from 0 to 127 is chosen!"},
      {"Remove an entry asks first",
       [this] {
         // No keeps "Lunch" in place, so only the question is recorded.
         Dialogs().AnswerResult(mrNo);
         Form1->ComboBox2->SetText("Lunch");
         Form1->Button8Click();
       },
       "Are you sure you want to delete \"Lunch\" ?"},
      {"File > Save asks first",
       [this] {
         // Save asks before it overwrites the current database. Answering No writes nothing.
         Dialogs().AnswerResult(mrNo);
         Form1->Save1Click();
       },
       "Would you like to overwrite existing file ?"},
      {"File > Save As into a folder that does not exist",
       [this] {
         // The path lies under a folder that does not exist, so the write fails and the message
         // carries the path and the system's reason.
         Dialogs().AnswerFile(Path("missing/x.qdv"));
         Form1->SaveAs1Click();
       },
       "The message database could not be saved: Cannot create " + Path("missing/x.qdv") +
           ": No such file or directory"},
      {"File > Open of a group with 129 members",
       [this] {
         // Members 500 to 500+QdvGroupMax make QdvGroupMax+1 numbers, each followed by a comma.
         // The reader keeps the first 128 and says so.
         QString members;
         for (int i = 0; i <= QdvGroupMax; ++i) members += QString::number(500 + i) + ',';
         WriteFile(Path("big.qdv"), "[USER GROUP]\nBig=" + members + "\n");
         Dialogs().AnswerFile(Path("big.qdv"));
         Form1->OPen1Click();
       },
       "Only the first 128 members of a group were read!"},
  };
  // The page is entered once for all cases. The selection is cleared before each trigger so no
  // user chosen by an earlier case is sent to.
  Enter();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Dialogs().ClearRecords();
    Form1->ListBox1->clearSelection();
    c.trigger();
    EXPECT_EQ(Messages(), QStringList{c.message}) << Messages().join('|').toStdString();
  }
  // Every case above is refused before sending, so the status list stays empty.
  EXPECT_TRUE(QdvStatusLines().empty()) << "nothing was sent";
}

TEST_F(QdvPageTest, SendToAnEmptyGroupDoesNothing) {
  Enter();
  Dialogs().ClearRecords();
  // Choosing RadioButton4 grows GroupBox9 to 375, and RadioButton3 shrinks it back to 223. An
  // empty ListBox4 sends nothing and shows nothing.
  Form1->RadioButton4->SetChecked(true);
  EXPECT_EQ(Form1->GroupBox9->height(), 375);
  Form1->ListBox4->Clear();
  Form1->Button4Click();
  EXPECT_TRUE(Messages().isEmpty());
  EXPECT_TRUE(Model.Requests().empty());
  Form1->RadioButton3->SetChecked(true);
  EXPECT_EQ(Form1->GroupBox9->height(), 223);
}

TEST_F(QdvPageTest, ShortMessagesTravelInTheirOwnSlotsAndAQueuedNumberIsRefused) {
  Enter();
  Form1->AlertCombo->SetItemIndex(1);  // Beep=1
  // With CheckBox1 unchecked and two users selected, User 0 is given slot 1 and User 1 slot 2.
  Form1->CheckBox1->SetChecked(false);
  Form1->Edit1->SetText("AB");
  Form1->Edit2->SetText("CD");
  Select("User 0,300");
  Select("User 1,301");
  Form1->Button4Click();
  EXPECT_EQ(QdvSlot(1)->FDestination, 300);
  EXPECT_EQ(QdvSlot(2)->FDestination, 301);
  // The test waits up to 20 s for 301's second part. Each handset gets "H:1" first, then "P00:"
  // followed by Edit1 and Edit2 joined.
  ASSERT_TRUE(plat::WaitUntil([&] { return Model.Qdv()->Of("301").received.size() == 2; }, 20000));
  EXPECT_EQ(Model.Qdv()->Of("300").received, (QStringList{"H:1", "P00:ABCD"}));
  // A second send while 300's message is still queued is refused for that number and adds no
  // status line, so the count stays at the two from the first send.
  Form1->Button4Click();
  EXPECT_EQ(Form1->Memo1->Lines().Strings(0), "PP No. 300 is allready occupied");
  EXPECT_EQ(QdvStatusLines().size(), 2u);
}

TEST_F(QdvPageTest, ALongMessageCarriesTheTextAsTyped) {
  Enter();
  Form1->AlertCombo->SetItemIndex(1);  // Beep=1
  Form1->RadioButton2->SetChecked(true);
  Form1->Memo3->SetText("Hello\r\nWorld");
  Select("User 0,300");
  Form1->Button4Click();
  ASSERT_TRUE(plat::WaitUntil([&] { return Model.Qdv()->Of("300").received.size() == 2; }, 20000));
  // The line break typed inside stays; no line end follows the last line.
  EXPECT_EQ(Model.Qdv()->Of("300").received, (QStringList{"H:1", "P00:Hello\r\nWorld"}));
  Form1->RadioButton1->SetChecked(true);
}

TEST_F(QdvPageTest, APageCallGoesOutAtOnce) {
  Enter();
  Form1->AlertCombo->SetItemIndex(1);
  Form1->Edit1->SetText("AB");
  Form1->Edit2->SetText("CD");
  // CheckBox2 with Edit3 "55" makes a page call. Its single request is already in the log when
  // Button4Click returns, and the call is listed as a PageCall line.
  Form1->CheckBox2->SetChecked(true);
  Form1->Edit3->SetText("55");
  Select("User 2,302");
  Form1->Button4Click();
  ASSERT_EQ(Model.Qdv()->Requests().size(), 1u);
  EXPECT_EQ(zemu::Hex(Model.Qdv()->Requests()[0]), "01 33 30 32 00 41 42 43 44 00 35 35 00");
  ASSERT_EQ(QdvStatusLines().size(), 1u);
  EXPECT_EQ(QdvStatusLines()[0].Kind, TQdvLineKind::PageCall);
}

TEST_F(QdvPageTest, OpenThenSaveKeepsEveryEntryGroupAndOtherSection) {
  // The file mixes a section the page does not use, a short entry whose text holds "~", long
  // entries out of order and a group with one known and two unknown numbers. One open and one save
  // therefore cover each of these.
  const QString db = Path("mine.qdv");
  const QString original = QStringLiteral(
      "[Other]\nKeep=me\n"
      "[SHORT MESSAGE]\nHi=AB        CD~1\nTilde=a~b~2\n"
      "[LONG MESSAGE]\nZulu=last one~0\nalpha=first one~3\n"
      "[USER GROUP]\nTeam=300,999,123456789012,\nEmpty=\n");
  WriteFile(db, original);
  Enter();
  Dialogs().AnswerFile(db);
  Form1->OPen1Click();
  EXPECT_EQ(QdvDbFileName, db);
  // Names are listed sorted without regard to case: "alpha" comes before "Zulu", although the file
  // has Zulu first.
  EXPECT_EQ(Form1->ComboBox1->Items().ToStringList(), (QStringList{"Hi", "Tilde"}));
  EXPECT_EQ(Form1->ComboBox4->Items().ToStringList(), (QStringList{"alpha", "Zulu"}));
  EXPECT_EQ(Form1->Edit1->Text(), "AB        ");
  EXPECT_EQ(Form1->Edit2->Text(), "CD");
  ASSERT_EQ(Form1->QdvGroups.size(), 2u);
  // Both groups are kept, with Team second. A known number shows as its user's entry, and an
  // unknown one shows with an empty name before the comma.
  const TQdv_Group& team = Form1->QdvGroups[1];
  EXPECT_EQ(team.Members(), (QStringList{"User 0,300", ",999", ",123456789012"}));

  // Yes answers the overwrite question.
  Dialogs().AnswerResult(mrYes);
  Form1->Save1Click();
  const TQdvDbContent back = ReadQdvDb(db);
  ASSERT_EQ(back.Short.size(), 2u);
  // "a~b~2" is split at its last "~", giving text "a~b" and alarm type 2, and it is written back
  // so that it reads the same.
  EXPECT_EQ(back.Short[1].FText, "a~b");
  EXPECT_EQ(back.Short[1].FAlarmType, 2);
  EXPECT_EQ(back.Short[0].FText, "AB        CD");
  ASSERT_EQ(back.Long.size(), 2u);
  EXPECT_EQ(back.Long[0].FName, "alpha");
  ASSERT_EQ(back.Groups.size(), 2u);
  // Members are written back as bare numbers; the names shown on the page are not stored.
  EXPECT_EQ(back.Groups[1].second, (QStringList{"300", "999", "123456789012"}));
  // The section the page does not use survives the save.
  EXPECT_EQ(TIniFile(db).ReadString("Other", "Keep", ""), "me");
  EXPECT_EQ(Messages().last(), "The changes has been saved to " + db);

  // Save As writes a copy; the next Save still goes to the file opened.
  const QString copy = Path("copy.qdv");
  // Save As writes the copy but leaves QdvDbFileName on the opened file. After "New" is added,
  // Save writes to mine.qdv (3 entries) and copy.qdv keeps 2.
  Dialogs().AnswerFile(copy);
  Form1->SaveAs1Click();
  EXPECT_EQ(ReadQdvDb(copy).Short.size(), 2u);
  Form1->ComboBox2->SetText("New");
  Form1->Button7Click();
  Dialogs().AnswerResult(mrYes);
  Form1->Save1Click();
  EXPECT_EQ(ReadQdvDb(db).Short.size(), 3u);
  EXPECT_EQ(ReadQdvDb(copy).Short.size(), 2u);
}

// The message database of the page entry and of File > Open: one that is
// there and cannot be read says so and why; one that is absent is empty.
TEST_F(QdvPageTest, ADatabaseThatCannotBeReadSaysWhyAndAnAbsentOneIsEmpty) {
  // The page entry reads SYSTEM\standard.qdv from the program folder. Removing it first shows that
  // an absent database gives no read-failed message.
  const QString standard = plat::ProgramFile(QStringLiteral("SYSTEM\\standard.qdv"));
  QFile::remove(standard);
  Enter();
  EXPECT_TRUE(Messages().filter(Form1->lblQdvReadFailed->Caption()).isEmpty());
  Form1->QDVExit();

  // UnreadableFiles yields ways to make standard.qdv unreadable, and a case whose make() returns
  // false is skipped. Each case clears QdvDbLoaded so the entry reads again, and expects one
  // message naming the file and containing c.telling.
  for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(standard, "[SHORT MESSAGE]\r\nHi=x~1\r\n")) {
    SCOPED_TRACE(c.name);
    if (!c.make()) continue;
    QdvDbLoaded = false;
    Dialogs().ClearRecords();
    Enter();
    const QStringList texts = Messages().filter(Form1->lblQdvReadFailed->Caption());
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].contains("standard.qdv")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(c.telling, Qt::CaseInsensitive)) << texts[0].toStdString();
    Form1->QDVExit();
  }
  // Clear undoes the last case so the entry reads normally before File > Open is tried.
  testfiles::Clear(standard);
  QdvDbLoaded = false;
  Enter();

  const QString large = Path("large.qdv");
  {
    QFile f(large);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[SHORT MESSAGE]\r\nHi=x~1\r\n");
    // 17 MiB of blanks after a valid entry put the file above the 16 MB named in the message. The
    // file is refused whole, so not even "Hi" reaches ComboBox1.
    f.write(QByteArray(17 * 1024 * 1024, ' '));
  }
  Dialogs().ClearRecords();
  Dialogs().AnswerFile(large);
  Form1->OPen1Click();
  const QStringList texts = Messages();
  ASSERT_EQ(texts.size(), 1);
  EXPECT_TRUE(texts[0].startsWith(Form1->lblQdvReadFailed->Caption() + " ")) << texts[0].toStdString();
  EXPECT_TRUE(texts[0].contains("16 MB")) << texts[0].toStdString();
  EXPECT_EQ(Form1->ComboBox1->Items().Count(), 0);
}

// Remove of an entry from a database that cannot be read or written says why
// and keeps the entry in the list, as it is in the file.
TEST_F(QdvPageTest, RemoveFromADatabaseThatCannotBeReadOrWrittenSaysWhyAndKeepsTheEntry) {
  const QString standard = plat::ProgramFile(QStringLiteral("SYSTEM\\standard.qdv"));
  // Two entries are used so that a failed removal of "Lunch" can be seen to leave both in the
  // list.
  const QByteArray content = "[SHORT MESSAGE]\r\nLunch=x~1\r\nTea=y~2\r\n";
  std::unique_ptr<testfiles::FileSizeLimit> limit;
  std::vector<testfiles::TUnreadableFile> cases = testfiles::UnreadableFiles(standard, content);
  // This extra case's make() installs a FileSizeLimit of 8 that lasts while limit holds it, and
  // the test expects the database write to fail with "Cannot write". The limit is reset right
  // after the click so nothing else in the test is limited.
  cases.push_back({"cannot be written",
                   [&] {
                     limit = std::make_unique<testfiles::FileSizeLimit>(8);
                     return true;
                   },
                   "Cannot write"});
  for (const testfiles::TUnreadableFile& c : cases) {
    SCOPED_TRACE(c.name);
    // The file is restored and read fresh for every case before make() spoils it, and the list is
    // checked against the good file first.
    testfiles::Clear(standard);
    testfiles::WriteRaw(standard, content);
    QdvDbLoaded = false;
    Form1->RadioButton1->SetChecked(true);
    Enter();
    ASSERT_EQ(Form1->ComboBox1->Items().ToStringList(), (QStringList{"Lunch", "Tea"}));
    if (!c.make()) continue;
    // The raw bytes are kept when the path is still a file, so the test can show the failed remove
    // wrote nothing into it.
    const QByteArray before = QFileInfo(standard).isFile() ? testfiles::ReadRaw(standard) : QByteArray();
    Dialogs().ClearRecords();
    Dialogs().AnswerResult(mrYes);
    Form1->ComboBox2->SetText("Lunch");
    Form1->Button8Click();
    limit.reset();
    const QStringList texts = Messages();
    ASSERT_EQ(texts.size(), 2) << texts.join('|').toStdString();  // the question, then why
    EXPECT_TRUE(texts[1].startsWith(Form1->lblQdvSaveFailed->Caption() + " ")) << texts[1].toStdString();
    EXPECT_TRUE(texts[1].contains(c.telling, Qt::CaseInsensitive)) << texts[1].toStdString();
    EXPECT_EQ(Form1->ComboBox1->Items().ToStringList(), (QStringList{"Lunch", "Tea"}));
    if (QFileInfo(standard).isFile()) {
      EXPECT_TRUE(testfiles::ReadRaw(standard) == before);
    }
    Form1->QDVExit();
  }
  testfiles::Clear(standard);
}

}  // namespace
