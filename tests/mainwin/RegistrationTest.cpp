// The Registration page against the controller emulator: the users of the
// chosen card, deleting, creating, editing and moving a user, the checks made
// before anything is sent, reloading a card and the user search.
#include <gtest/gtest.h>

#include "device/protocol/STD_Protocol_impl.h"
#include "emulator/DeviceKinds.h"
#include "frame/LocalNO_Search.h"
#include "platform/Forms.h"
#include "frame/language.h"
#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

namespace {

// Connect fills card 0 with three users, card 3 with eight and card 9 with two, connects, and
// expects the Registration page on show with request log and dialog records emptied.
class RegistrationTest : public MainWindowFixture {
 protected:
  void Connect(zemu::DeviceKind kind = zemu::DeviceKind::MasterSlave) {
    zemu::ApplyKind(Model, kind);
    zemu::FillUsers(Model, 0, 3);
    zemu::FillUsers(Model, 3, 8);
    zemu::FillUsers(Model, 9, 2);
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    ASSERT_EQ(Form1->PageControl1->ActivePage(), Form1->Registration);
    Model.ClearRequests();
    Dialogs().ClearRecords();
  }

  // As the user chooses them: the lists' change events run.
  void ChooseCard(int card) {
    // The text is set and OnChange is then run, so the card is chosen the way a user's pick would
    // trigger its reading.
    Form1->IWUCombo->SetText(QString::number(card));
    Form1->IWUCombo->OnChange();
  }
  void ChooseLine(int line) {
    Form1->CHCombo->SetItemIndex(line);
    Form1->CHCombo->OnChange();
  }

  // Optional fields left blank clear the standby, presentation and AC texts.
  void SetFields(const QString& serial, const QString& local, const QString& name, const QString& standby = {},
                 const QString& presentation = {}, const QString& ac = {}) {
    Form1->SerialTxt->SetText(serial);
    Form1->LocalTxt->SetText(local);
    Form1->UserTxt->SetText(name);
    Form1->StandTxt->SetText(standby);
    Form1->PresentTxt->SetText(presentation);
    Form1->ACTxt->SetText(ac);
  }

  // Requests of one class and command answered since the last clear.
  int Count(std::uint8_t cmd) const {
    int n = 0;
    for (const zemu::Unit& u : Model.Requests()) n += u.cls == 0x22 && u.cmd == cmd;
    return n;
  }

  // const_cast is needed because Dialogs() is not const. Every record kind is kept, forms
  // included, which is why the search tests drop the first record with mid(1).
  QStringList Messages() const {
    QStringList texts;
    for (const plat::DialogRecord& r : const_cast<RegistrationTest*>(this)->Dialogs().Records()) texts << r.text;
    return texts;
  }

  // The next User Search is answered with the text typed and Search pressed.
  void TypeSearch(const QString& typed) {
    // The lambda answers the next form shown: it fills TForm18's edit, clicks its search button
    // and returns mrOk as the form's result.
    Dialogs().AnswerForm([typed](TForm& form) {
      auto& search = static_cast<TForm18&>(form);
      search.Edit1->SetText(typed);
      search.Button1->Click();
      return int(mrOk);
    });
  }

  // The grid's current row, the line list and the fields show that user.
  void ExpectCurrentUser(int card, int line) {
    EXPECT_EQ(Form1->IWUCombo->Text(), QString::number(card));
    EXPECT_EQ(Form1->Usergrid->Row(), line);
    EXPECT_EQ(Form1->CHCombo->ItemIndex(), line);
    ASSERT_TRUE(Emulated(card, line).has_value());
    EXPECT_EQ(Form1->SerialTxt->Text(), QString::fromLatin1(Emulated(card, line)->serialNo));
    // All eight rows of the card are checked, not only the chosen one.
    for (int row = 0; row < 8; ++row) ExpectRowShowsEmulator(card, row);
  }

  // An empty optional is a line without a user in the emulator.
  const std::optional<zemu::DeviceModel::User>& Emulated(int card, int line) const {
    return Model.cards[card].users[line];
  }

