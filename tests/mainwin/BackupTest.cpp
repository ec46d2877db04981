// The user backup files against the controller emulator: the classic backup
// and restore on the solo, master/slave and smaller systems, refused files,
// a line that never answers, and the ISDN/VoIP grid's Save and Open.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <string>
#include <vector>
#include <algorithm>
#include <optional>

#include "device/model/ZOLT_Classes.h"
#include "emulator/DeviceKinds.h"
#include "platform/IniFile.h"
#include "tests/mainwin/MainWindowFixture.h"
#include "tests/platform/TestFiles.h"

using namespace mainwintest;

namespace {

// Fixture helpers that shape the emulator's model for one system kind, connect the main window to
// it, and read back what a backup press left behind: the file's bytes and the message boxes in the
// order they were shown.
class BackupTest : public MainWindowFixture {
 protected:
  // Small counts 1 card, MasterSlave 16, and every other kind 8; the card loops and expected
  // counts below rest on this, e.g. Solo's 8 cards of 8 lines give 64 user keys.
  static int CardsOf(zemu::DeviceKind kind) {
    return kind == zemu::DeviceKind::Small ? 1 : kind == zemu::DeviceKind::MasterSlave ? 16 : 8;
  }
  // Every card of the system is fitted but AbsentCard.
  void Connect(zemu::DeviceKind kind, int AbsentCard = -1) {
    zemu::ApplyKind(Model, kind);
    // Each card of the system is filled first; the later calls then give card 0, and card 9 on a
    // master/slave system, their users.
    for (int card = 0; card < CardsOf(kind); ++card) zemu::FillUsers(Model, card, 0);
    // The card keeps its model data but is marked absent only after filling, so the controller
    // reports it missing.
    if (AbsentCard >= 0) Model.cards[AbsentCard].present = false;
    zemu::FillUsers(Model, 0, 3);
    if (kind == zemu::DeviceKind::MasterSlave) zemu::FillUsers(Model, 9, 2);
    Form1->ISDNUserGrid->SetTag(0);
    ConnectWindow();
    // A fatal assertion inside this void helper only returns from Connect; the calling test still
    // runs on.
    ASSERT_FALSE(plat::Terminated());
    // Connecting sends requests and may show dialogs; clearing both lets each test see only what
    // its own presses cause.
    Model.ClearRequests();
    Dialogs().ClearRecords();
  }
  QString File(const char* name) const { return Folder() + QLatin1Char('/') + QLatin1String(name); }
  // The box after a restore: the notice, then the question it asks.
  static QString RestartQuestion() {
    // The two captions are joined with a carriage return, the text the restart box is expected to
    // show.
    return Form1->Form1Qdv29->Caption() + QLatin1Char('\r') + Form1->lblRestartNowQuestion->Caption();
  }
  QByteArray Bytes(const QString& path) const {
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // Only Message records are kept, in the order shown; file dialogs and answered questions are
  // left out.
  QStringList Messages() {
    QStringList texts;
    for (const plat::DialogRecord& r : Dialogs().Records())
      if (r.kind == plat::DialogRecord::Kind::Message) texts << r.text;
    return texts;
  }
};

TEST_F(BackupTest, ClassicSaveWritesEveryCardAndLineOfTheSystem) {
  struct Case {
    zemu::DeviceKind kind;
    int cards, users;
  };
  const Case cases[] = {{zemu::DeviceKind::Solo, 8, 64},
                        {zemu::DeviceKind::MasterSlave, 16, 128},
                        {zemu::DeviceKind::Small, 1, 8}};
  for (const Case& c : cases) {
    Connect(c.kind);
    const QString path = File("classic.dat");
    // An earlier, larger file: its keys do not survive; other sections stay.
    WriteFile(path, "[Other]\nA=1\n[IWU]\n15=1,\n[Users]\n15 7=x;\n");
    Dialogs().AnswerFile(path);
    Form1->Save2->Click();
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadSection("IWU").size(), c.cards);
    EXPECT_EQ(ini.ReadSection("Users").size(), c.users);
    EXPECT_EQ(ini.ReadString("Other", "A", ""), "1");
    EXPECT_EQ(ini.ReadString("Users", "0 1", ""), "0;49;User 1;301;Stby1;Pres1;1000000000001;12;");
    EXPECT_EQ(ini.ReadString("Users", "0 5", ""), "0;53;;;;;;;");
    // The file is written with CRLF line ends.
    EXPECT_TRUE(Bytes(path).contains("\r\n"));
    // Save, unlike Save As, ends with this notice.
    EXPECT_EQ(Messages(), QStringList{"Backup finished !"});
  }
}

// Two empty lines match, an empty and a filled one do not; filled lines match only when all six
// fields agree.
bool SameUser(const std::optional<zemu::DeviceModel::User>& a, const std::optional<zemu::DeviceModel::User>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->name == b->name && a->localNo == b->localNo && a->standbyText == b->standbyText &&
                a->presentationText == b->presentationText && a->serialNo == b->serialNo && a->acNo == b->acNo);
}

