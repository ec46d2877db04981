// The ISDN / VoIP Registration page against the controller emulator: the
// set-up from the card status, reading all users, Get User, the checks of
// Create and Edit and their frames, Delete All, Create All and sorting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenuBar>
#include <QRegularExpression>
#include <QMouseEvent>

#include "emulator/DeviceKinds.h"
#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

QT_BEGIN_NAMESPACE
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

using NicUser = zemu::DeviceModel::NicUser;

class IsdnPageTest : public MainWindowFixture {
 protected:
  // The ISDN/VoIP system with Master users on the solo or master part and
  // Slave users on the slave part (none: a solo system).
  void Connect(int master, int slave = -1) {
    zemu::ApplyKind(Model, zemu::DeviceKind::IsdnVoip);
    if (slave >= 0) Model.layout = zemu::DeviceModel::Layout::MasterSlave;
    Model.nicMaster = slave >= 0;
    Model.nicMasterPart.allowedUsers = static_cast<std::uint16_t>(master);
    Model.nicSlavePart.allowedUsers = static_cast<std::uint16_t>(std::max(slave, 0));
    Model.nicCapacity = master + std::max(slave, 0);
    Model.nicReadReplyKind = 1;
    Form1->ISDNUserGrid->SetTag(0);  // as a carrier change leaves it
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    ASSERT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet3);
    CardStatusReads = static_cast<int>(RequestCodes().filter(QRegularExpression(QStringLiteral("^22 45"))).size());
    Model.ClearRequests();
    Dialogs().ClearRecords();
  }

  int CardStatusReads = 0;  // 22 45 requests of the last connect

  static NicUser User(const char* local, const char* ipei, std::uint16_t ppid = 0, std::uint8_t slot = 0) {
    NicUser u;
    u.localNo = local;
    u.ipei = ipei;
    u.standbyText = QByteArray("Stby") + local;
    u.acNo = "99";
    u.slot = slot;
    u.ppid = ppid;
    return u;
  }

  QStringList Messages() {
    QStringList texts;
    for (const plat::DialogRecord& r : Dialogs().Records()) texts << r.text;
    return texts;
  }

  // The requests of class 2D (users) as "cmd data".
  QStringList UserRequests() const {
    QStringList out;
    for (const QString& code : RequestCodes())
      if (code.startsWith(QLatin1String("2d "))) out << code.mid(3);
    return out;
  }

  // The create requests among them.
  QStringList CreateRequests() const { return UserRequests().filter(QRegularExpression(QStringLiteral("^20 "))); }

  // Empties the card and runs Create All, answering its question with OK.
  void CreateAllOnAnEmptyCard() {
    Model.nicUsers.clear();
    Model.ClearRequests();
    Dialogs().ClearRecords();
    Dialogs().AnswerResult(mrOk);
    Form1->btnCreateAllUsers->Click();
  }

  QStringList Row(int row) const {
    QStringList cells;
    for (int col = 0; col <= 8; ++col) cells << Form1->ISDNUserGrid->Cells(col, row);
    return cells;
  }

  void ExpectPageIdle() {
    EXPECT_TRUE(Form1->GroupBox17->isEnabled());
    EXPECT_TRUE(Form1->gbGetUser->isEnabled());
    EXPECT_TRUE(Form1->ISDNUserGrid->isEnabled());
    EXPECT_FALSE(Form1->btnStop->Visible());
    EXPECT_TRUE(Form1->GetUserBtn->Visible());
    EXPECT_TRUE(Form1->btnDeleteAllUsers->Visible());
    EXPECT_TRUE(Form1->btnCreateAllUsers->Visible());
    EXPECT_FALSE(Form1->lblReadAllUsers->Visible());
    EXPECT_TRUE(Form1->Menu->Bar()->isEnabled());
  }

  void SetFields(const QString& serial, const QString& local, const QString& ac = {}, const QString& standby = {}) {
    Form1->NICSerialTxt->SetText(serial);
    Form1->NICLocalNoTxt->SetText(local);
    Form1->NICACTxt->SetText(ac);
    Form1->NICStdByTxt->SetText(standby);
  }
};