  // The grid row as the emulator holds that line.
  void ExpectRowShowsEmulator(int card, int row) {
    const auto& u = Emulated(card, row);
    TStringGrid* g = Form1->Usergrid;
    if (!u) {
      // An empty line shows no serial, and its name column reads "Nonexisting User".
      EXPECT_EQ(g->Cells(2, row), QString()) << card << "/" << row;
      EXPECT_EQ(g->Cells(4, row), QStringLiteral("Nonexisting User")) << card << "/" << row;
      return;
    }
    EXPECT_EQ(g->Cells(0, row), QString::number(card));
    EXPECT_EQ(g->Cells(1, row), QString::number(row));
    EXPECT_EQ(g->Cells(2, row), QString::fromLatin1(u->serialNo)) << card << "/" << row;
    EXPECT_EQ(g->Cells(3, row), QString::fromLatin1(u->acNo));
    EXPECT_EQ(g->Cells(4, row), QString::fromLatin1(u->name));
    EXPECT_EQ(g->Cells(5, row), QString::fromLatin1(u->localNo));
    EXPECT_EQ(g->Cells(6, row), QString::fromLatin1(u->standbyText));
    EXPECT_EQ(g->Cells(7, row), QString::fromLatin1(u->presentationText));
  }
};

// ---------------------------------------------------------------- reading

TEST_F(RegistrationTest, ChosenCardsAreReadOnceAndShownWithTheirLids) {
  Connect();
  // Card 0 was read by the connect and is on show.
  for (int row = 0; row < 8; ++row) ExpectRowShowsEmulator(0, row);

  // A card's first LID is card × 8: card 3 gives 24, card 9 gives 72 and card 2 gives 16. Card 2
  // has no users but is still read line by line, giving 8 reads.
  struct Case { int card; int firstLid; };
  for (const Case c : {Case{3, 24}, Case{9, 72}, Case{2, 16}}) {
    Model.ClearRequests();
    ChooseCard(c.card);
    EXPECT_EQ(Count(0x22), 8) << c.card;
    for (int row = 0; row < 8; ++row) {
      ExpectRowShowsEmulator(c.card, row);
      EXPECT_EQ(Form1->LidLabels[row]->Caption(), QString::number(c.firstLid + row));
    }
    // The window and the card list are enabled again after the read.
    EXPECT_TRUE(Form1->isEnabled());
    EXPECT_TRUE(Form1->IWUCombo->isEnabled());
  }
  Model.ClearRequests();
  ChooseCard(3);
  EXPECT_EQ(Count(0x22), 0) << "a card read completely is not read again";
  ExpectRowShowsEmulator(3, 5);
}

TEST_F(RegistrationTest, LinesWithoutReplyShowEmptyAndAreReadAgain) {
  Connect();
  // With line reads unanswered, the rows keep their card and line numbers but show no data, and no
  // message appears. Card 3 stays unread, so after Normal, choosing it again reads all 8 lines.
  Model.Silence(0x22, 0x22);
  ChooseCard(3);
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(Form1->Usergrid->Cells(2, row), QString());
    EXPECT_EQ(Form1->Usergrid->Cells(0, row), QStringLiteral("3")) << "the line keeps its place";
    EXPECT_EQ(Form1->Usergrid->Cells(1, row), QString::number(row));
  }
  EXPECT_EQ(Dialogs().Records().size(), 0u);
  Model.Normal(0x22, 0x22);
  ChooseCard(0);
  Model.ClearRequests();
  ChooseCard(3);
  EXPECT_EQ(Count(0x22), 8);
  for (int row = 0; row < 8; ++row) ExpectRowShowsEmulator(3, row);
}

TEST_F(RegistrationTest, RowFieldsAndButtonsFollowTheLine) {
  Connect();
  ChooseLine(1);
  EXPECT_EQ(Form1->Usergrid->Row(), 1);
  EXPECT_EQ(Form1->SerialTxt->Text(), QString::fromLatin1(Emulated(0, 1)->serialNo));
  EXPECT_EQ(Form1->UserTxt->Text(), QString::fromLatin1(Emulated(0, 1)->name));
  EXPECT_EQ(Form1->EditBtn->Caption(), EditCaption);
  EXPECT_TRUE(Form1->DelBtn->Enabled());
  EXPECT_TRUE(Form1->MoveBtn->Enabled());
  // Setting the grid row moves CHCombo with it.
  Form1->Usergrid->SetRow(6);
  EXPECT_EQ(Form1->CHCombo->ItemIndex(), 6);
  // An empty line: the grid names it, its fields start empty.
  EXPECT_EQ(Form1->Usergrid->Cells(4, 6), "Nonexisting User");
  for (TEdit* field : {Form1->SerialTxt, Form1->ACTxt, Form1->UserTxt, Form1->LocalTxt, Form1->StandTxt,
                       Form1->PresentTxt})
    EXPECT_EQ(field->Text(), QString()) << field->objectName().toStdString();
  EXPECT_EQ(Form1->EditBtn->Caption(), CreateCaption);
  EXPECT_FALSE(Form1->DelBtn->Enabled());
  EXPECT_FALSE(Form1->MoveBtn->Enabled());
}

// ---------------------------------------------------------------- delete

TEST_F(RegistrationTest, DeleteAsksAndRemovesTheUser) {
  Connect();
  // No, then Yes: only the Yes sends a delete. The two questions make two records, and no success
  // message follows.
  ChooseLine(2);
  const QString name = Form1->UserTxt->Text();
  Dialogs().AnswerResult(mrNo);
  Form1->DelBtn->Click();
  ASSERT_EQ(Dialogs().Records().size(), 1u);
  EXPECT_EQ(Dialogs().Records()[0].text, QStringLiteral("Are you sure you want to delete user : ") + name);
  EXPECT_EQ(Count(0x28), 0);
  EXPECT_TRUE(Emulated(0, 2).has_value());

  Dialogs().AnswerResult(mrYes);
  Form1->DelBtn->Click();
  EXPECT_EQ(Count(0x28), 1);
  EXPECT_FALSE(Emulated(0, 2).has_value());
  ExpectRowShowsEmulator(0, 2);
  EXPECT_EQ(Form1->EditBtn->Caption(), CreateCaption);
  EXPECT_TRUE(Form1->Open2->Visible());
  EXPECT_EQ(Dialogs().Records().size(), 2u);
}

TEST_F(RegistrationTest, RefusedDeleteShowsItsCode) {
  Connect();
  ChooseLine(0);
  // The user is removed in the emulator only, so the program still sends the delete, which the
  // controller refuses with the "doesn't exist" message.
  Model.cards[0].users[0].reset();  // gone behind the program's back
  Dialogs().AnswerResult(mrYes);
  Form1->DelBtn->Click();
  EXPECT_EQ(Messages().last(), QStringLiteral("The user doesn't exist in the ZOLT !"));
}

// ---------------------------------------------------------------- create and edit

