// The IWU codes database window against the controller emulator: its file
// read and written back, Add, Save and Remove through the temporary file, the
// refusals, and OK for one card, for all cards and on the smaller model.
// With ZOLT_SCREENSHOT_DIR set, the window is also saved there as a picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <vector>

#include "device/link/Comm_unit.h"
#include "service/Iwu_Option.h"
#include "tests/platform/TestFiles.h"
#include "tests/service/LogPagesFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TextFit.h"

namespace {

// Value lists of at least ten entries with distinct codes (the ringing
// frequencies' third entry needs card edition 3; the suppression codes
// begin with 0x10, which the frame doubles).
QString ValueLists() {
  QString text;
  // Writes a section header, then count entries named by prefix and index, with code+index as two
  // lower-case hex digits. For example, list("Pulse", "P", 0x20, 10) gives P 0=20 up to P 9=29.
  const auto list = [&](const char* section, const char* prefix, int code, int count) {
    text += QStringLiteral("[%1]\n").arg(QLatin1String(section));
    for (int i = 0; i < count; ++i)
      text += QStringLiteral("%1 %2=%3\n").arg(QLatin1String(prefix)).arg(i).arg(code + i, 2, 16, QLatin1Char('0'));
  };
  list("Pulse", "P", 0x20, 10);
  // Eleven entries, so Loop Break has an index 10 that the window must refuse to store.
  list("Loopbreak", "L", 0x30, 11);
  list("Earthpulse", "E", 0x40, 10);
  // Written by hand. Entry 2 carries a third field limiting it to edition 3, entry 3 has the same
  // code with no limit, and entry 6's code is not a hex byte. The OK tests choose these entries by
  // index.
  text += QStringLiteral("[RingingFreq]\nR 0=50\nR 1=51\n600 Hz=0A=3\n600 Hz any=0A\nR 4=54\nR 5=55\nNo hex=G1=3\n");
  list("DialtoneFilter", "D", 0x60, 10);
  list("Pausetime", "T", 0x70, 10);
  list("Suppression", "S", 0x10, 10);
  return text;
}

class IwuCodesTest : public logpagestest::LogPagesFixture {
 protected:
  // Each test starts with these value lists, a database of two sets and the loaded flag cleared,
  // so the window reads the file when it opens.
  void SetUp() override {
    LogPagesFixture::SetUp();
    // The fixture's lists: [Dialmode] DTMF=1, [DTMFTiming] T70=01, T100=02=3.
    WritePrgdef(mainwintest::AllOn(), ValueLists());
    WriteDatabase("Office=PE01234567\r\nShort=DL12\r\n");
    IwuDatabaseLoaded = false;
  }
  void TearDown() override {
    // An assertion that leaves InDatabase early skips its Hide, so the window is hidden here
    // before the fixture is torn down.
    if (Form9) Form9->Hide();
    LogPagesFixture::TearDown();
  }

  // Connects with cards 0 to Cards-1 present, each named by its edition.
  void ConnectCards(zemu::DeviceKind kind, int cards, int edition = 3) {
    Connect(kind);
    // Card 0 is left as Connect made it. Cards 1 and up get users in the emulator before the
    // welcome page is focused.
    for (int c = 1; c < cards; ++c) zemu::FillUsers(Model, c, 0);
    Form1->FocusWelcomePage();
    ASSERT_TRUE(ZoltSystem);
    for (int c = 0; c < cards; ++c)
      if (TIWUCard* card = ZoltSystem->EnsureCard(c)) card->SetName(QString::number(edition));
  }

  QString Database() const { return QString::fromLatin1(testfiles::ReadRaw(File("SYSTEM/C_CODES.Dat"))); }
  void WriteDatabase(const QByteArray& bytes) { testfiles::WriteRaw(File("SYSTEM/C_CODES.Dat"), bytes); }
  // C.Dat is the temporary file that Save and Remove write before it takes the database's place.
  // No test may leave it behind.
  bool TemporaryLeft() const { return QFileInfo::exists(File("SYSTEM/C.Dat")); }