TEST_F(IsdnPageTest, SetUpReadsTheCardStatusOnceAndBuildsTheRows) {
  struct Case {
    int master, slave, rows;
    QStringList slotItems;
  };
  const Case cases[] = {{4, -1, 5, {"Solo/Master"}}, {3, 2, 6, {"Master", "Slave"}}};
  for (const Case& c : cases) {
    Connect(c.master, c.slave);
    TStringGrid* grid = Form1->ISDNUserGrid;
    EXPECT_EQ(grid->RowCount(), c.rows);
    EXPECT_EQ(Row(0), (QStringList{"", "Serial No.", "AC No.", "Local No.", "Standby text", "PPID", "ZOLT",
                                   "Part number", "PCS"}));
    EXPECT_EQ(Row(c.rows - 1), (QStringList{QString::number(c.rows - 1), "", "", "", "", "", "", "", ""}));
    EXPECT_EQ(Form1->lblNumberOfAllowedUsersNumber->Caption(), QString::number(c.rows - 1));
    EXPECT_EQ(Form1->cbMasterSlave->Items().ToStringList(), c.slotItems);
    EXPECT_EQ(Form1->ComboBox5->Text(), "Local No");
    EXPECT_FALSE(Form1->Phone1->Visible());
    // The main window may be sized and maximised from now on.
    EXPECT_TRUE(Form1->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_NE(Form1->minimumSize(), Form1->maximumSize());
    EXPECT_EQ(grid->Tag(), 1);
    EXPECT_EQ(CardStatusReads, 1) << "the connect reads the card status once";
    // Shown again: nothing is read.
    Form1->PageControl1->SetActivePage(Form1->QDV);
    Form1->PageControl1->SetActivePage(Form1->TabSheet3);
    EXPECT_FALSE(RequestCodes().contains("22 45"));
  }
}

TEST_F(IsdnPageTest, MissingSlavePartShowsTheMastersUsersAndSetsUpAgainLater) {
  zemu::ApplyKind(Model, zemu::DeviceKind::IsdnVoip);
  Model.nicMaster = true;
  Model.nicMasterPart.allowedUsers = 3;
  // The master's part only: the reply without the slave's frame.
  Model.ReplyWith(0x22, 0x45, zemu::Frame{0x22, 0x46, QByteArray::fromHex("01010300000000000000000000"), {}, {}});
  Form1->ISDNUserGrid->SetTag(0);
  ConnectWindow();
  EXPECT_EQ(Form1->ISDNUserGrid->RowCount(), 4);
  EXPECT_TRUE(MessageTexts().contains(Form1->lblNicSlavePartMissing->Caption()));
}

// A card status that does not come at the connect leaves the page without
// user rows; it is not asked again at every showing, only once the marker
// is set back (a carrier change, Preferences before a restore).
TEST_F(IsdnPageTest, ACardStatusWithoutAnswerIsReadAgainOnlyAfterTheMarkerIsSetBack) {
  zemu::ApplyKind(Model, zemu::DeviceKind::IsdnVoip);
  Model.nicMasterPart.allowedUsers = 3;
  Model.Silence(0x22, 0x45);
  Form1->ISDNUserGrid->SetTag(0);
  ConnectWindow();
  ASSERT_EQ(Form1->PageControl1->ActivePage(), Form1->TabSheet3);
  EXPECT_EQ(RequestCodes().filter(QRegularExpression(QStringLiteral("^22 45"))).size(), 1);
  EXPECT_EQ(Form1->ISDNUserGrid->RowCount(), 1);
  EXPECT_EQ(Form1->lblNumberOfAllowedUsersNumber->Caption(), "0");
  Model.Normal(0x22, 0x45);
  Model.ClearRequests();
  Form1->PageControl1->SetActivePage(Form1->QDV);
  Form1->PageControl1->SetActivePage(Form1->TabSheet3);
  EXPECT_FALSE(RequestCodes().contains("22 45"));
  Form1->PageControl1->SetActivePage(Form1->QDV);
  Form1->ISDNUserGrid->SetTag(0);  // as a carrier change leaves it
  Form1->PageControl1->SetActivePage(Form1->TabSheet3);
  EXPECT_EQ(RequestCodes(), QStringList{"22 45"});
  EXPECT_EQ(Form1->ISDNUserGrid->RowCount(), 4);
}

TEST_F(IsdnPageTest, ReadAllPacksTheUsersAndNamesThePositionsThatDidNotAnswer) {
  Connect(6);
  Model.nicUsers[0] = User("201", "11111 1111111", 4);
  Model.nicUsers[2] = User("202", "22222 2222222", 5, 8);
  Model.nicUsers[3] = User("203", "33333 3333333");
  Model.nicUsers[5] = User("205", "55555 5555555");
  Model.nicSilentPositions = {3};
  Form1->GetUserBtn->Click();
  EXPECT_EQ(UserRequests().size(), 6);
  EXPECT_EQ(UserRequests().first(), "22 000002000000");
  EXPECT_EQ(Row(1), (QStringList{"1", "11111 1111111", "99", "201", "Stby201", "4", "Solo/Master", "PN1", "P1"}));
  EXPECT_EQ(Row(2), (QStringList{"2", "22222 2222222", "99", "202", "Stby202", "5", "Slave", "PN1", "P1"}));
  EXPECT_EQ(Row(3).at(3), "205");
  EXPECT_EQ(Row(4), (QStringList{"4", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(Messages(), QStringList{"Positions that did not answer: 1"});
  EXPECT_FALSE(Form1->btnCreateAllUsers->Enabled());
  ExpectPageIdle();
}

TEST_F(IsdnPageTest, StopEndsReadAllAndDeleteAllBetweenTwoPositions) {
  Connect(6);
  for (int p = 0; p < 6; ++p) Model.nicUsers[p] = User(QByteArray::number(200 + p), "11111 111111" + QByteArray::number(p));
  // STOP pressed while the second request waits for its answer.
  int requests = 0;
  Emu->SetUnitObserver([&](const zemu::Unit& u) {
    if (u.cls == 0x2D && ++requests == 2) {
      EXPECT_TRUE(Form1->btnStop->Visible());
      EXPECT_FALSE(Form1->GroupBox17->isEnabled());
      EXPECT_FALSE(Form1->Menu->Bar()->isEnabled());
      Form1->btnStop->Click();
    }
  });
  Form1->GetUserBtn->Click();
  EXPECT_EQ(UserRequests().size(), 2);
  EXPECT_EQ(Row(1).at(3), "200");
  EXPECT_EQ(Row(2).at(3), "");  // the read in which STOP came stores nothing
  ExpectPageIdle();

  // Delete All: the grid stays as it was.
  requests = 0;
  Model.ClearRequests();
  Dialogs().AnswerResult(mrYes);
  Form1->btnDeleteAllUsers->Click();
  EXPECT_EQ(UserRequests().size(), 2);
  EXPECT_EQ(Model.nicUsers.size(), 4u);
  EXPECT_EQ(Row(1).at(3), "200");
  ExpectPageIdle();
  Emu->SetUnitObserver(nullptr);
}

TEST_F(IsdnPageTest, DeleteAllEmptiesTheGridOnlyWhenEveryPositionWasDeleted) {
  Connect(4);
  for (int p = 0; p < 3; ++p) Model.nicUsers[p] = User(QByteArray::number(200 + p), "11111 111111" + QByteArray::number(p));
  Form1->GetUserBtn->Click();
  Model.nicDeleteErrors[1] = 0x04;
  Model.ClearRequests();
  Dialogs().ClearRecords();
  Dialogs().AnswerResult(mrYes);
  Form1->btnDeleteAllUsers->Click();
  EXPECT_EQ(UserRequests(), (QStringList{"28 000002000000", "28 000002010000", "28 000002020000", "28 000002030000"}));
  EXPECT_EQ(Messages(), (QStringList{"Are you sure you want to delete user : All Users",
                                     "Positions that could not be deleted: 1"}));
  EXPECT_EQ(Row(1).at(3), "200");
  ExpectPageIdle();

  Model.nicDeleteErrors.clear();
  Dialogs().ClearRecords();
  Dialogs().AnswerResult(mrYes);
  Form1->btnDeleteAllUsers->Click();
  EXPECT_TRUE(Model.nicUsers.empty());
  EXPECT_EQ(Row(1), (QStringList{"1", "", "", "", "", "", "", "", ""}));
  EXPECT_EQ(Messages().size(), 1);
}

TEST_F(IsdnPageTest, GetUserAsksByLocalNumberIndexOrIpei) {
  Connect(4);
  Model.nicUsers[2] = User("201", "12345 1234567", 7, 0);
  struct Case {
    int item;
    QString typed, request, shownIpei;
  };
  const Case cases[] = {
      {0, "201", "22 00000132303100", "12345 1234567"},
      {1, "2", "22 000002020000", "12345 1234567"},
      {2, "123451234567", "22 0000033132333435203132333435363700", "12345 1234567"},
      {1, "-1", "", ""},
      {1, "$10", "", ""},
  };
  for (const Case& c : cases) {
    Model.ClearRequests();
    Form1->ComboBox5->SetItemIndex(c.item);
    Form1->Edit7->SetText(c.typed);
    QChar enter = QLatin1Char('\r');
    Form1->Edit7KeyPress(enter);
    EXPECT_TRUE(enter.isNull());
    EXPECT_EQ(UserRequests(), c.request.isEmpty() ? QStringList{} : QStringList{c.request}) << c.typed.toStdString();
    EXPECT_EQ(Form1->NICSerialTxt->Text(), c.shownIpei);
    if (!c.shownIpei.isEmpty()) {
      EXPECT_EQ(Form1->NICLocalNoTxt->Text(), "201");
      EXPECT_EQ(Form1->edtPPID->Text(), "7");
    }
  }
  EXPECT_EQ(Form1->Edit7->Text(), "$10");
  EXPECT_TRUE(Messages().contains("Data invalid, Check the Data and try again !"));
}

TEST_F(IsdnPageTest, CreateChecksTheFieldsBeforeAnythingIsSent) {
  Connect(4);
  struct Case {
    const char *serial, *local, *ac;
    bool sent;
  };
  const Case cases[] = {
      {"65535 1048575", "201", "99", true},   {"65536 1048575", "202", "99", false},
      {"65535 1048576", "203", "99", false},  {"6553 1048575", "204", "99", false},
      {"12345 12345678", "205", "99", false}, {"12345 1234567", "", "99", false},
      {"12345 1234567", "206", "9 9", false}, {"-1234 0000001", "207", "", false},
      {"1234a 1234567", "208", "", false},
  };
  for (const Case& c : cases) {
    Model.ClearRequests();
    Dialogs().ClearRecords();
    SetFields(c.serial, c.local, c.ac);
    Form1->Button17->Click();
    EXPECT_EQ(!UserRequests().isEmpty(), c.sent) << c.serial << " " << c.local;
    if (!c.sent) {
      EXPECT_EQ(Messages(), QStringList{"Data invalid, Check the Data and try again !"});
    }
  }
  // The created user fills the first empty row; the PPID cell stays empty.
  EXPECT_EQ(Row(1), (QStringList{"1", "65535 1048575", "99", "201", "", "", "Solo/Master", "", ""}));
  EXPECT_EQ(Model.nicUsers.size(), 1u);

  // The backup file's separator is refused at entry.
  Model.ClearRequests();
  Dialogs().ClearRecords();
  SetFields("12345 1234567", "209", "", QStringLiteral("a\u00a7b"));
  Form1->Button17->Click();
  EXPECT_TRUE(UserRequests().isEmpty());
  EXPECT_EQ(Messages(), QStringList{QStringLiteral("The character \u00a7 cannot be used in the user data. Field: Standby text")});
}

TEST_F(IsdnPageTest, EditAsksAndSendsUnchangedTextsEmptyAndAClearedTextAsBlank) {
  Connect(3);
  Model.nicUsers[0] = User("201", "12345 0123456", 9);
  Form1->GetUserBtn->Click();
  Form1->ISDNUserGridSelectCell(1, 1);
  EXPECT_TRUE(Form1->Button19->Enabled());
  EXPECT_EQ(Form1->NicSel.SelLocalNo, "201");

  // Cancel sends nothing.
  Model.ClearRequests();
  Dialogs().ClearRecords();
  Dialogs().AnswerResult(mrCancel);
  Form1->Button19->Click();
  EXPECT_EQ(Messages(), QStringList{"ReWrite number: 201?"});
  EXPECT_TRUE(UserRequests().isEmpty());

  // Nothing changed: every text empty.
  Dialogs().AnswerResult(mrOk);
  Form1->Button19->Click();
  EXPECT_EQ(UserRequests(), QStringList{"24 0000323031000200000000"});

  // The standby text cleared, the local number changed.
  Model.ClearRequests();
  Form1->NICStdByTxt->SetText(QString());
  Form1->NICLocalNoTxt->SetText("301");
  Dialogs().AnswerResult(mrOk);
  Form1->Button19->Click();
  EXPECT_EQ(UserRequests(), QStringList{"24 000032303100020033303100200000"});
  // The PPID is read again with the user; part number and PCS stay.
  EXPECT_EQ(Row(1), (QStringList{"1", "12345 0123456", "99", "301", "", "", "Solo/Master", "PN1", "P1"}));
  EXPECT_EQ(Model.nicUsers[0].localNo, "301");

  // A serial number typed over: refused.
  Model.ClearRequests();
  Dialogs().ClearRecords();
  Form1->NICSerialTxt->SetText("12345 0123457");
  EXPECT_FALSE(Form1->Button19->Enabled());
  Form1->Button19->Click();
  EXPECT_EQ(Messages(), QStringList{"Serial No. have been changed!! Aborting!!"});
  EXPECT_TRUE(UserRequests().isEmpty());
}

TEST_F(IsdnPageTest, CreateAllChecksThePositionsThenCreatesWithThePpidPlusOne) {
  Connect(4, 0);
  Model.nicUsers[1] = User("201", "12345 1234567");
  const auto fill = [&] {
    Form1->ClearNicRows(4);
    Form1->SetNicRow(1, {"11111 1111111", "1", "301", "S1", "4", "Solo/Master", "", ""});
    Form1->SetNicRow(2, {"", "", "", "", "", "", "", ""});
    Form1->SetNicRow(3, {"22222 2222222", "2", "302", "S2", "", "Slave", "", ""});
    Form1->SetNicRow(4, {"33333 3333333", "3", "301", "S3", "6", "", "", ""});
  };
  fill();
  Dialogs().AnswerResult(mrOk);
  Form1->btnCreateAllUsers->Click();
  EXPECT_EQ(UserRequests(), (QStringList{"22 000002000000", "22 000002010000"}));
  const QString clean = QStringList{"One or more users users already on card!", "",
                                    "To delete the users on the ISDN/VoIP card: ",
                                    "  1. In the Preferences window click \"Backup EEPROM Data to PC\".",
                                    "  2. In the main window click \"Delete All Users\" button.",
                                    "  3. In the Preferences window click \"Restore EEPROM Data to ZOLT\".",
                                    "  4. Then try again"}
                            .join("\r\n");
  EXPECT_EQ(Messages().last(), clean);
  ExpectPageIdle();

  // An empty card: rows created in order, PPID + 1 (an empty cell 0); the
  // fourth has a local number in use and ends the run.
  CreateAllOnAnEmptyCard();
  const QStringList creates = CreateRequests();
  ASSERT_EQ(creates.size(), 3);
  EXPECT_TRUE(creates[0].startsWith("20 0500" + QString::fromLatin1(QByteArray("301").toHex()) + "000200"));
  EXPECT_TRUE(creates[1].startsWith("20 0000" + QString::fromLatin1(QByteArray("302").toHex()) + "000208"));
  EXPECT_EQ(Model.nicUsers.size(), 2u);
  EXPECT_EQ(Model.nicUsers[0].ppid, 4);
  EXPECT_EQ(Model.nicUsers[1].slot, 8);
  // The refusal's flags, then where the run stopped.
  ASSERT_GE(Messages().size(), 2);
  EXPECT_EQ(Messages()[Messages().size() - 2], "Error!!\rLocal number not valid (Error 0x40)\r");
  EXPECT_EQ(Messages().last(), "Create All Users stopped at row 4, local number 301.");
  ExpectPageIdle();
}

TEST_F(IsdnPageTest, CreateAndCreateAllSayWhenTheControllerDoesNotAnswer) {
  Connect(4, 0);
  Model.Silence(0x2D, 0x20);
  SetFields("12345 0123456", "201", "99");
  Form1->Button17->Click();
  EXPECT_EQ(Messages(), QStringList{"The ZOLT did not answer. Nothing was changed for the local number 201."});
  EXPECT_EQ(Row(1), (QStringList{"1", "", "", "", "", "", "", "", ""}));

  Dialogs().ClearRecords();
  Model.ClearRequests();
  Form1->ClearNicRows(4);
  Form1->SetNicRow(2, {"11111 1111111", "1", "301", "S1", "", "Solo/Master", "", ""});
  Form1->SetNicRow(3, {"22222 2222222", "2", "302", "S2", "", "Solo/Master", "", ""});
  Dialogs().AnswerResult(mrOk);
  Form1->btnCreateAllUsers->Click();
  EXPECT_EQ(CreateRequests().size(), 1);  // stopped at the first unanswered create
  EXPECT_EQ(Messages().last(), "The ZOLT did not answer.\r\nCreate All Users stopped at row 2, local number 301.");
  ExpectPageIdle();
}

// A read by position may name the user it returns by local number (kind 1),
// by position (kind 2) or by IPEI (kind 3); only kind 1 carries the local
// number. Read All keeps every user and names the rows that came without
// one; Create All leaves those rows out and names them.
TEST_F(IsdnPageTest, ReadAllTakesEveryReplyKindAndCreateAllNamesRowsWithoutLocalNumber) {
  struct Case {
    std::uint8_t kind;
    const char* local;  // the local number the row shows
  };
  for (const Case c : {Case{1, "202"}, Case{2, ""}, Case{3, ""}}) {
    SCOPED_TRACE(int(c.kind));
    Connect(3);
    Model.nicReadReplyKind = c.kind;
    Model.nicUsers.clear();
    Model.nicUsers[1] = User("202", "22222 2222222", 5, 0);
    Form1->GetUserBtn->Click();
    EXPECT_EQ(Row(1), (QStringList{"1", "22222 2222222", "99", c.local, "Stby202", "5", "Solo/Master", "PN1", "P1"}));
    EXPECT_EQ(Row(2), (QStringList{"2", "", "", "", "", "", "", "", ""}));
    const QStringList warned =
        c.kind == 1 ? QStringList{} : QStringList{"The ZOLT sent these users without their local number (rows): 1"};
    EXPECT_EQ(Messages(), warned);
    ExpectPageIdle();

    CreateAllOnAnEmptyCard();
    EXPECT_EQ(CreateRequests().size(), c.kind == 1 ? 1 : 0);
    if (c.kind == 1) {
      EXPECT_EQ(Model.nicUsers.size(), 1u);
      EXPECT_EQ(Messages().size(), 1);  // only the question: nothing was left out
    } else {
      EXPECT_EQ(Messages().last(), "Not created, because their local number is missing (rows): 1");
    }
    ExpectPageIdle();
  }
}

TEST_F(IsdnPageTest, TheGridsColumnsAndRowsAreSizedByDraggingTheirBorders) {
  Connect(3);
  TStringGrid* grid = Form1->ISDNUserGrid;
  const auto send = [&](QEvent::Type type, QPoint at) {
    QMouseEvent e(type, at, grid->viewport()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &e);
  };
  // Column 1's right border in the heading row, dragged 30 pixels right.
  const int width = grid->ColWidths(1);
  const int border = grid->columnViewportPosition(1) + width;
  const int y = grid->RowHeights(0) / 2;
  send(QEvent::MouseButtonPress, {border, y});
  send(QEvent::MouseMove, {border + 30, y});
  send(QEvent::MouseButtonRelease, {border + 30, y});
  EXPECT_EQ(grid->ColWidths(1), width + 30);
  // Row 1's lower border in the number column, dragged 10 pixels down.
  const int height = grid->RowHeights(1);
  const int bottom = grid->rowViewportPosition(1) + height;
  send(QEvent::MouseButtonPress, {5, bottom});
  send(QEvent::MouseMove, {5, bottom + 10});
  send(QEvent::MouseButtonRelease, {5, bottom + 10});
  EXPECT_EQ(grid->RowHeights(1), height + 10);
  // A press inside a heading still sorts; nothing was sized there.
  EXPECT_EQ(Row(1), (QStringList{"1", "", "", "", "", "", "", "", ""}));
}

TEST_F(IsdnPageTest, CreateAllOnACardWithoutUsersSaysSo) {
  Connect(0);
  EXPECT_EQ(Form1->ISDNUserGrid->RowCount(), 1);
  Dialogs().AnswerResult(mrOk);
  Form1->btnCreateAllUsersClick();
  EXPECT_TRUE(UserRequests().isEmpty());
  EXPECT_EQ(Messages().last(), "The ISDN/VoIP card allows no users.");
}

TEST_F(IsdnPageTest, AHeadingPressSortsByItsKeyOrder) {
  Connect(5);
  Form1->SetNicRow(1, {"b", "2", "30", "x", "", "", "", ""});
  Form1->SetNicRow(3, {"A", "1", "9", "y", "", "", "", ""});
  Form1->SetNicRow(4, {"c", "1", "10", "x", "", "", "", ""});
  TStringGrid* grid = Form1->ISDNUserGrid;
  const auto press = [&](int col) {
    int x = 0;
    for (int c = 0; c < col; ++c) x += grid->ColWidths(c);
    Form1->ISDNUserGridMouseDown(x + 2, grid->RowHeights(0) / 2);
  };
  const auto serials = [&] {
    QStringList s;
    for (int r = 1; r < grid->RowCount(); ++r) s << grid->Cells(1, r);
    return s;
  };
  struct Case {
    int col;
    QStringList order;
  };
  const Case cases[] = {{1, {"A", "b", "c", "", ""}},  // case folded
                        {2, {"c", "A", "b", "", ""}},  // AC 1 then local "10" < "9"
                        {3, {"c", "b", "A", "", ""}},  // "10" < "30" < "9"
                        {4, {"c", "b", "A", "", ""}},  // x 10, x 30, y
                        {0, {"c", "b", "A", "", ""}}};  // column 0 does not sort
  for (const Case& c : cases) {
    press(c.col);
    EXPECT_EQ(serials(), c.order) << c.col;
  }
  EXPECT_EQ(grid->Cells(0, 2), "2");
  // Below the heading row nothing is sorted.
  Form1->SetNicRow(1, {"z", "", "", "", "", "", "", ""});
  Form1->ISDNUserGridMouseDown(grid->ColWidths(0) + 2, grid->RowHeights(0) + 3);
  EXPECT_EQ(grid->Cells(1, 1), "z");
}

TEST_F(IsdnPageTest, TheCardListDoesNotGrowAtAReconnect) {
  Connect(2);
  const int cards = Form1->ZOLTIWUCombo->Items().Count();
  Form1->FocusWelcomePage();
  Form1->FocusWelcomePage();
  EXPECT_EQ(Form1->ZOLTIWUCombo->Items().Count(), cards);
  EXPECT_EQ(cards, 8);
}

}  // namespace