TEST_F(RegistrationTest, CreateWritesTheUserAndShowsTheCardAgain) {
  Connect();
  ChooseLine(5);
  ASSERT_EQ(Form1->EditBtn->Caption(), CreateCaption);
  SetFields(QStringLiteral("0012345678901"), QStringLiteral("201"), QStringLiteral("Anna"), QStringLiteral("Hi"),
            QStringLiteral("Anna B"), QStringLiteral("7"));
  Form1->EditBtn->Click();
  ASSERT_TRUE(Emulated(0, 5).has_value());
  EXPECT_EQ(Emulated(0, 5)->serialNo, "0012345678901");
  EXPECT_EQ(Emulated(0, 5)->localNo, "201");
  EXPECT_EQ(Emulated(0, 5)->name, "Anna");
  EXPECT_EQ(Emulated(0, 5)->standbyText, "Hi");
  EXPECT_EQ(Emulated(0, 5)->presentationText, "Anna B");
  EXPECT_EQ(Emulated(0, 5)->acNo, "7");
  EXPECT_EQ(Count(0x20), 1);
  EXPECT_EQ(Count(0x22), 8) << "the card is read again after a create";
  ExpectRowShowsEmulator(0, 5);
  EXPECT_EQ(Form1->EditBtn->Caption(), EditCaption);
  EXPECT_EQ(Dialogs().Records().size(), 0u);
}

TEST_F(RegistrationTest, EditWithTheSameSerialSendsAnUpdate) {
  Connect();
  ChooseLine(1);
  // The serial is unchanged, so the edit goes out as one update (0x24), with no delete.
  Form1->UserTxt->SetText(QStringLiteral("Bert"));
  Form1->LocalTxt->SetText(QStringLiteral("555"));
  Form1->EditBtn->Click();
  EXPECT_EQ(Count(0x24), 1);
  EXPECT_EQ(Count(0x28), 0);
  EXPECT_EQ(Emulated(0, 1)->name, "Bert");
  EXPECT_EQ(Emulated(0, 1)->localNo, "555");
  ExpectRowShowsEmulator(0, 1);
}

TEST_F(RegistrationTest, EditWithANewSerialDeletesAndCreates) {
  Connect();
  ChooseLine(1);
  // A new serial turns the edit into a delete (0x28) and a create (0x20) on the same line, with no
  // update.
  Form1->SerialTxt->SetText(QStringLiteral("9999999999999"));
  Form1->UserTxt->SetText(QStringLiteral("Carl"));
  Form1->EditBtn->Click();
  EXPECT_EQ(Count(0x24), 0);
  EXPECT_EQ(Count(0x28), 1);
  EXPECT_EQ(Count(0x20), 1);
  ASSERT_TRUE(Emulated(0, 1).has_value());
  EXPECT_EQ(Emulated(0, 1)->serialNo, "9999999999999");
  EXPECT_EQ(Emulated(0, 1)->name, "Carl");
  ExpectRowShowsEmulator(0, 1);
  EXPECT_EQ(Dialogs().Records().size(), 0u);
}

TEST_F(RegistrationTest, NewSerialRefusedWritesTheUserBackAsItWas) {
  Connect();
  const zemu::DeviceModel::User before = *Emulated(0, 1);
  ChooseLine(1);
  Form1->SerialTxt->SetText(QStringLiteral("9999999999999"));
  Form1->UserTxt->SetText(QStringLiteral("Carl"));
  Form1->LocalTxt->SetText(QString::fromLatin1(Emulated(0, 2)->localNo));  // another user's number
  Form1->EditBtn->Click();
  EXPECT_EQ(Count(0x20), 2) << "the create, then the write-back";
  ASSERT_TRUE(Emulated(0, 1).has_value());
  EXPECT_EQ(Emulated(0, 1)->serialNo, before.serialNo);
  EXPECT_EQ(Emulated(0, 1)->name, before.name);
  EXPECT_EQ(Emulated(0, 1)->localNo, before.localNo);
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("The local No. is allready in use !")});
  ExpectRowShowsEmulator(0, 1);
}

TEST_F(RegistrationTest, NewSerialWhoseWriteBackFailsKeepsTheUserInTheFields) {
  Connect();
  const zemu::DeviceModel::User before = *Emulated(0, 1);
  ChooseLine(1);
  // Every create now gets this forced reply, which the expected messages show as "cant handle more
  // users". The create and the write-back both fail, the line stays empty, and the fields keep the
  // old user under CreateCaption so it can be created again.
  Model.ReplyWith(0x22, 0x20, zemu::Frame{0x22, 0x21, QByteArray("\x30\x31\x06", 3), {}, {}});
  Form1->SerialTxt->SetText(QStringLiteral("9999999999999"));
  Form1->UserTxt->SetText(QStringLiteral("Carl"));
  Form1->EditBtn->Click();
  EXPECT_EQ(Count(0x20), 2) << "the create, then the write-back";
  EXPECT_FALSE(Emulated(0, 1).has_value());
  EXPECT_EQ(Messages(), (QStringList{QStringLiteral("The ZOLT cant handle more users"),
                                     QStringLiteral("The ZOLT cant handle more users"),
                                     QStringLiteral("The user could not be written back and is no longer on the "
                                                    "ZOLT. Serial No.: ") +
                                         QString::fromLatin1(before.serialNo)}));
  ExpectRowShowsEmulator(0, 1);
  // The user as it was, ready to be created again.
  EXPECT_EQ(Form1->SerialTxt->Text(), QString::fromLatin1(before.serialNo));
  EXPECT_EQ(Form1->UserTxt->Text(), QString::fromLatin1(before.name));
  EXPECT_EQ(Form1->LocalTxt->Text(), QString::fromLatin1(before.localNo));
  EXPECT_EQ(Form1->EditBtn->Caption(), CreateCaption);
}

TEST_F(RegistrationTest, NewSerialWhoseDeleteFailsChangesNothing) {
  Connect();
  ChooseLine(1);
  Model.ReplyWith(0x22, 0x28, zemu::Frame{0x22, 0x29, QByteArray("\x30\x31\x01", 3), {}, {}});
  Form1->SerialTxt->SetText(QStringLiteral("9999999999999"));
  Form1->EditBtn->Click();
  EXPECT_EQ(Count(0x20), 0);
  EXPECT_EQ(Messages(), (QStringList{QStringLiteral("User data not changed please try again !"),
                                     QStringLiteral("The user doesn't exist in the ZOLT !")}));
  EXPECT_TRUE(Emulated(0, 1).has_value());
}