TEST_F(BackupTest, ClassicRestoreLeavesExactlyTheSavedUsersAndSettings) {
  struct Case {
    zemu::DeviceKind kind;
    int settingsCard;      // the card whose settings are changed
    const char* cardCode;  // how its settings request names it
  };
  const Case cases[] = {{zemu::DeviceKind::Solo, 1, "31"},
                        {zemu::DeviceKind::MasterSlave, 9, "89"},
                        {zemu::DeviceKind::Small, 0, "b0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(zemu::DeviceKindName(c.kind));
    Connect(c.kind);
    const int cards = CardsOf(c.kind);
    const TIwuValues values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The settings go both into the emulator's model and into the program's card object, so the
    // file holds them and a restore must send them back; values 1 to 10 appear as 01 to 0a in the
    // request checked at the end.
    for (int i = 0; i < 10; ++i) Model.cards[c.settingsCard].values[i] = static_cast<std::uint8_t>(values[i]);
    ZoltSystem->Card(c.settingsCard)->SetValues(values);
    // A copy of every card's users and settings, taken before they are scrambled below.
    const auto saved = Model.cards;
    const QString path = File("saved.dat");
    Dialogs().AnswerFile(path);
    Form1->SaveAs2->Click();
    EXPECT_TRUE(Messages().isEmpty());  // Save As: no message

    // Other users now, in other places, and other settings.
    for (int card = 0; card < cards; ++card) {
      Model.cards[card].users = {};
      Model.cards[card].users[7] = zemu::DeviceModel::User{"Other", QByteArray::number(900 + card), "", "", "999", ""};
      Model.cards[card].values.fill(0xFF);
    }
    Model.cards[0].users[0] = zemu::DeviceModel::User{"Other", "800", "", "", "998", ""};
    Model.ClearRequests();
    Dialogs().ClearRecords();
    Dialogs().AnswerFile(path);
    // Queued answers are taken in the order the program asks.
    Dialogs().AnswerResult(mrYes);  // delete every user?
    // Restart? (the smaller model only tells to restart)
    Dialogs().AnswerResult(c.kind == zemu::DeviceKind::Small ? mrOk : mrNo);
    Form1->Open2->Click();
    const QString restart =
        c.kind == zemu::DeviceKind::Small ? Form1->lblRestartBrimette->Caption() : RestartQuestion();
    EXPECT_EQ(Messages(), (QStringList{Form1->lblRestoreQuestion->Caption(), restart}));
    for (int card = 0; card < cards; ++card) {
      for (int line = 0; line < 8; ++line)
        EXPECT_TRUE(SameUser(Model.cards[card].users[line], saved[card].users[line])) << card << ' ' << line;
      EXPECT_EQ(Model.cards[card].values, saved[card].values) << card;
    }

    // The wire order: the settings of every card, then the deletes, then the
    // writes; the changed card's settings go to its own card.
    const QStringList codes = RequestCodes();
    const auto count = [&](const char* prefix) {
      return static_cast<int>(std::count_if(codes.begin(), codes.end(),
                                            [&](const QString& code) { return code.startsWith(QLatin1String(prefix)); }));
    };
    // Each card gets one settings request, and each of its 8 lines one delete and one write.
    EXPECT_EQ(count("23 22"), cards);
    EXPECT_EQ(count("22 28"), cards * 8);
    EXPECT_EQ(count("22 20"), cards * 8);
    // (A delete of a line that held a user reads the line back.)
    QStringList steps;
    // Reads are left out, since how many there are depends on which lines held a user.
    for (const QString& code : codes)
      if (!code.startsWith(QLatin1String("22 22"))) steps << code;
    // Per card: 1 settings request, 8 deletes and 8 writes, 17 in all; Solo's 8 cards give 136.
    ASSERT_EQ(steps.size(), cards * 17);
    for (int i = 0; i < cards * 17; ++i) {
      // For Solo, steps 0 to 7 are settings, 8 to 71 deletes and 72 to 135 writes.
      const char* step = i < cards ? "23 22" : i < cards * 9 ? "22 28" : "22 20";
      EXPECT_TRUE(steps[i].startsWith(QLatin1String(step))) << i << ": " << steps[i].toStdString();
    }
    // The changed card's settings request carries its own card code, then ff03 and the values 1 to
    // 10 in hex; on failure, the first cards' codes are printed.
    EXPECT_TRUE(codes.contains(QStringLiteral("23 22 %1ff030102030405060708090a").arg(c.cardCode)))
        << codes.mid(0, cards).join(QLatin1Char('|')).toStdString();
  }
}

TEST_F(BackupTest, RestoreAddressesTheCardsTheKeysName) {
  Connect(zemu::DeviceKind::Solo);
  const QString path = File("order.dat");
  // The keys come in the order 2, 0, 1, 9, and card 2's last value is 2.
  WriteFile(path, "[IWU]\n2=1,1,1,1,1,1,1,1,1,2,\n0=1,1,1,1,1,1,1,1,1,0,\n1=1,1,1,1,1,1,1,1,1,1,\n9=1,\n");
  Dialogs().AnswerFile(path);
  Dialogs().AnswerResult(mrYes);
  Dialogs().AnswerResult(mrNo);
  Form1->Open2->Click();
  QStringList settings;
  for (const QString& c : RequestCodes())
    if (c.startsWith("23 22")) settings << c.mid(6, 2);
  // Settings go out in the file's key order, not in card order.
  EXPECT_EQ(settings, (QStringList{"32", "30", "31"}));  // card 9 is not on this system
  EXPECT_EQ(Model.cards[2].values[9], 2);
}

TEST_F(BackupTest, RestoreLeavesOutACardTheControllerReportsAbsent) {
  Connect(zemu::DeviceKind::Solo, 3);
  const QString path = File("absent.dat");
  WriteFile(path,
            "[IWU]\n0=1,1,1,1,1,1,1,1,1,0,\n3=2,2,2,2,2,2,2,2,2,2,\n"
            "[Users]\n0 0=0;0;A;501;;;1000000000501;;\n3 0=3;0;B;502;;;1000000000502;;\n"
            "12 0=12;0;;;;;;;\n9 0=9;0;;;;;;;\n9 1=9;1;C;503;;;1000000000503;;\n");
  Dialogs().AnswerFile(path);
  Dialogs().AnswerResult(mrYes);  // delete every user?
  Dialogs().AnswerResult(mrOk);   // the card left out
  Dialogs().AnswerResult(mrNo);   // restart?
  Form1->Open2->Click();
  // Told once which cards' users were left out (not those without users in
  // the file), no failures, and asked whether to restart.
  EXPECT_EQ(Messages(), (QStringList{Form1->lblRestoreQuestion->Caption(),
                                     Form1->lblRestoreCardsSkipped->Caption() + " 3, 9", RestartQuestion()}));
  EXPECT_TRUE(RestartQuestion().endsWith(QLatin1Char('?')));
  for (const QString& code : RequestCodes()) {
    // No settings, delete or write request may carry card 3's code, 33.
    const bool card3 = (code.startsWith("23 22") || code.startsWith("22 28") || code.startsWith("22 20")) &&
                       code.mid(6, 2) == "33";
    EXPECT_FALSE(card3) << code.toStdString();
  }
  // The present card 0 still gets its user and settings.
  ASSERT_TRUE(Model.cards[0].users[0].has_value());
  EXPECT_EQ(Model.cards[0].users[0]->localNo, "501");
  EXPECT_EQ(Model.cards[0].values[0], 1);
}

TEST_F(BackupTest, AWrongFileIsRefusedWithNothingOnTheWire) {
  Connect(zemu::DeviceKind::Solo);
  // A file with neither backup section, an empty file, and a Users key whose card part is not a
  // plain number.
  const QString phoneBook = File("Ph_book.Dat"), empty = File("empty.dat"), badKey = File("bad.dat");
  WriteFile(phoneBook, "[Phonebook]\nSite1=0123\n");
  WriteFile(empty, "");
  WriteFile(badKey, "[Users]\n0x1 2=a;\n");
  for (const QString& path : {phoneBook, empty, badKey}) {
    Model.ClearRequests();
    Dialogs().ClearRecords();
    Dialogs().AnswerFile(path);
    Form1->Open2->Click();
    EXPECT_TRUE(Model.Requests().empty()) << path.toStdString();
    // Each is refused with one message naming the path, before any question is asked.
    EXPECT_EQ(Messages(), QStringList{Form1->lblBackupNotAFile->Caption() + " " + path});
  }
  // Asked first: No sends nothing.
  const QString good = File("good.dat");
  WriteFile(good, "[Users]\n0 0=0;0;A;1;;;1;;\n");
  Model.ClearRequests();
  Dialogs().AnswerFile(good);
  // The restore question is answered No.
  Dialogs().AnswerResult(mrNo);
  Form1->Open2->Click();
  EXPECT_TRUE(Model.Requests().empty());
}

TEST_F(BackupTest, ALineThatNeverAnswersStopsTheBackupAndLeavesTheOldFile) {
  Connect(zemu::DeviceKind::Solo);
  const QString path = File("old.dat");
  WriteFile(path, "[IWU]\n0=1,\n");
  const QByteArray old = Bytes(path);
  // The emulator gives no answer to requests with this code, the line read that a save starts
  // with.
  Model.Silence(0x22, 0x22);
  Dialogs().AnswerFile(path);
  Form1->Save2->Click();
  // The save stops, and the old file is left byte for byte as it was.
  EXPECT_EQ(Bytes(path), old);
  EXPECT_EQ(RequestCodes().size(), 3);  // three tries of card 0 line 0
  EXPECT_EQ(Messages(), QStringList{Form1->lblBackupIncomplete->Caption() + " 0, 0"});
  // The window is enabled again after the failed save.
  EXPECT_TRUE(Form1->isEnabled());
}

TEST_F(BackupTest, IsdnVoipSaveAndOpenRoundTripByteForByte) {
  zemu::ApplyKind(Model, zemu::DeviceKind::IsdnVoip);
  Model.nicMasterPart.allowedUsers = 3;
  Form1->ISDNUserGrid->SetTag(0);
  ConnectWindow();
  Form1->SetNicRow(1, {"12345 0123456", "99", "201", "Stby", "4", "Solo/Master", "PN1", "P1"});
  Form1->SetNicRow(3, {"22222 0000001", "", "202", "", "", "Slave", "", ""});
  Dialogs().ClearRecords();
  Form1->Save2->Click();
  // The ISDN/VoIP save asks for no file; it writes this fixed file beside the program.
  const QString path = plat::AppPath() + "User_Backup.dat";
  const QByteArray bytes = Bytes(path);
  // Row 0 holds the column titles; only the filled rows 1 and 3 follow, each field ending in 0xA7
  // and each line in CRLF. The literals are split after each \xA7 so that the hex escape cannot
  // take in the digits that follow.
  EXPECT_EQ(bytes, QByteArray("[User Backup]\r\n"
                              "0=Serial No.\xA7" "AC No.\xA7Local No.\xA7Standby text\xA7PPID\xA7ZOLT\xA7Part number\xA7PCS\xA7\r\n"
                              "1=12345 0123456\xA7" "99\xA7" "201\xA7Stby\xA7" "4\xA7Solo/Master\xA7PN1\xA7P1\xA7\r\n"
                              "3=22222 0000001\xA7\xA7" "202\xA7\xA7\xA7Slave\xA7\xA7\xA7\r\n"));
  EXPECT_EQ(Messages(), QStringList{"Backup finished !"});
  // The rows are emptied and Create All Users is disabled, so that only Open can bring both back.
  Form1->ClearNicRows(3);
  Form1->btnCreateAllUsers->SetEnabled(false);
  Dialogs().AnswerFile(path);
  Form1->Open2->Click();
  EXPECT_EQ(Form1->ISDNUserGrid->Cells(3, 1), "201");
  EXPECT_EQ(Form1->ISDNUserGrid->Cells(6, 3), "Slave");
  EXPECT_TRUE(Form1->btnCreateAllUsers->Enabled());
  // A second save of the reopened grid gives the same bytes, so the round trip loses nothing.
  Form1->Save2->Click();
  EXPECT_EQ(Bytes(path), bytes);
}

// A file that is there but cannot be read whole, or holds no text, is never
// written over: Save says why and the file stays as it was, whatever holds
// beside the backup's own sections.
TEST_F(BackupTest, SaveOverAFileItCannotReadIsRefusedAndLeavesTheFile) {
  const QByteArray mine = "[Mine]\r\nA=1\r\n";
  // The checks run once for the classic backup on the smaller system and once for the ISDN/VoIP
  // grid.
  for (const bool nic : {false, true}) {
    if (nic) {
      zemu::ApplyKind(Model, zemu::DeviceKind::IsdnVoip);
      Model.nicMasterPart.allowedUsers = 2;
      Form1->ISDNUserGrid->SetTag(0);
      ConnectWindow();
    } else {
      Connect(zemu::DeviceKind::Small);
    }
    const QString path = File(nic ? "nic.dat" : "classic.dat");
    std::vector<testfiles::TUnreadableFile> cases = testfiles::UnreadableFiles(path, mine);
    cases.push_back({"no text",
                     [&] {
                       testfiles::Clear(path);
                       // The length is given because the embedded NUL would otherwise end the
                       // literal; the bytes after the text make the file hold no text.
                       testfiles::WriteRaw(path, mine + QByteArray("\0\x01\x02", 3));
                       return true;
                     },
                     "holds no text"});
    for (const testfiles::TUnreadableFile& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (nic ? " (ISDN/VoIP)" : " (classic)"));
      // A case whose make returns false is skipped.
      if (!c.make()) continue;
      // Whether the path is a regular file decides whether its contents are compared afterwards.
      const bool file = QFileInfo(path).isFile();
      const QByteArray before = file ? Bytes(path) : QByteArray();
      Dialogs().ClearRecords();
      Dialogs().AnswerFile(path);
      Form1->SaveAs2->Click();
      const QStringList texts = Messages();
      ASSERT_EQ(texts.size(), 1);
      EXPECT_TRUE(texts[0].startsWith(Form1->lblSaveFailed->Caption())) << texts[0].toStdString();
      // The message starts with the save-failed caption and carries the case's own reason.
      EXPECT_TRUE(texts[0].contains(c.telling, Qt::CaseInsensitive)) << texts[0].toStdString();
      EXPECT_EQ(QFileInfo(path).isFile(), file);
      if (file) {
        EXPECT_TRUE(Bytes(path) == before);
      }
      // No file matching *.~zolt* is left in the folder, hidden ones included.
      EXPECT_TRUE(QDir(Folder()).entryList({"*.~zolt*"}, QDir::Files | QDir::Hidden).isEmpty());
    }
    testfiles::Clear(path);
  }
}

