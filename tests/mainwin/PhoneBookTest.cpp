// The phone-book window against the emulator: the book is read entry by entry
// into the grid, and Add, Edit and Delete change the controller's book and
// the grid together, with a message for every refusal and silence.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include "device/api/Comm_services_api.h"
#include "mainwin/Ph_Book.h"
#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

namespace {

// The two message texts the tests wait for or expect: a finished load, and a change the controller
// never answered.
const QString Completed = QStringLiteral("Load of Phonebook completed !");
const QString CommError = QStringLiteral("Communication Error");

// One grid data row: the three cell texts and the slot of the entry it carries, -1 for a row
// without one; == compares every field, and << prints a row in gtest's failure messages.
struct Row {
  QString name, firm, number;
  int slot;
  bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << '{' << r.name.toStdString() << '|' << r.firm.toStdString() << '|' << r.number.toStdString() << '|'
            << r.slot << '}';
}

class PhoneBookTest : public MainWindowFixture {
 protected:
  // The load's 10 s without entries must stay well above a loaded machine's delays.
  PhoneBookTest() { Scale = 0.05; }
  void SetUp() override {
    MainWindowFixture::SetUp();
    CheckTimer->SetEnabled(true);
  }
  void TearDown() override {
    // The phone-book window is hidden before the base TearDown closes the link and the emulator,
    // with 50 ms in between.
    Form11->Hide();
    plat::WaitFor(50);
    MainWindowFixture::TearDown();
  }

  // Opens the window and waits for the end of the book and its message.
  void OpenAndLoad() {
    Form1->Phone1Click();
    // The wait ends only once loading has stopped and the completion message was shown; the
    // records are then cleared so each test sees only its own messages.
    ASSERT_TRUE(plat::WaitUntil([this] { return !Form11->Loading() && MessageTexts().contains(Completed); }, 200000))
        << MessageTexts().join('|').toStdString();
    Dialogs().ClearRecords();
  }

  // The grid's data rows: texts and the slot each row carries (-1: none).
  std::vector<Row> Rows() const {
    std::vector<Row> rows;
    TStringGrid* g = Form11->Phone_Book_Grid;
    // Row 0 holds the column titles, so data rows start at 1; the last one is the empty row used
    // for additions.
    for (int r = 1; r < g->RowCount(); ++r) {
      const auto& e = Form11->Entry(r);
      rows.push_back({g->Cells(0, r), g->Cells(1, r), g->Cells(2, r), e ? e->FIndex : -1});
    }
    return rows;
  }

  void Choose(int row) {
    Form11->Phone_Book_Grid->SetRow(row);
    // Fails the test if the grid did not move to the row asked for.
    ASSERT_EQ(Form11->Phone_Book_Grid->Row(), row);
  }

  void Type(const QString& name, const QString& firm, const QString& number) {
    Form11->Edit1->SetText(name);
    Form11->Edit2->SetText(firm);
    Form11->Edit3->SetText(number);
  }

  // Every byte the emulator received since its log was cleared, as space-separated hexadecimal
  // pairs.
  QString Wire() const { return QString::fromLatin1(Emu->Received().toHex(' ')); }