TEST_F(RegistrationTest, EveryResultCodeShowsItsMessage) {
  Connect();
  // Each case forces the create's reply before the click. Code 9 has no text and shows nothing.
  const struct { std::uint8_t code; const char* text; } cases[] = {
      {1, "The user doesn't exist in the ZOLT !"},
      {2, "There is allready an user at the current location !"},
      {3, "The serial No. is not valid !"},
      {4, "The local No. is allready in use !"},
      {5, "Check that all the Data is present !"},
      {6, "The ZOLT cant handle more users"},
      {7, "Data invalid, Check the Data and try again !"},
      {9, nullptr},
  };
  for (const auto& c : cases) {
    Dialogs().ClearRecords();
    Model.ReplyWith(0x22, 0x20, zemu::Frame{0x22, 0x21, QByteArray("\x30\x35", 2) + char(c.code), {}, {}});
    ChooseLine(5);
    SetFields(QStringLiteral("0012345678901"), QStringLiteral("201"), QStringLiteral("Anna"));
    Form1->EditBtn->Click();
    EXPECT_EQ(Messages(), c.text ? QStringList{QString::fromLatin1(c.text)} : QStringList{}) << int(c.code);
  }
  Dialogs().ClearRecords();
  Model.Silence(0x22, 0x20);
  Form1->EditBtn->Click();
  EXPECT_EQ(Messages(), QStringList{}) << "no reply shows nothing";
  EXPECT_FALSE(Emulated(0, 5).has_value());
}

TEST_F(RegistrationTest, BadFieldsAreRefusedBeforeAnythingIsSent) {
  Connect();
  ChooseLine(5);
  // A serial must be 13 characters, so 12 digits or none are refused. A ";" in any field names
  // that field: "001234567890;" has 13 characters and is refused for its ";". No case sends a
  // request.
  const struct { const char* serial; const char* name; const char* local; const char* message; } cases[] = {
      {"001234567890", "Anna", "201", "Serial No. (IPEI) not valid!!"},
      {"", "Anna", "201", "Serial No. (IPEI) not valid!!"},
      {"0012345678901", "An;na", "201", "The character ; cannot be used in the user data. Field: Username"},
      {"0012345678901", "Anna", "2;1", "The character ; cannot be used in the user data. Field: Local No."},
      {"001234567890;", "Anna", "201", "The character ; cannot be used in the user data. Field: Serial No."},
  };
  for (const auto& c : cases) {
    Dialogs().ClearRecords();
    Model.ClearRequests();
    SetFields(QString::fromLatin1(c.serial), QString::fromLatin1(c.local), QString::fromLatin1(c.name));
    Form1->EditBtn->Click();
    EXPECT_EQ(Messages(), QStringList{QString::fromLatin1(c.message)}) << c.serial << " " << c.name;
    EXPECT_TRUE(Model.Requests().empty());
  }
  EXPECT_FALSE(Emulated(0, 5).has_value());
}

TEST_F(RegistrationTest, ThirteenBlanksAreSentAsTheSerial) {
  Connect();
  ChooseLine(5);
  // Thirteen blanks pass the check and go out unchanged inside the create request.
  SetFields(QString(13, QLatin1Char(' ')), QStringLiteral("201"), QStringLiteral("Anna"));
  Form1->EditBtn->Click();
  ASSERT_EQ(Count(0x20), 1);
  EXPECT_TRUE(Model.Requests().front().data.contains(QByteArray(13, ' ')));
}

TEST_F(RegistrationTest, TextsLongerThanTheFieldsAreKeptWhole) {
  // The controller holds texts longer than the fields take from the keyboard.
  zemu::ApplyKind(Model, zemu::DeviceKind::MasterSlave);
  zemu::FillUsers(Model, 0, 3);
  // The emulator holds a 12-character name and a 40-character presentation text. An update that
  // changes only the local number keeps both whole.
  Model.cards[0].users[1]->name = "Christina Mu";
  Model.cards[0].users[1]->presentationText = QByteArray(40, 'p');
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  ChooseLine(1);
  EXPECT_EQ(Form1->UserTxt->Text(), QStringLiteral("Christina Mu"));
  Model.ClearRequests();
  Form1->LocalTxt->SetText(QStringLiteral("777"));
  Form1->EditBtn->Click();
  EXPECT_EQ(Count(0x24), 1);
  EXPECT_EQ(Emulated(0, 1)->name, "Christina Mu");
  EXPECT_EQ(Emulated(0, 1)->presentationText, QByteArray(40, 'p'));
  EXPECT_EQ(Emulated(0, 1)->localNo, "777");
}

TEST_F(RegistrationTest, TextsThatDoNotFitTheRequestAreRefusedBeforeAnythingIsSent) {
  Connect();
  ChooseLine(1);
  const zemu::DeviceModel::User before = *Emulated(0, 1);
  // Too long for one frame: as a plain edit and as a serial change (whose
  // delete must not go out either).
  for (const QString& serial : {QString::fromLatin1(before.serialNo), QStringLiteral("9999999999999")}) {
    Dialogs().ClearRecords();
    Model.ClearRequests();
    Form1->SerialTxt->SetText(serial);
    // 250 characters do not fit one request frame. FrameTooLongText is shown and nothing is sent,
    // and for the serial change its delete is held back too.
    Form1->PresentTxt->SetText(QString(250, QLatin1Char('p')));
    Form1->EditBtn->Click();
    EXPECT_EQ(Messages(), QStringList{FrameTooLongText()});
    EXPECT_TRUE(Model.Requests().empty());
    EXPECT_EQ(Emulated(0, 1)->presentationText, before.presentationText);
  }
}