  // The database window opened through "Optional Codes" with card chosen on
  // the Preferences form; f runs while both are up.
  void InDatabase(const QString& card, const std::function<void(TForm9&)>& f) {
    OnPage(Form2->TabSheet1, [&] {
      // The card is chosen by its text, either "All" or a card number. The second radio button and
      // Button1 then open the window.
      Form2->IWUCardCombo->SetItemIndex(Form2->IWUCardCombo->Items().IndexOf(card));
      Form2->RadioButton2->click();
      Form2->Button1->Click();
      ASSERT_TRUE(Form9->Visible());
      f(*Form9);
      Form9->Hide();
      // The Preferences form keeps its choice: back to the default codes.
      Form2->RadioButton1->click();
    });
  }

  // ComboBox1Change is what loads the chosen set into the lists and radio groups, as each Indexes
  // check after Choose shows.
  static void Choose(TForm9& w, int set) {
    w.ComboBox1->SetItemIndex(set);
    w.ComboBox1Change();
  }

  // The order matches a set's text after its name. Office=PE01234567 gives 1 and 1 for P and E,
  // then 0 to 7 for ComboBox6 to ComboBox9 and ComboBox2 to ComboBox5.
  static std::vector<int> Indexes(const TForm9& w) {
    return {w.RadioGroup1->ItemIndex(), w.RadioGroup2->ItemIndex(), w.ComboBox6->ItemIndex(),
            w.ComboBox7->ItemIndex(),   w.ComboBox8->ItemIndex(),   w.ComboBox9->ItemIndex(),
            w.ComboBox2->ItemIndex(),   w.ComboBox3->ItemIndex(),   w.ComboBox4->ItemIndex(),
            w.ComboBox5->ItemIndex()};
  }