  // An unsolicited book entry of class 29, command 23, as the load receives them.
  static zemu::Frame EntryFrame(const QByteArray& data) { return zemu::Frame{0x29, 0x23, data, {}, {}}; }
};

TEST_F(PhoneBookTest, TheBookFillsTheGridWithOneEmptyRowChosenAtTheBottom) {
  struct Case {
    const char* what;
    std::map<int, zemu::DeviceModel::PhoneEntry> book;
    std::vector<Row> rows;
  };
  const std::vector<Case> cases = {
      {"empty book", {}, {{"", "", "", -1}}},
      {"three entries",
       {{1, {"Bob", "Acme", "555"}}, {3, {"Al", "Zelk", "12"}}, {16, {"Cy", "Dot", "9"}}},
       {{"Bob", "Acme", "555", 1}, {"Al", "Zelk", "12", 3}, {"Cy", "Dot", "9", 16}, {"", "", "", -1}}},
      {"an empty name keeps its row",
       {{2, {"", "Firm", "1"}}, {5, {"Eve", "", "2"}}},
       {{"", "Firm", "1", 2}, {"Eve", "", "2", 5}, {"", "", "", -1}}},
      {"a ';' stays in its text",
       {{4, {"A;B", "x;", "1;2;3"}}},
       {{"A;B", "x;", "1;2;3", 4}, {"", "", "", -1}}},
  };
  // Each case loads the book afresh into a window that is hidden again at its end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model.phoneBook = c.book;
    Emu->ClearLog();
    OpenAndLoad();
    // The load request must appear among the bytes sent.
    EXPECT_TRUE(Wire().contains("00 29 22 02 00 00 10 1e 4d 10 17 00")) << Wire().toStdString();
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(Form11->Phone_Book_Grid->Cells(0, 0), "Name");
    EXPECT_EQ(Form11->Phone_Book_Grid->Cells(2, 0), "Phone No.");
    // The chosen row is the empty bottom one: its index equals the number of data rows, e.g. 4 for
    // three entries.
    EXPECT_EQ(Form11->Phone_Book_Grid->Row(), static_cast<int>(c.rows.size()));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // On the empty row only Add is offered; Edit and Delete are off.
    EXPECT_TRUE(Form11->Button1->isEnabled());
    EXPECT_FALSE(Form11->Button2->isEnabled());
    EXPECT_FALSE(Form11->Button4->isEnabled());
    Form11->Hide();
  }
}

TEST_F(PhoneBookTest, DeleteSendsTheSlotAndTheRowsBelowMoveUp) {
  // The map sorts by slot, so the rows come out as slots 1, 3, 16.
  Model.phoneBook = {{1, {"Bob", "Acme", "555"}}, {16, {"Al", "Zelk", "12"}}, {3, {"Cy", "Dot", "9"}}};
  OpenAndLoad();
  Choose(3);  // slot 16: the map's order puts it last
  ASSERT_EQ(Rows()[2].slot, 16);
  // Row 2 is Cy in slot 3; deleting it moves Al, slot 16, up to row 2, which the second delete
  // removes.
  Choose(2);
  EXPECT_TRUE(Form11->Button4->isEnabled());
  EXPECT_EQ(Form11->Edit1->Text(), "Cy");
  Form11->Button4Click();
  Choose(2);
  Emu->ClearLog();
  Form11->Button4Click();
  EXPECT_TRUE(Wire().contains("00 29 24 03 00 00 10 10 10 1e 60")) << Wire().toStdString();
  EXPECT_EQ(MessageTexts(), (QStringList{"Cy has been deleted !", "Al has been deleted !"}));
  EXPECT_EQ(Rows(), (std::vector<Row>{{"Bob", "Acme", "555", 1}, {"", "", "", -1}}));
  // After both deletes row 2 is the empty row.
  EXPECT_EQ(Form11->Phone_Book_Grid->Row(), 2);
  EXPECT_EQ(Model.phoneBook.size(), 1u);
}

TEST_F(PhoneBookTest, AddWritesTheEntryAndAppendsItsRow) {
  Model.phoneBook = {{1, {"Bob", "Acme", "555"}}};
  OpenAndLoad();
  // An empty firm field gets a refusal message.
  Type("Bob", "", "1");
  Form11->Button1Click();
  EXPECT_EQ(MessageTexts(), QStringList{"The entry is missing some informations !"});
  Dialogs().ClearRecords();
  Emu->ClearLog();
  Type("Bob", "Acme", "555");
  // A copy of an existing entry is accepted and stored in the next slot, 2.
  Form11->Button1Click();
  EXPECT_TRUE(Wire().contains("00 29 20 0e 00 42 6f 62 00 41 63 6d 65 00 35 35 35 00 10 1e 7f")) << Wire().toStdString();
  EXPECT_EQ(MessageTexts(), QStringList{"Entry added to Database"});
  EXPECT_EQ(Rows(), (std::vector<Row>{{"Bob", "Acme", "555", 1}, {"Bob", "Acme", "555", 2}, {"", "", "", -1}}));
  // The chosen row is still the empty one, so the buttons still offer an addition.
  EXPECT_EQ(Form11->Phone_Book_Grid->Row(), 3);
  EXPECT_TRUE(Form11->Button1->isEnabled());
  EXPECT_FALSE(Form11->Button4->isEnabled());
}