// ---------------------------------------------------------------- move

TEST_F(RegistrationTest, MoveWithinOneUnitAsksNothing) {
  Connect();
  const QByteArray serial = Emulated(0, 1)->serialNo;
  ChooseLine(1);
  Form1->mIWUCombo->SetText(QStringLiteral("0"));
  Form1->mCHCombo->SetItemIndex(6);
  Form1->MoveBtn->Click();
  EXPECT_TRUE(Dialogs().Records().empty());
  EXPECT_EQ(Count(0x26), 1);
  EXPECT_FALSE(Emulated(0, 1).has_value());
  ASSERT_TRUE(Emulated(0, 6).has_value());
  EXPECT_EQ(Emulated(0, 6)->serialNo, serial);
  EXPECT_EQ(Form1->Usergrid->Row(), 6);
  EXPECT_EQ(Form1->CHCombo->ItemIndex(), 6);
  ExpectRowShowsEmulator(0, 1);
  ExpectRowShowsEmulator(0, 6);
}

TEST_F(RegistrationTest, MoveAsksOnlyBetweenMasterAndSlave) {
  // Cards 3 and 5 lie in the lower eight of the sixteen, and 9 and 12 in the upper eight. Only
  // moves across the halves ask first, and those go as a delete and then a create.
  const struct { int from, to; bool asks; } cases[] = {{3, 5, false}, {9, 12, false}, {3, 11, true}, {9, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    Model = zemu::DeviceModel();  // the users of the case before are gone
    Connect();
    zemu::FillUsers(Model, c.from, 1);
    zemu::FillUsers(Model, c.to, 0);  // present
    Model.cards[c.to].users[7].reset();
    ChooseCard(c.from);
    ChooseLine(0);
    Form1->mIWUCombo->SetText(QString::number(c.to));
    Form1->mCHCombo->SetItemIndex(7);
    Model.ClearRequests();
    Dialogs().ClearRecords();
    if (c.asks) Dialogs().AnswerResult(mrYes);
    Form1->MoveBtn->Click();
    EXPECT_EQ(Dialogs().Records().size(), c.asks ? 1u : 0u) << Messages().join(QStringLiteral(" | ")).toStdString();
    // One request within a unit; across, a delete and a write, never a move.
    const QStringList codes = RequestCodes();
    ASSERT_FALSE(codes.isEmpty());
    if (c.asks) {
      EXPECT_TRUE(codes[0].startsWith(QStringLiteral("22 28"))) << codes.join(QStringLiteral(" | ")).toStdString();
      ASSERT_GT(codes.size(), 1);
      EXPECT_TRUE(codes[1].startsWith(QStringLiteral("22 20"))) << codes.join(QStringLiteral(" | ")).toStdString();
      EXPECT_EQ(Count(0x26), 0);
    } else {
      EXPECT_TRUE(codes[0].startsWith(QStringLiteral("22 26"))) << codes.join(QStringLiteral(" | ")).toStdString();
      EXPECT_EQ(Count(0x28) + Count(0x20), 0);
    }
    EXPECT_FALSE(Emulated(c.from, 0).has_value());
    EXPECT_TRUE(Emulated(c.to, 7).has_value());
  }
}

TEST_F(RegistrationTest, RelocateThatLosesTheUserShowsTheEmptyPlaceAndKeepsTheUserInTheFields) {
  Connect();
  ChooseCard(3);
  ChooseLine(0);
  const zemu::DeviceModel::User user = *Emulated(3, 0);
  // The delete succeeds and the create fails, so the user is at neither place. The page stays on
  // card 3 with the user kept in the fields, and EditBtn creates it back at 3,0 once creates are
  // answered normally.
  Model.ReplyWith(0x22, 0x20, zemu::Frame{0x22, 0x21, QByteArray("\x30\x30\x06", 3), {}, {}});  // nobody takes it
  Form1->mIWUCombo->SetText(QStringLiteral("9"));
  Form1->mCHCombo->SetItemIndex(5);
  Dialogs().AnswerResult(mrYes);
  Form1->MoveBtn->Click();
  EXPECT_FALSE(Emulated(3, 0).has_value());
  EXPECT_FALSE(Emulated(9, 5).has_value());
  EXPECT_TRUE(Messages().contains(
      QStringLiteral("The user could not be written back and is no longer on the ZOLT. Serial No.: ") +
      QString::fromLatin1(user.serialNo)));
  EXPECT_EQ(Form1->IWUCombo->Text(), QStringLiteral("3"));
  ExpectRowShowsEmulator(3, 0);
  EXPECT_EQ(Form1->SerialTxt->Text(), QString::fromLatin1(user.serialNo));
  EXPECT_EQ(Form1->UserTxt->Text(), QString::fromLatin1(user.name));
  EXPECT_EQ(Form1->LocalTxt->Text(), QString::fromLatin1(user.localNo));
  EXPECT_EQ(Form1->EditBtn->Caption(), CreateCaption);
  // Created again from the fields.
  Model.Normal(0x22, 0x20);
  Form1->EditBtn->Click();
  ASSERT_TRUE(Emulated(3, 0).has_value());
  EXPECT_EQ(Emulated(3, 0)->serialNo, user.serialNo);
  EXPECT_EQ(Emulated(3, 0)->name, user.name);
}

TEST_F(RegistrationTest, MoveBetweenMasterAndSlaveAsksFirst) {
  Connect();
  ChooseCard(3);
  const QByteArray serial = Emulated(3, 0)->serialNo;
  ChooseLine(0);
  Form1->mIWUCombo->SetText(QStringLiteral("9"));
  Form1->mCHCombo->SetItemIndex(5);
  Model.ClearRequests();
  // No leaves both cards unchanged and sends nothing. Yes moves the user to 9,5 and shows card 9.
  Dialogs().AnswerResult(mrNo);
  Form1->MoveBtn->Click();
  ASSERT_EQ(Dialogs().Records().size(), 1u);
  EXPECT_EQ(Dialogs().Records()[0].text,
            QStringLiteral("You are about to move a user from one ZOLT to another. "
                           "This will cause the handset to be disconnected !\rMove the user?"));
  EXPECT_TRUE(Model.Requests().empty());

  Dialogs().AnswerResult(mrYes);
  Form1->MoveBtn->Click();
  EXPECT_FALSE(Emulated(3, 0).has_value());
  ASSERT_TRUE(Emulated(9, 5).has_value());
  EXPECT_EQ(Emulated(9, 5)->serialNo, serial);
  EXPECT_EQ(Form1->IWUCombo->Text(), QStringLiteral("9"));
  for (int row = 0; row < 8; ++row) ExpectRowShowsEmulator(9, row);
}

// ---------------------------------------------------------------- move targets

TEST_F(RegistrationTest, MoveTargetsAreTheSystemsCards) {
  // Solo comes again after MasterSlave to show the target list shrinks back to 8 cards. Both card
  // lists must match in every case.
  const struct { zemu::DeviceKind kind; int cards; } cases[] = {
      {zemu::DeviceKind::Solo, 8}, {zemu::DeviceKind::MasterSlave, 16}, {zemu::DeviceKind::Solo, 8}};
  for (const auto& c : cases) {
    zemu::ApplyKind(Model, c.kind);
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    QStringList cards;
    for (int n = 0; n < c.cards; ++n) cards << QString::number(n);
    EXPECT_EQ(Form1->mIWUCombo->Items().ToStringList(), cards) << zemu::DeviceKindName(c.kind);
    EXPECT_EQ(Form1->mIWUCombo->Items().ToStringList(), Form1->IWUCombo->Items().ToStringList());
  }
}

// ---------------------------------------------------------------- re-entry

TEST_F(RegistrationTest, ClicksDuringATransactionStartNothingAndSaySo) {
  Connect();
  // Card 3 was shown, then marked for reading again (as a transaction does).
  ChooseCard(3);
  // Card 3 was read once. Choosing it during the busy delete shows the data read then, and since
  // it is marked not loaded, it is read in full when chosen afterwards.
  ZoltSystem->Card(3)->FUsersLoaded = false;
  ChooseCard(0);
  Model.ClearRequests();
  ChooseLine(1);
  Form1->mIWUCombo->SetText(QStringLiteral("0"));
  Form1->mCHCombo->SetItemIndex(6);
  // While the controller is asked to delete, the user clicks every button
  // again: each press is refused with the busy message.
  bool clicked = false;
  QString shownDuringDelete;
  // The observer acts on the first delete request. From there, six clicks (delete, edit, move,
  // reload and the two searches) each give the busy message and send nothing.
  Emu->SetUnitObserver([&](const zemu::Unit& u) {
    if (clicked || u.kind != zemu::UnitKind::Request || u.cls != 0x22 || u.cmd != 0x28) return;
    clicked = true;
    Form1->DelBtn->Click();
    Form1->SerialTxt->SetText(QStringLiteral("9999999999999"));
    Form1->EditBtn->Click();
    Form1->MoveBtn->Click();
    Form1->ReloadIWU1->Click();
    Form1->UseronLocalNo1->Click();
    Form1->GetuserwithLID1->Click();
    ChooseCard(3);  // shown as the model has it, read when shown next
    shownDuringDelete = Form1->Usergrid->Cells(2, 0);
  });
  Dialogs().AnswerResult(mrYes);
  Form1->DelBtn->Click();
  Emu->SetUnitObserver(nullptr);
  ASSERT_TRUE(clicked);
  EXPECT_EQ(shownDuringDelete, QString::fromLatin1(Emulated(3, 0)->serialNo));
  const QString question = Messages().value(0);
  // The first record is the delete question, followed by six busy captions from Form14. Only the
  // deleted line is read again.
  EXPECT_EQ(Messages(), QStringList{question} + QStringList(6, Form14->lblLinkBusy->Caption()));
  EXPECT_EQ(Count(0x28), 1);
  EXPECT_EQ(Count(0x20) + Count(0x24) + Count(0x26), 0);
  EXPECT_EQ(Count(0x22), 1) << "only the deleted line is read again";
  EXPECT_FALSE(Emulated(0, 1).has_value());
  EXPECT_FALSE(Emulated(0, 6).has_value());
  // Afterwards the page takes clicks again, and card 3 is read.
  Model.ClearRequests();
  ChooseCard(3);
  EXPECT_EQ(Count(0x22), 8);
  for (int row = 0; row < 8; ++row) ExpectRowShowsEmulator(3, row);
  ChooseCard(0);
  ChooseLine(2);
  Dialogs().AnswerResult(mrYes);
  Form1->DelBtn->Click();
  EXPECT_FALSE(Emulated(0, 2).has_value());
}

// ---------------------------------------------------------------- reload

TEST_F(RegistrationTest, ReloadReadsTheChosenCardAgain) {
  Connect();
  ChooseCard(3);
  // Card 3 is changed in the emulator after it was read. Reload reads all 8 lines, and the card
  // then counts as loaded.
  zemu::FillUsers(Model, 3, 2);
  Model.cards[3].users[6].reset();  // changed behind the program's back
  Model.ClearRequests();
  Form1->ReloadIWU1->Click();
  EXPECT_EQ(Count(0x22), 8);
  for (int row = 0; row < 8; ++row) ExpectRowShowsEmulator(3, row);
  Model.ClearRequests();
  ChooseCard(0);
  ChooseCard(3);
  EXPECT_EQ(Count(0x22), 0) << "a complete reload counts as loaded";
}

TEST_F(RegistrationTest, SearchItemsFollowThePage) {
  Connect(zemu::DeviceKind::Solo);
  // The reload and search items are shown on the Registration page only.
  const TMenuItem* items[] = {Form1->ReloadIWU1, Form1->UseronLocalNo1, Form1->GetuserwithLID1};
  for (const TMenuItem* item : items) EXPECT_TRUE(item->Visible()) << item->objectName().toStdString();
  Form1->PageControl1->SetActivePage(Form1->ZOLT);
  for (const TMenuItem* item : items) EXPECT_FALSE(item->Visible()) << item->objectName().toStdString();
}

TEST_F(RegistrationTest, SearchItemsDoNothingOnTheIsdnVoipSystem) {
  zemu::ApplyKind(Model, zemu::DeviceKind::IsdnVoip);
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  Model.ClearRequests();
  // On IsdnVoip the items are hidden. Clicked anyway, with a search answer queued, they send
  // nothing and show nothing.
  for (TMenuItem* item : {Form1->ReloadIWU1, Form1->UseronLocalNo1, Form1->GetuserwithLID1}) {
    EXPECT_FALSE(item->Visible()) << item->objectName().toStdString();
    TypeSearch(QStringLiteral("1"));
    item->Click();
  }
  EXPECT_TRUE(Model.Requests().empty());
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(RegistrationTest, IsdnVoipDeleteRemovesTheUserNamedByItsLocalNumber) {
  zemu::ApplyKind(Model, zemu::DeviceKind::IsdnVoip);
  Model.nicUsers[0] = {"201", "1234567890123", "", "", 0};
  Model.nicUsers[1] = {"202", "1234567890124", "", "", 0};
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  // The page's grid as the user list left it: a heading row, then the users.
  TStringGrid* grid = Form1->ISDNUserGrid;
  // Rows 1 and 2 are filled with "r<row>c<col>" so the test can see which cells a delete clears.
  // Column 3 holds the local numbers.
  grid->SetRowCount(4);
  for (int row = 1; row <= 2; ++row)
    for (int col = 0; col <= 8; ++col) grid->SetCells(col, row, QStringLiteral("r%1c%2").arg(row).arg(col));
  grid->SetCells(3, 1, QStringLiteral("201"));
  grid->SetCells(3, 2, QStringLiteral("202"));
  Form1->FNicCardStatus.FMasterUsers = 2;
  Form1->FNicCardStatus.FSlaveUsers = 0;
  Form1->SelSerial = QStringLiteral("1234567890124");
  Form1->NICSerialTxt->SetText(Form1->SelSerial);
  Model.ClearRequests();
  Dialogs().ClearRecords();

  // Asked first; No deletes nothing.
  Form1->NICLocalNoTxt->SetText(QStringLiteral("202"));
  Dialogs().AnswerResult(mrNo);
  Form1->Button16->Click();
  EXPECT_EQ(Messages(), QStringList{"Are you sure you want to delete user : 202"});
  EXPECT_TRUE(Model.Requests().empty());

  Dialogs().ClearRecords();
  Dialogs().AnswerResult(mrYes);
  Form1->Button16->Click();
  // Deleting 202 removes nicUsers entry 1, blanks columns 1 to 8 of its row and keeps column 0.
  EXPECT_EQ(Messages(), (QStringList{"Are you sure you want to delete user : 202", "Local number: 202 is deleted!"}));
  EXPECT_EQ(Model.nicUsers.count(1), 0u);
  EXPECT_EQ(Model.nicUsers.count(0), 1u);
  EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("r2c0"));  // the row keeps its number
  for (int col = 1; col <= 8; ++col) EXPECT_EQ(grid->Cells(col, 2), QString()) << col;
  EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("201"));
  EXPECT_TRUE(Form1->Button19->Enabled());

  // Nobody with that number: the controller's error is shown, the grid stays.
  Dialogs().ClearRecords();
  Form1->NICLocalNoTxt->SetText(QStringLiteral("209"));
  Form1->NICSerialTxt->SetText(QStringLiteral("other"));
  Dialogs().AnswerResult(mrYes);
  Form1->Button16->Click();
  EXPECT_EQ(Messages().last(), QStringLiteral("Error!!\rLocal number not found (Error 0x01)\r"));
  EXPECT_EQ(grid->Cells(3, 1), QStringLiteral("201"));
  EXPECT_FALSE(Form1->Button19->Enabled());

  // An empty local number sends nothing.
  Dialogs().ClearRecords();
  Model.ClearRequests();
  Form1->NICLocalNoTxt->SetText(QString());
  Dialogs().AnswerResult(mrYes);
  Form1->Button16->Click();
  EXPECT_EQ(Messages().last(), QStringLiteral("Local No. missing!!"));
  EXPECT_TRUE(Model.Requests().empty());
}