  // Keeps only card writes, with their "23 22 " prefix cut off, so each entry starts with the
  // card's number byte followed by the codes.
  QStringList Writes() const {
    QStringList r;
    for (const QString& code : RequestCodes())
      if (code.startsWith(QLatin1String("23 22 "))) r << code.mid(6);
    return r;
  }
};

// Office=PE01234567 in wire order: ringing R 4, earth pulse recall, L 2, E 3,
// pulse dialling, T70, P 1, T 6, D 5, S 7.
const QString OfficeCodes = QStringLiteral("ff0354003243000121766517");

TEST_F(IwuCodesTest, TheFileIsReadAsItsSetsAndSavedBackUnchanged) {
  ConnectCards(zemu::DeviceKind::Solo, 1);
  InDatabase("All", [&](TForm9& w) {
    EXPECT_EQ(w.ComboBox1->Items().ToStringList(), (QStringList{"Office", "Short"}));
    EXPECT_EQ(w.ComboBox1->ItemIndex(), 0);
    EXPECT_EQ(Indexes(w), (std::vector<int>{1, 1, 0, 1, 2, 3, 4, 5, 6, 7}));
    testsupport::SaveScreenshot(w, "Form9");
    // Save with Office chosen writes the file back byte for byte.
    w.Button3->Click();
    EXPECT_EQ(Database(), "Office=PE01234567\r\nShort=DL12\r\n");
    EXPECT_FALSE(TemporaryLeft());

    Choose(w, 1);
    // Short=DL12 holds only two digits. The lists it leaves out show index 0, and saving pads the
    // set to eight digits.
    EXPECT_EQ(Indexes(w), (std::vector<int>{0, 0, 1, 2, 0, 0, 0, 0, 0, 0}));
    w.Button3->Click();
    EXPECT_EQ(Database(), "Office=PE01234567\r\nShort=DL12000000\r\n");
    EXPECT_FALSE(TemporaryLeft());
    // The set saved stays chosen.
    EXPECT_EQ(w.ComboBox1->ItemIndex(), 1);
    // A changed set is written under its name.
    w.ComboBox5->SetItemIndex(9);
    // RadioGroup2 at 1 turns L into E, and ComboBox5 at 9 sets the last digit to 9.
    w.RadioGroup2->SetItemIndex(1);
    w.Button3->Click();
    EXPECT_EQ(Database(), "Office=PE01234567\r\nShort=DE12000009\r\n");
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join('|').toStdString();
  });
  // Saving touches only the file, so nothing is written to any card.
  EXPECT_TRUE(Writes().isEmpty());
}

TEST_F(IwuCodesTest, AddAppendsANewSetAndItsCancelReturnsToTheList) {
  ConnectCards(zemu::DeviceKind::Solo, 1);
  InDatabase("All", [&](TForm9& w) {
    // Add hides the set list and Remove, and shows the name box and Button6, which cancels the
    // Add.
    w.Button1->Click();
    EXPECT_TRUE(w.Edit1->isVisible());
    EXPECT_TRUE(w.Button6->isVisible());
    EXPECT_FALSE(w.ComboBox1->isVisible());
    EXPECT_FALSE(w.Button2->isVisible());
    // Every list at its first entry; the radio groups keep Office's choice.
    EXPECT_EQ(Indexes(w), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    w.Button6->Click();
    EXPECT_FALSE(w.Edit1->isVisible());
    EXPECT_TRUE(w.ComboBox1->isVisible());
    EXPECT_TRUE(w.Button2->isVisible());
    EXPECT_EQ(Indexes(w), (std::vector<int>{1, 1, 0, 1, 2, 3, 4, 5, 6, 7}));

    Choose(w, 1);
    w.Button1->Click();
    // The name is saved trimmed. The new set starts from Short's D and L, with ComboBox4, the
    // seventh digit, at 9.
    w.Edit1->SetText(" Night shift ");
    w.ComboBox4->SetItemIndex(9);
    w.Button3->Click();
    EXPECT_EQ(Database(), "Office=PE01234567\r\nShort=DL12\r\nNight shift=DL00000090\r\n");
    EXPECT_FALSE(w.Edit1->isVisible());
    EXPECT_TRUE(w.ComboBox1->isVisible());
    EXPECT_EQ(w.ComboBox1->Items().ToStringList(), (QStringList{"Office", "Short", "Night shift"}));
    // After Add the list gains the new name, but Short stays chosen.
    EXPECT_EQ(w.ComboBox1->ItemIndex(), 1);
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join('|').toStdString();
    // Button5 closes the window.
    w.Button5->Click();
    EXPECT_FALSE(w.Visible());
  });
}

TEST_F(IwuCodesTest, RemoveDropsEveryLineOfTheSetAndTheLinesWithoutName) {
  // Two sets share a name, one line is blank and one line has no name. Only the three named lines
  // appear in the list.
  WriteDatabase("Dup=DL1\r\n\r\nKeep=PE2\r\n=DL3\r\nDup=PL3\r\n");
  ConnectCards(zemu::DeviceKind::Solo, 1);
  InDatabase("All", [&](TForm9& w) {
    EXPECT_EQ(w.ComboBox1->Items().ToStringList(), (QStringList{"Dup", "Keep", "Dup"}));
    Choose(w, 2);
    // Removing the second Dup drops both lines named Dup as well as the blank and nameless lines,
    // so only Keep remains.
    w.Button2->Click();
    EXPECT_EQ(Database(), "Keep=PE2\r\n");
    EXPECT_FALSE(TemporaryLeft());
    EXPECT_EQ(w.ComboBox1->Items().ToStringList(), QStringList{"Keep"});
    EXPECT_EQ(w.ComboBox1->ItemIndex(), 0);
    // DTMF Timing has two entries: its index 2 shows nothing.
    EXPECT_EQ(Indexes(w), (std::vector<int>{1, 1, -1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(MessageTexts().isEmpty());
  });
}

TEST_F(IwuCodesTest, WhatTheFileCannotHoldIsRefusedAndLeavesItAsItWas) {
  // Far's two 9s point DTMF Timing past its two entries, which is what the "a list showing
  // nothing" case relies on.
  const QByteArray original = "Office=PE01234567\r\nShort=DL12\r\nFar=DL99\r\n";
  struct Case {
    const char* name;
    std::function<void(TForm9&)> act;
    QString message;                // the whole message, or its start when telling is set
    const char* telling = nullptr;  // what the reason after it names
  };
  const std::vector<Case> cases = {
      {"empty name", [](TForm9& w) { w.Button1->Click(); w.Edit1->SetText("   "); },
       "The name of a set must not be empty and must hold no \"=\" or control character."},
      {"name with =", [](TForm9& w) { w.Button1->Click(); w.Edit1->SetText("a=b"); },
       "The name of a set must not be empty and must hold no \"=\" or control character."},
      {"name with a tab", [](TForm9& w) { w.Button1->Click(); w.Edit1->SetText("a\tb"); },
       "The name of a set must not be empty and must hold no \"=\" or control character."},
      {"a list showing nothing", [](TForm9& w) { Choose(w, 2); }, "No entry is chosen for DTMF Timing"},
      {"the eleventh entry", [](TForm9& w) { w.ComboBox8->SetItemIndex(10); },
       "Only the first ten entries can be stored for Loop Break"},
      {"the temporary file cannot take the database's place",
       [this](TForm9&) { QDir().mkpath(File("SYSTEM/C.Dat")); }, "Error Opening File: ", "C.Dat"},
      {"no database to add to",
       [this](TForm9& w) {
         // The database goes away after the window has read it, so the Add that follows has no
         // file to append to.
         QFile::remove(File("SYSTEM/C_CODES.Dat"));
         w.Button1->Click();
         w.Edit1->SetText("New");
       },
       "Error Opening File: ", "No such file"},
  };
  ConnectCards(zemu::DeviceKind::Solo, 1);
  for (const Case& c : cases) {
    // Every case starts from the same file and a forced read, so one case's change or refusal
    // can't carry into the next.
    WriteDatabase(original);
    IwuDatabaseLoaded = false;
    InDatabase("All", [&](TForm9& w) {
      c.act(w);
      w.Button3->Click();
      // Messages that end in a reason from the system are checked only by their start and by the
      // part they name.
      if (c.telling) {
        ASSERT_EQ(MessageTexts().size(), 1) << c.name;
        EXPECT_TRUE(MessageTexts()[0].startsWith(c.message)) << MessageTexts()[0].toStdString();
        EXPECT_TRUE(MessageTexts()[0].contains(c.telling)) << MessageTexts()[0].toStdString();
      } else {
        EXPECT_EQ(MessageTexts(), QStringList{c.message}) << c.name;
      }
    });
    // Only the removal case leaves no database, and Database() then reads as empty. Every other
    // case must leave the file exactly as it was.
    const bool removed = !QFileInfo::exists(File("SYSTEM/C_CODES.Dat"));
    EXPECT_EQ(Database(), removed ? QString() : QString::fromLatin1(original)) << c.name;
    // Deletes the directory that the temporary-file case made where C.Dat goes. For the other
    // cases there is nothing there to delete.
    QDir(File("SYSTEM/C.Dat")).removeRecursively();
  }
  // OK with a list showing nothing sends nothing.
  WriteDatabase(original);
  // The window still holds Far at index 2, so OK must refuse before sending anything.
  InDatabase("All", [&](TForm9& w) {
    Choose(w, 2);
    w.Button4->Click();
    EXPECT_EQ(MessageTexts(), QStringList{"No entry is chosen for DTMF Timing"});
  });
  // Neither the cases above nor the refused OK sent a write to any card.
  EXPECT_TRUE(Writes().isEmpty());
  // Without a set, Save and Remove have none to write.
  WriteDatabase("");
  // The empty file is read again, which leaves no set to choose.
  IwuDatabaseLoaded = false;
  InDatabase("All", [&](TForm9& w) {
    EXPECT_EQ(w.ComboBox1->Items().Count(), 0);
    w.Button3->Click();
    w.Button2->Click();
    EXPECT_EQ(MessageTexts(), (QStringList{"No set of codes is chosen.", "No set of codes is chosen."}));
  });
}

TEST_F(IwuCodesTest, OkWritesOneCardWhoseEditionTakesEveryCode) {
  struct Case {
    const char* name;
    const char* edition;  // the card's name
    int ringing;          // the ringing frequency's entry
    bool refusedByController;
    QStringList writes;
    QString message;
  };
  // Office's codes with ringing code 54 replaced by 0a, which is entry 2 or 3 of the ringing list,
  // sent to card 1 as 31.
  const QString sent600 = QStringLiteral("31ff030a003243000121766517");
  const std::vector<Case> cases = {
      {"edition 2 against 600 Hz=0A=3", "2", 2, false, {},
       "One of the values is not permitted in this software edition ! Write to IWU card is cancelled !"},
      {"edition 3", "3", 2, false, {sent600}, "The settings for IWU card No. 1 has been changed"},
      {"no number counts as edition 0", "x7", 2, false, {},
       "One of the values is not permitted in this software edition ! Write to IWU card is cancelled !"},
      {"an entry without limit", "x7", 3, false, {sent600}, "The settings for IWU card No. 1 has been changed"},
      {"a code that is no hexadecimal byte sends 0", "3", 6, false, {"31ff0300003243000121766517"},
       "The settings for IWU card No. 1 has been changed"},
      {"refused by the controller", "3", 4, true, {"31" + OfficeCodes},
       "Error writing IWU data to the ZOLT, Try again !"},
  };
  ConnectCards(zemu::DeviceKind::Solo, 2);
  for (const Case& c : cases) {
    // Each case renames card 1 to set its edition and clears its stored values. An absent emulator
    // card makes the controller refuse the write.
    ZoltSystem->Card(1)->SetName(c.edition);
    ZoltSystem->Card(1)->SetValues({});
    Model.cards[1].present = !c.refusedByController;
    InDatabase("1", [&](TForm9& w) {
      w.ComboBox2->SetItemIndex(c.ringing);
      w.Button4->Click();
    });
    EXPECT_EQ(Writes(), c.writes) << c.name;
    EXPECT_EQ(MessageTexts(), QStringList{c.message}) << c.name;
    // Stored values change only when a write was sent and accepted. They are the ten bytes after
    // ff03 in the sent code, so entry 6, whose code is not a hex byte, stores 0 first.
    const bool written = !c.writes.isEmpty() && !c.refusedByController;
    const TIwuValues sent = {c.ringing == 2 || c.ringing == 3 ? 0x0A : 0, 0, 0x32, 0x43, 0, 0x01, 0x21, 0x76, 0x65,
                             0x17};
    EXPECT_EQ(ZoltSystem->Card(1)->GetValues(), written ? sent : TIwuValues{}) << c.name;
  }
}

TEST_F(IwuCodesTest, AllSkipsAbsentCardsAndTooOldOnesAndStopsAtARefusal) {
  ConnectCards(zemu::DeviceKind::Solo, 3);
  // Card 1 is edition 2 and can't take entry 2, while cards 0 and 2 are edition 3.
  ZoltSystem->Card(1)->SetName("2");
  InDatabase("All", [&](TForm9& w) {
    w.ComboBox2->SetItemIndex(2);  // needs edition 3
    w.Button4->Click();
  });
  const QString codes = QStringLiteral("ff030a003243000121766517");
  // Card 1 is skipped with its own message and the run goes on, so cards 0 and 2 are written as 30
  // and 32.
  EXPECT_EQ(Writes(), (QStringList{"30" + codes, "32" + codes}));
  EXPECT_EQ(MessageTexts(), (QStringList{"Error writing to IWU card No. 1 One of the values is not permitted in this "
                                         "software edition !",
                                         "Codes loaded into IWU cards"}));
  // The emulator took the new ringing code on card 2, while the skipped card's stored values keep
  // their old first code.
  EXPECT_EQ(Model.cards[2].values[0], 0x0A);
  EXPECT_NE(ZoltSystem->Card(1)->GetValues()[0], 0x0A);
}

TEST_F(IwuCodesTest, AllWithASlaveRunsToCard15OrStopsAtTheFirstRefusal) {
  ConnectCards(zemu::DeviceKind::MasterSlave, 16);
  InDatabase("All", [&](TForm9& w) { w.Button4->Click(); });
  QStringList all;
  for (int c = 0; c < 16; ++c)
    all << QStringLiteral("%1").arg(c < 8 ? 0x30 + c : 0x80 + c, 2, 16, QLatin1Char('0')) + OfficeCodes;
  EXPECT_EQ(Writes(), all);
  EXPECT_EQ(MessageTexts(), QStringList{"Codes loaded into IWU cards"});

  // With card 9 absent, its write is still sent, which makes ten writes for cards 0 to 9. The run
  // then stops with a single message.
  Model.cards[9].present = false;
  // Clears the first run's requests so that Writes sees only the second run.
  Model.ClearRequests();
  InDatabase("All", [&](TForm9& w) { w.Button4->Click(); });
  EXPECT_EQ(Writes(), all.mid(0, 10));
  EXPECT_EQ(MessageTexts(), QStringList{"Error writing to IWU card No. 9 procedure stopped !"});
}

TEST_F(IwuCodesTest, TheSmallerModelsCardIsWrittenAsCard48AndReportedAsCard0) {
  // Edition 0 is refused for entry 2 on the Solo model, but this model takes it.
  ConnectCards(zemu::DeviceKind::Small, 1, 0);
  for (const char* choice : {"0", "All"}) {
    Model.ClearRequests();
    InDatabase(choice, [&](TForm9& w) {
      w.ComboBox2->SetItemIndex(2);  // no edition test on this model
      w.Button4->Click();
    });
    // The one card goes out as b0, which is 0x80 + 48, whether it is chosen as card 0 or through
    // All.
    EXPECT_EQ(Writes(), QStringList{"b0ff030a003243000121766517"}) << choice;
    EXPECT_EQ(MessageTexts(), QStringList{"The settings for IWU card No. 0 has been changed"}) << choice;
    EXPECT_EQ(ZoltSystem->Card(0)->GetValues()[0], 0x0A);
  }
}

TEST_F(IwuCodesTest, TheDatabaseIsReadAgainOnlyAfterThePortWasOpenedAgain) {
  ConnectCards(zemu::DeviceKind::Solo, 1);
  // The first opening reads the file and sets the loaded flag.
  InDatabase("All", [&](TForm9& w) { EXPECT_EQ(w.ComboBox1->Items().Count(), 2); });
  // The next opening does not see this new file, because the flag stays set.
  WriteDatabase("Other=DL1\r\n");
  InDatabase("All", [&](TForm9& w) {
    // Unsaved changes stay while the window's own message boxes come and go.
    w.Button1->Click();
    w.ComboBox4->SetItemIndex(8);
    // "=" is refused as a name, and the message box must not reset ComboBox4 or the list.
    w.Edit1->SetText("=");
    w.Button3->Click();
    EXPECT_EQ(w.ComboBox4->ItemIndex(), 8);
    EXPECT_EQ(w.ComboBox1->Items().ToStringList(), (QStringList{"Office", "Short"}));
  });
  OpenLink(Emu->SlavePath());  // opened again, as Com Settings does
  EXPECT_FALSE(IwuDatabaseLoaded);
  InDatabase("All", [&](TForm9& w) { EXPECT_EQ(w.ComboBox1->Items().ToStringList(), QStringList{"Other"}); });

  // Without the file the window is usable with an empty list, and tries again
  // when it opens next.
  QFile::remove(File("SYSTEM/C_CODES.Dat"));
  OpenLink(Emu->SlavePath());  // opened again, as Com Settings does
  // With the file gone, the list is empty and saving a new set fails with a message naming
  // C_CODES.Dat. The unsaved choice still stays in place.
  InDatabase("All", [&](TForm9& w) {
    EXPECT_EQ(w.ComboBox1->Items().Count(), 0);
    w.Button1->Click();
    w.ComboBox4->SetItemIndex(8);
    w.Edit1->SetText("New");
    w.Button3->Click();
    ASSERT_EQ(MessageTexts().size(), 1);
    EXPECT_TRUE(MessageTexts()[0].startsWith("Error Opening File: ")) << MessageTexts()[0].toStdString();
    EXPECT_TRUE(MessageTexts()[0].contains("C_CODES.Dat")) << MessageTexts()[0].toStdString();
    EXPECT_EQ(w.ComboBox4->ItemIndex(), 8);
  });
  // The failed read leaves the flag cleared, so the next opening reads the restored file without
  // the port being opened again.
  EXPECT_FALSE(IwuDatabaseLoaded);
  WriteDatabase("Back=DL1\r\n");
  InDatabase("All", [&](TForm9& w) { EXPECT_EQ(w.ComboBox1->Items().ToStringList(), QStringList{"Back"}); });
}

// A database that is there and cannot be read says so and why when the window
// opens; the list stays empty and the next opening tries again.
TEST_F(IwuCodesTest, ADatabaseThatCannotBeReadSaysWhy) {
  ConnectCards(zemu::DeviceKind::Solo, 1);
  const QString path = File("SYSTEM/C_CODES.Dat");
  // Each source makes the database unreadable in its own way. Sources whose make() fails are
  // skipped.
  for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(path, "Office=PE01234567\r\n")) {
    SCOPED_TRACE(c.name);
    if (!c.make()) continue;
    IwuDatabaseLoaded = false;
    Dialogs().ClearRecords();
    InDatabase("All", [&](TForm9& w) { EXPECT_EQ(w.ComboBox1->Items().Count(), 0); });
    const QStringList texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1);
    // The message starts with the window's read-failure caption and a space, then names the
    // reason.
    EXPECT_TRUE(texts[0].startsWith(Form9->lblCodesReadFailed->Caption() + " ")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(c.telling, Qt::CaseInsensitive)) << texts[0].toStdString();
    EXPECT_FALSE(IwuDatabaseLoaded);
  }
  testfiles::Clear(path);
}

// Add, Save and Remove over a database that became unreadable after the
// window read it say "Error Opening File" and why, and leave the file as it is.
TEST_F(IwuCodesTest, AddSaveAndRemoveOverADatabaseThatCannotBeReadSayWhy) {
  const QByteArray original = "First=DL00000000\r\nSecond=DL00000000\r\n";
  const QString path = File("SYSTEM/C_CODES.Dat");
  // The unreadable sources are built once and reused for every action.
  const std::vector<testfiles::TUnreadableFile> sources = testfiles::UnreadableFiles(path, original);
  struct Action {
    const char* name;
    std::function<void(TForm9&)> act;
  };
  const std::vector<Action> actions = {
      {"Add", [](TForm9& w) { w.Button1->Click(); w.Edit1->SetText("New"); w.Button3->Click(); }},
      {"Save", [](TForm9& w) { Choose(w, 0); w.Button3->Click(); }},
      {"Remove", [](TForm9& w) { Choose(w, 0); w.Button2->Click(); }},
  };
  ConnectCards(zemu::DeviceKind::Solo, 1);
  for (const testfiles::TUnreadableFile& source : sources)
    for (const Action& action : actions) {
      SCOPED_TRACE(std::string(action.name) + " over " + source.name);
      testfiles::Clear(path);
      WriteDatabase(original);
      IwuDatabaseLoaded = false;
      bool made = true;
      InDatabase("All", [&](TForm9& w) {
        ASSERT_EQ(w.ComboBox1->Items().Count(), 2);
        // The file turns unreadable only after the window has listed both sets.
        made = source.make();
        if (!made) return;
        Dialogs().ClearRecords();
        action.act(w);
        const QStringList texts = MessageTexts();
        ASSERT_EQ(texts.size(), 1) << texts.join('|').toStdString();
        EXPECT_TRUE(texts[0].startsWith("Error Opening File: ")) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(source.telling, Qt::CaseInsensitive)) << texts[0].toStdString();
      });
      // The file is made readable again so its content can be compared and the next pass can clear
      // it.
      testfiles::MakeReadable(path);
      if (made && QFileInfo(path).isFile()) {
        // This is checked only when the source was made and the path is still a plain file. The
        // file must still begin with the original text.
        EXPECT_EQ(testfiles::ReadRaw(path).left(original.size()), original);
      }
      EXPECT_FALSE(TemporaryLeft());
    }
  // Leaves the path as a readable file holding the original text.
  testfiles::Clear(path);
  WriteDatabase(original);
}

TEST_F(IwuCodesTest, TheShippedListsAndDatabaseFitTheWindow) {
  ConnectCards(zemu::DeviceKind::Solo, 1);
  for (const char* file : {"SYSTEM/prgdef.ini", "SYSTEM/C_CODES.Dat"}) {
    QFile::remove(File(file));
    // The shipped files replace the fixture's lists and database.
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZOLT_SOURCE_DIR "/data/") + file, File(file))) << file;
  }
  InDatabase("All", [&](TForm9& w) {
    EXPECT_EQ(w.ComboBox1->Items().Count(), 3);
    for (const TIwuCodeSet& set : w.Sets())
      for (const std::uint8_t i : set.Codes.Indexes()) EXPECT_LE(i, 4) << set.Name.toStdString();
    for (int set = 0; set < 3; ++set) {
      Choose(w, set);
      for (const int index : Indexes(w)) EXPECT_GE(index, 0) << set;  // every list shows its entry
    }
    // No text in the window is clipped, either in the list view or after Add switches to the name
    // box.
    const QStringList clipped = testsupport::ClippedTexts(&w);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join('\n').toStdString();
    w.Button1->Click();
    EXPECT_TRUE(testsupport::ClippedTexts(&w).isEmpty());
  });
}

}  // namespace