TEST_F(PhoneBookTest, RefusedOrSilentChangesSayWhatHappenedAndKeepTheGrid) {
  struct Case {
    const char* what;
    std::uint8_t cmd;  // the request the controller refuses or ignores
    bool silent;
    void (TForm11::*button)();
    QString message;
  };
  const std::vector<Case> cases = {
      {"add refused", 0x20, false, &TForm11::Button1Click, "Entry not entered, Phonebook is full !"},
      {"add silent", 0x20, true, &TForm11::Button1Click, CommError},
      {"delete refused", 0x24, false, &TForm11::Button4Click, "The entry has not been deleted !"},
      {"delete silent", 0x24, true, &TForm11::Button4Click, CommError},
      {"edit's delete refused", 0x24, false, &TForm11::Button2Click, "The entry has not been changed !"},
      {"edit's delete silent", 0x24, true, &TForm11::Button2Click, CommError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Model.phoneBook = {{1, {"Bob", "Acme", "555"}}};
    OpenAndLoad();
    // Add works on the empty row 2; Edit and Delete on Bob's row 1.
    Choose(c.button == &TForm11::Button1Click ? 2 : 1);
    Type("New", "Firm", "7");
    // A silent request gets no answer; otherwise the reply carries the data bytes that the page
    // reports as a refusal.
    if (c.silent)
      Model.Silence(0x29, c.cmd);
    else
      Model.AnswerWith(0x29, c.cmd, zemu::Answer::WithReply(0x29, c.cmd + 1, QByteArray("\0\0\1", 3)));
    (Form11->*c.button)();
    // The request is answered normally again before the next case.
    Model.Normal(0x29, c.cmd);
    EXPECT_EQ(MessageTexts(), QStringList{c.message});
    // Whatever the outcome, the grid keeps Bob and the empty row.
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Bob", "Acme", "555", 1}, {"", "", "", -1}}));
    Form11->Hide();
    Dialogs().ClearRecords();
  }
}

TEST_F(PhoneBookTest, EditReplacesTheEntryAfterItsPauseAndMendsAFailedRewrite) {
  Model.phoneBook = {{1, {"Bob", "Acme", "555"}}, {2, {"Al", "Zelk", "12"}}};
  OpenAndLoad();
  Choose(1);
  Type("Bobby", "", "556");
  bool disabledInPause = false;
  // Edit pauses between its steps; a timer 1.5 s in, scaled like the test's other times, records
  // whether the grid and the Edit button were both disabled then.
  QTimer::singleShot(plat::ScaledMs(1500), [&] { disabledInPause = !Form11->Phone_Book_Grid->isEnabled() && !Form11->Button2->isEnabled(); });
  Form11->Button2Click();
  EXPECT_TRUE(disabledInPause);
  EXPECT_EQ(MessageTexts(), QStringList{"Changes written to Database"});
  // The edited entry keeps slot 1.
  EXPECT_EQ(Rows()[0], (Row{"Bobby", "", "556", 1}));
  EXPECT_EQ(Model.phoneBook[1].name, "Bobby");
  Dialogs().ClearRecords();

  // The re-write is refused: the old texts go back into the book.
  Choose(2);
  Type("Alan", "Zelk", "13");
  // The write of the new texts is refused; the observer turns writes back to normal once the first
  // write has been seen, so the write of the old texts that follows can go through.
  Model.AnswerWith(0x29, 0x20, zemu::Answer::WithReply(0x29, 0x21, QByteArray("\0\0\1", 3)));
  int writes = 0;
  Emu->SetUnitObserver([&](const zemu::Unit& u) {
    if (u.cls == 0x29 && u.cmd == 0x20 && ++writes == 1) Model.Normal(0x29, 0x20);
  });
  Form11->Button2Click();
  EXPECT_EQ(MessageTexts(), QStringList{"The entry has not been changed !"});
  EXPECT_EQ(Rows()[1].name, "Al");
  // The old texts may land in another slot, so the model is looked up by the row's slot.
  ASSERT_EQ(Model.phoneBook.count(Rows()[1].slot), 1u);
  EXPECT_EQ(Model.phoneBook[Rows()[1].slot].name, "Al");
  Dialogs().ClearRecords();

  // Neither write succeeds: the row goes, no row keeps the freed slot.
  Emu->SetUnitObserver(nullptr);
  Choose(2);
  // Every write goes unanswered, so neither the new nor the old texts reach the book and Al's row
  // is removed.
  Model.Silence(0x29, 0x20);
  Form11->Button2Click();
  Model.Normal(0x29, 0x20);
  EXPECT_EQ(MessageTexts(), QStringList{"The entry could not be written back and is lost !"});
  EXPECT_EQ(Rows(), (std::vector<Row>{{"Bobby", "", "556", 1}, {"", "", "", -1}}));
}

TEST_F(PhoneBookTest, AControllerWithoutBookClosesTheWindow) {
  // An unanswered load request closes the window with a message and hands the pointer back.
  Model.Silence(0x29, 0x22);
  Form1->Phone1Click();
  ASSERT_TRUE(plat::WaitUntil([] { return !Form11->isVisible(); }, 200000));
  EXPECT_EQ(MessageTexts(), QStringList{"Sorry this facility is not available in your ZOLT !"});
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PhoneBookTest, ALoadThatNeverEndsGivesThePointerBack) {
  // The load request is accepted, but no end of the book ever arrives; after one entry the load
  // gives up with a message, keeps that entry and restores the cursor.
  Model.AnswerWith(0x29, 0x22, zemu::Answer::AcceptOnly());
  Form1->Phone1Click();
  ASSERT_TRUE(Form11->Loading());
  EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
  Emu->QueueUnsolicited(EntryFrame(QByteArray("Bob\0Acme\0\x35\0\x03\0", 13)));
  ASSERT_TRUE(plat::WaitUntil([] { return !Form11->Loading(); }, 200000));
  EXPECT_EQ(MessageTexts(), QStringList{"The phone book has not been read completely !"});
  EXPECT_EQ(Rows(), (std::vector<Row>{{"Bob", "Acme", "5", 3}, {"", "", "", -1}}));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PhoneBookTest, AWindowOpenedAgainDuringALoadShowsNoEntryTwice) {
  Model.AnswerWith(0x29, 0x22, zemu::Answer::AcceptOnly());
  Form1->Phone1Click();
  // Closing and opening again starts a second load while the first one's entries may still arrive.
  Form11->Close();
  Form1->Phone1Click();
  ASSERT_TRUE(Form11->Loading());
  // The first load's rest, then the second load's book; a short frame between.
  Emu->QueueUnsolicited(EntryFrame(QByteArray("Old\0F\0\x31\0\x01\0", 10)));
  Emu->QueueUnsolicited(EntryFrame(QByteArray(5, '\0')));
  Emu->QueueUnsolicited(EntryFrame(QByteArray("\0\0", 2)));
  Emu->QueueUnsolicited(EntryFrame(QByteArray("New\0F\0\x32\0\x02\0", 10)));
  Emu->QueueUnsolicited(EntryFrame(QByteArray(5, '\0')));
  ASSERT_TRUE(plat::WaitUntil([this] { return MessageTexts().contains(Completed); }, 200000));
  // Only the entry queued after the short frame reaches the grid.
  EXPECT_EQ(Rows(), (std::vector<Row>{{"New", "F", "2", 2}, {"", "", "", -1}}));
}

}  // namespace