// ---------------------------------------------------------------- search

TEST_F(RegistrationTest, UserOnLocalNoShowsTheUsersCardAndLine) {
  Connect();
  // The third is on the row that is current already.
  const struct { int card, line; } cases[] = {{3, 4}, {3, 1}, {9, 1}, {0, 2}};
  // Each found user shows only the search form as a dialog, then the card, grid row and line list
  // of that user.
  for (const auto& c : cases) {
    Dialogs().ClearRecords();
    TypeSearch(QString::fromLatin1(Emulated(c.card, c.line)->localNo));
    Form1->UseronLocalNo1->Click();
    ASSERT_EQ(Dialogs().Records().size(), 1u);
    EXPECT_EQ(Dialogs().Records()[0].kind, plat::DialogRecord::Kind::Form);
    EXPECT_EQ(Form18->Label1->Caption(), QStringLiteral("Local No to search for:"));
    ExpectCurrentUser(c.card, c.line);
  }
}

TEST_F(RegistrationTest, UserOnLocalNoRefusals) {
  Connect(zemu::DeviceKind::Solo);
  using zemu::Frame;
  // Builds a forced answer to the 0x2A search from a three-byte head given per case and a fixed
  // 26-byte tail.
  const auto reply = [](const QByteArray& head) {
    return Frame{0x22, 0x23, head + QByteArray("Anna\0" "201\0\0\0" "0012345678901\0\0", 26), {}, {}};
  };
  const struct {
    const char* typed;
    std::optional<Frame> answer;  // none: the emulator's own
    const char* message;          // nullptr: the search form alone
  } cases[] = {
      {"abc", {}, "This is not a number !"},
      {"+201", {}, "This is not a number !"},
      {"20 1", {}, "This is not a number !"},
      {"999", {}, "No user with this No."},  // the controller stays silent
      {"201", reply(QByteArray("\x30\x38\x00", 3)), "Procedure stopped, Try again !"},  // line 8
      {"201", reply(QByteArray("\x30\x2F\x00", 3)), "Procedure stopped, Try again !"},  // line -1
      {"201", reply(QByteArray("\x30\x32\x01", 3)), "Procedure stopped, Try again !"},  // status: no user
      {"201", reply(QByteArray("\x89\x32\x00", 3)), "The number is out of range !"},    // no slave here
      {"201", reply(QByteArray("\x30\x32\x05", 3)), "No user with this No."},           // not a line reply
  };
  // Each case forces its reply if it has one, and Normal is restored afterwards. mid(1) drops the
  // search form's record. Only input that is not a number is refused without asking the
  // controller, and no case changes the shown card from 0.
  for (const auto& c : cases) {
    Dialogs().ClearRecords();
    Model.ClearRequests();
    if (c.answer) Model.ReplyWith(0x22, 0x2A, *c.answer);
    TypeSearch(QString::fromLatin1(c.typed));
    Form1->UseronLocalNo1->Click();
    Model.Normal(0x22, 0x2A);
    const QStringList texts = Messages().mid(1);
    EXPECT_EQ(texts, QStringList{QString::fromLatin1(c.message)}) << c.typed;
    const bool asked = QString::fromLatin1(c.message) != QLatin1String("This is not a number !");
    EXPECT_EQ(Count(0x2A), asked ? 1 : 0) << c.typed;
    EXPECT_EQ(Form1->IWUCombo->Text(), QStringLiteral("0")) << c.typed;
  }
  // Cancelled: nothing at all.
  Dialogs().ClearRecords();
  Model.ClearRequests();
  // No form answer is queued, so the search form closes without a search and nothing is sent.
  Form1->UseronLocalNo1->Click();
  EXPECT_EQ(Dialogs().Records().size(), 1u);
  EXPECT_TRUE(Model.Requests().empty());
}

