// The Registration page against the controller emulator: the users of the
// chosen card, deleting, creating and editing a user, and the checks made
// before anything is sent.
#include <gtest/gtest.h>

#include "emulator/DeviceKinds.h"
#include "platform/Forms.h"
#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

namespace {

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
    Form1->IWUCombo->SetText(QString::number(card));
    Form1->IWUCombo->OnChange();
  }
  void ChooseLine(int line) {
    Form1->CHCombo->SetItemIndex(line);
    Form1->CHCombo->OnChange();
  }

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

  QStringList Messages() const {
    QStringList texts;
    for (const plat::DialogRecord& r : const_cast<RegistrationTest*>(this)->Dialogs().Records()) texts << r.text;
    return texts;
  }

  const std::optional<zemu::DeviceModel::User>& Emulated(int card, int line) const {
    return Model.cards[card].users[line];
  }

  // The grid row as the emulator holds that line.
  void ExpectRowShowsEmulator(int card, int row) {
    const auto& u = Emulated(card, row);
    TStringGrid* g = Form1->Usergrid;
    if (!u) {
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

  struct Case { int card; int firstLid; };
  for (const Case c : {Case{3, 24}, Case{9, 72}, Case{2, 16}}) {
    Model.ClearRequests();
    ChooseCard(c.card);
    EXPECT_EQ(Count(0x22), 8) << c.card;
    for (int row = 0; row < 8; ++row) {
      ExpectRowShowsEmulator(c.card, row);
      EXPECT_EQ(Form1->LidLabels[row]->Caption(), QString::number(c.firstLid + row));
    }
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
  Form1->Usergrid->SetRow(6);
  EXPECT_EQ(Form1->CHCombo->ItemIndex(), 6);
  EXPECT_EQ(Form1->SerialTxt->Text(), QString());
  EXPECT_EQ(Form1->EditBtn->Caption(), CreateCaption);
  EXPECT_FALSE(Form1->DelBtn->Enabled());
  EXPECT_FALSE(Form1->MoveBtn->Enabled());
}

// ---------------------------------------------------------------- delete

TEST_F(RegistrationTest, DeleteAsksAndRemovesTheUser) {
  Connect();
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
  SetFields(QString(13, QLatin1Char(' ')), QStringLiteral("201"), QStringLiteral("Anna"));
  Form1->EditBtn->Click();
  ASSERT_EQ(Count(0x20), 1);
  EXPECT_TRUE(Model.Requests().front().data.contains(QByteArray(13, ' ')));
}

TEST_F(RegistrationTest, FieldsTakeNoMoreThanTheirRequestHolds) {
  Connect();
  const struct { TEdit* edit; int length; } fields[] = {{Form1->SerialTxt, 13}, {Form1->ACTxt, 8},
                                                        {Form1->UserTxt, 10},   {Form1->LocalTxt, 12},
                                                        {Form1->StandTxt, 24},  {Form1->PresentTxt, 32}};
  for (const auto& f : fields) {
    f.edit->SetText(QString(40, QLatin1Char('x')));
    EXPECT_EQ(f.edit->Text().size(), f.length) << f.edit->objectName().toStdString();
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

TEST_F(RegistrationTest, MoveBetweenMasterAndSlaveAsksFirst) {
  Connect();
  ChooseCard(3);
  const QByteArray serial = Emulated(3, 0)->serialNo;
  ChooseLine(0);
  Form1->mIWUCombo->SetText(QStringLiteral("9"));
  Form1->mCHCombo->SetItemIndex(5);
  Model.ClearRequests();
  Dialogs().AnswerResult(mrNo);
  Form1->MoveBtn->Click();
  ASSERT_EQ(Dialogs().Records().size(), 1u);
  EXPECT_EQ(Dialogs().Records()[0].text,
            QStringLiteral("You are about to move a user from one ZOLT to another. "
                           "This will cause the handset to be disconnected !"));
  EXPECT_TRUE(Model.Requests().empty());

  Dialogs().AnswerResult(mrYes);
  Form1->MoveBtn->Click();
  EXPECT_FALSE(Emulated(3, 0).has_value());
  ASSERT_TRUE(Emulated(9, 5).has_value());
  EXPECT_EQ(Emulated(9, 5)->serialNo, serial);
  EXPECT_EQ(Form1->IWUCombo->Text(), QStringLiteral("9"));
  for (int row = 0; row < 8; ++row) ExpectRowShowsEmulator(9, row);
}

}  // namespace