// Comments, lines before the first section and other sections' lines stay
// byte for byte; the backup's own section is written anew.
TEST_F(BackupTest, SaveKeepsEveryLineItDoesNotOwnByteForByte) {
  Connect(zemu::DeviceKind::Small);
  const QString path = File("mixed.dat");
  // The head mixes a comment, a quoted value, duplicate keys, a line without '=' and a CRLF among
  // LF line ends, all of which must come back unchanged.
  const QByteArray head = "; made by hand\n[Notes]\nquoted=\"a b\"\ndup=1\ndup=2\nno equals here\r\n";
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The old Users section and a "[ iwu ]" header with spaces and lower case, followed by a Tail
    // of bytes that are not UTF-8 and that lacks a final newline.
    f.write(head + "[Users]\n9 9=old;\n[ iwu ]\n0=9,\n[Tail]\nT=\xe9\x81");
  }
  Dialogs().AnswerFile(path);
  Form1->Save2->Click();
  const QByteArray after = Bytes(path);
  EXPECT_TRUE(after.startsWith(head)) << after.left(200).toStdString();
  // "[ iwu ]" is taken as the IWU section and removed; the kept Tail gets a CRLF, and the new IWU
  // section follows it.
  EXPECT_TRUE(after.contains("[Tail]\nT=\xe9\x81\r\n[IWU]\r\n0="));
  EXPECT_FALSE(after.contains("9 9=old;"));
  EXPECT_FALSE(after.contains("0=9,"));
  // The smaller system's one card of 8 lines gives 8 user keys.
  EXPECT_EQ(TIniFile(path).ReadSection("Users").size(), 8);
}

// File > Open of a file that is there and cannot be read says so and why.
TEST_F(BackupTest, OpenOfAFileItCannotReadSaysWhy) {
  Connect(zemu::DeviceKind::Solo);
  const QString path = File("backup.dat");
  for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(path, "[Users]\n0 0=0;0;A;1;;;1;;\n")) {
    SCOPED_TRACE(c.name);
    if (!c.make()) continue;
    Model.ClearRequests();
    Dialogs().ClearRecords();
    Dialogs().AnswerFile(path);
    Form1->Open2->Click();
    // A file that cannot be read sends nothing to the controller.
    EXPECT_TRUE(Model.Requests().empty());
    const QStringList texts = Messages();
    ASSERT_EQ(texts.size(), 1);
    // One message: the read-failed caption and a space, then the file's name and the reason for
    // this case.
    EXPECT_TRUE(texts[0].startsWith(Form1->lblBackupReadFailed->Caption() + " ")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QFileInfo(path).fileName())) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(c.telling, Qt::CaseInsensitive)) << texts[0].toStdString();
  }
  testfiles::Clear(path);
}

}  // namespace