TEST_F(RegistrationTest, GetUserWithLidShowsItsCardAndLine) {
  Connect();
  // LID = card × 8 + line: 27 gives 3,3, 73 gives 9,1 and 1 gives 0,1. LID 127 gives 15,7, the
  // last line of sixteen cards.
  const struct { const char* typed; int card, line; } found[] = {{"27", 3, 3}, {"73", 9, 1}, {"1", 0, 1}};
  for (const auto& c : found) {
    TypeSearch(QString::fromLatin1(c.typed));
    Form1->GetuserwithLID1->Click();
    EXPECT_EQ(Form18->Label1->Caption(), QStringLiteral("LID No. to Search for :"));
    ExpectCurrentUser(c.card, c.line);
    EXPECT_TRUE(Form1->isEnabled());
  }
  TypeSearch(QStringLiteral("127"));
  Form1->GetuserwithLID1->Click();
  EXPECT_EQ(Form1->IWUCombo->Text(), QStringLiteral("15"));
  EXPECT_EQ(Form1->Usergrid->Row(), 7);
  EXPECT_EQ(Form1->LidLabels[7]->Caption(), QStringLiteral("127"));

  // Values below 0 or from 128 up are out of range, and text that is not a whole number is "not a
  // number". Nothing is sent, and the shown card stays 15 from the last search found.
  const struct { const char* typed; const char* message; } refused[] = {
      {"128", "The number is out of range !"},         {"-1", "The number is out of range !"},
      {"99999999999", "The number is out of range !"}, {"abc", "This is not a number !"},
      {"1.5", "This is not a number !"},               {"-", "This is not a number !"},
  };
  for (const auto& c : refused) {
    Dialogs().ClearRecords();
    Model.ClearRequests();
    TypeSearch(QString::fromLatin1(c.typed));
    Form1->GetuserwithLID1->Click();
    EXPECT_EQ(Messages().mid(1), QStringList{QString::fromLatin1(c.message)}) << c.typed;
    EXPECT_TRUE(Model.Requests().empty());
    EXPECT_EQ(Form1->IWUCombo->Text(), QStringLiteral("15"));
  }
}

TEST_F(RegistrationTest, GetUserWithLidOfACardThisSystemLacks) {
  Connect(zemu::DeviceKind::Solo);
  // A Solo system has 8 cards, which is LIDs 0 to 63, so 64 is out of range and nothing is sent.
  TypeSearch(QStringLiteral("64"));
  Form1->GetuserwithLID1->Click();
  EXPECT_EQ(Messages().mid(1), QStringList{QStringLiteral("The number is out of range !")});
  EXPECT_EQ(Form1->IWUCombo->Text(), QStringLiteral("0"));
  EXPECT_TRUE(Model.Requests().empty());
}

}  // namespace
