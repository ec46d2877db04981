// The Call Statistic page against the controller emulator: the statistic
// looked up by name, the reply laid out in the grid, the export and the reset.
#include <gtest/gtest.h>

#include "emulator/Wire.h"
#include "platform/IniFile.h"
#include "tests/service/LogPagesFixture.h"

using namespace logpagestest;

namespace {

// Turns spaced hexadecimal text into bytes with the emulator's parser; used here for the lone
// count bytes put in front of word payloads.
QByteArray Hex(const char* text) { return zemu::FromHex(QString::fromLatin1(text)); }

// Packs each value as a 16-bit little-endian word, low byte first: 30 becomes 1E 00 and 300
// becomes 2C 01.
QByteArray Words(std::initializer_list<int> v) {
  QByteArray b;
  for (int x : v) b += char(x & 0xFF), b += char(x >> 8);
  return b;
}

class CallStatistic : public LogPagesFixture {
 protected:
  // Refills the combo with four fixed name=number entries before setting the typed text, so the
  // lookup always sees "Broken=x" and "Large=300", whose values the page refuses.
  void Choose(const QString& text) {
    Form2->ComboBox3->Items().Clear();
    for (const char* item : {"Call totals=32", "Active handsets=33", "Broken=x", "Large=300"})
      Form2->ComboBox3->Items().Add(QString::fromLatin1(item));
    Form2->ComboBox3->SetText(text);
  }
  // Reads all of row r up to the grid's current ColCount, so a comparison also catches extra or
  // missing columns.
  static QStringList Row(int r) {
    QStringList cells;
    for (int c = 0; c < Form2->Stat_grid->ColCount(); ++c) cells << Form2->Stat_grid->Cells(c, r);
    return cells;
  }
};

TEST_F(CallStatistic, SoloCallTotalsFillTheGrid) {
  Connect();
  // Payload words are 10, 2, 7, 5. The grid's row shows Total 12 (10 + 2) ahead of Succeed 10 and
  // Failed 2. It shows Inv. Failed 2 (7 − 5) after Inv. Total 7 and Inv. Succeed 5.
  Model.statistics[0x20] = Words({10, 2, 7, 5});
  OnPage(Form2->TabSheet6, [&] {
    Choose("call TOTALS");  // the name is looked up without regard to case
    Form2->Button15->Click();
    EXPECT_EQ(LogRequests(), QStringList{"25 20"});
    EXPECT_TRUE(MessageTexts().isEmpty());
    EXPECT_EQ(Form2->Stat_grid->ColCount(), 7);
    EXPECT_EQ(Form2->Stat_grid->RowCount(), 2);
    EXPECT_EQ(Form2->Stat_grid->FixedRows(), 1);
    EXPECT_EQ(Row(0), (QStringList{"", "Total", "Succeed", "Failed", "Inv. Total", "Inv. Succeed", "Inv. Failed"}));
    EXPECT_EQ(Row(1), (QStringList{"Solo ZOLT", "12", "10", "2", "7", "5", "2"}));
    EXPECT_TRUE(Form2->Button15->isEnabled());
  });
  // The whole framed request of the last exchange is compared byte for byte.
  EXPECT_EQ(zemu::Hex(Model.Requests().back().wire), "00 27 25 01 20 10 1E 6D");
}

TEST_F(CallStatistic, MasterSlaveActiveHandsetsWhosePayloadHolds101E) {
  Connect(zemu::DeviceKind::MasterSlave);
  // 16 active handsets, the first of them handset 30.
  Model.statistics[0x21] = Hex("10") + Words({30, 5});
  // The master's count byte 10 is followed by word 30, whose low byte is 1E. That puts the pair 10
  // 1E inside the payload, the same pair that closes the framed request in the solo test.
  Model.slaveStatistics[0x21] = Hex("01") + Words({3});
  OnPage(Form2->TabSheet6, [&] {
    Choose("Active handsets=33");
    Form2->Button15->Click();
    ASSERT_EQ(Form2->Stat_grid->RowCount(), 9);
    EXPECT_EQ(Row(1).mid(0, 2), (QStringList{"Master ZOLT", "16"}));
    EXPECT_EQ(Row(3)[0], "30");
    EXPECT_EQ(Row(4)[0], "5");
    EXPECT_EQ(Row(6).mid(0, 2), (QStringList{"Slave ZOLT", "1"}));
    EXPECT_EQ(Row(8)[0], "67");
  });
}

TEST_F(CallStatistic, UnknownNamesAndValuesSendNothing) {
  Connect();
  OnPage(Form2->TabSheet6, [&] {
    // A name not in the list, two listed names with refused values, and empty text: each must give
    // the same message.
    for (const char* text : {"Typed text", "Broken", "Large", ""}) {
      Dialogs().ClearRecords();
      Choose(QString::fromLatin1(text));
      Form2->Button15->Click();
      EXPECT_EQ(MessageTexts(), QStringList{"Please Select a new Statistic"}) << text;
    }
    // None of the four clicks reached the controller, and the grid was never filled.
    EXPECT_TRUE(LogRequests().isEmpty());
    EXPECT_EQ(Form2->Stat_grid->Cells(0, 0), "");
  });
}

TEST_F(CallStatistic, NoReplyOrNoRecordLeavesTheGridEmptyAndSaysSo) {
  Connect();
  Model.statistics[0x20] = Words({1, 2, 3, 4});
  // Without statistic 0x21 the second request gets a stream with no section, which must give its
  // own message and not a communication error.
  Model.statistics.erase(0x21);  // the controller ends the stream without a section
  OnPage(Form2->TabSheet6, [&] {
    Choose("Call totals");
    Form2->Button15->Click();
    ASSERT_EQ(Form2->Stat_grid->Cells(0, 1), "Solo ZOLT");
    EXPECT_TRUE(MessageTexts().isEmpty());

    Choose("Active handsets");
    Form2->Button15->Click();
    EXPECT_EQ(LogRequests().back(), "25 21");
    EXPECT_EQ(Form2->Stat_grid->Cells(0, 1), "");
    EXPECT_EQ(MessageTexts(), QStringList{"The ZOLT sent no record of this statistic."});

    Dialogs().ClearRecords();
    // Silencing the reply makes the third click fail. The grid is left empty and the button must
    // be enabled again afterwards.
    Model.Silence(0x27, 0x25);
    Choose("Call totals");
    Form2->Button15->Click();
    EXPECT_EQ(Form2->Stat_grid->Cells(0, 1), "");
    EXPECT_EQ(MessageTexts(), QStringList{"Error in Communication to ZOLT"});
    EXPECT_TRUE(Form2->Button15->isEnabled());
  });
}

// The statistics of the shipped program definition, as the emulator's
// controller sends them: each one fills the grid with its own layout.
TEST_F(CallStatistic, EveryShippedStatisticFillsTheGrid) {
  const QStringList shipped =
      TIniFile(QStringLiteral(ZOLT_SOURCE_DIR "/data/SYSTEM/prgdef.ini")).ReadSectionValues(QStringLiteral("Statistic"));
  // The seven entries are compared in file order with the seven layouts below.
  ASSERT_EQ(shipped.size(), 7);
  struct Layout {
    int number, cols, fixedRows;
    const char* firstCell;  // cell (0, 1)
  };
  const Layout layouts[] = {{32, 7, 1, "Solo ZOLT"}, {33, 5, 1, "Solo ZOLT"}, {34, 5, 4, "Solo ZOLT"},
                            {35, 5, 3, "Solo ZOLT"}, {36, 5, 1, "0"},         {37, 5, 1, "Solo ZOLT"},
                            {38, 5, 3, "Solo ZOLT"}};
  Connect();
  OnPage(Form2->TabSheet6, [&] {
    Form2->ComboBox3->Items().Clear();
    for (const QString& entry : shipped) Form2->ComboBox3->Items().Add(entry);
    for (int i = 0; i < shipped.size(); ++i) {
      SCOPED_TRACE(shipped[i].toStdString());
      // The number after '=' must match the layout at the same index, so a reordered ini fails
      // here instead of comparing the wrong layouts.
      EXPECT_EQ(shipped[i].section(QLatin1Char('='), 1).toInt(), layouts[i].number);
      Form2->ComboBox3->SetItemIndex(i);
      Form2->Button15->Click();
      EXPECT_TRUE(MessageTexts().isEmpty());
      EXPECT_EQ(Form2->Stat_grid->ColCount(), layouts[i].cols);
      EXPECT_EQ(Form2->Stat_grid->FixedRows(), layouts[i].fixedRows);
      // At least one data row must follow the fixed header rows.
      EXPECT_GT(Form2->Stat_grid->RowCount(), layouts[i].fixedRows);
      EXPECT_EQ(Form2->Stat_grid->Cells(0, 1), QString::fromLatin1(layouts[i].firstCell));
    }
  });
}

TEST_F(CallStatistic, SaveWritesFixedWidthLinesEndedCrLf) {
  Connect();
  Model.statistics[0x20] = Words({10, 2, 7, 5});
  const QString path = QDir(Folder()).filePath("stat.txt");
  OnPage(Form2->TabSheet6, [&] {
    Choose("Call totals");
    Form2->Button15->Click();
    Dialogs().AnswerFile(path);
    // The save dialog's answer was queued beforehand, so the click writes straight to that path.
    Form2->Button18->Click();
  });
  // The dialog is titled in words, not by its component's name.
  bool asked = false;
  for (const plat::DialogRecord& r : Dialogs().Records())
    if (r.kind == plat::DialogRecord::Kind::SaveFile) {
      EXPECT_EQ(r.caption, "Save the statistic as text");
      asked = true;
    }
  EXPECT_TRUE(asked);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray text = f.readAll();
  const QList<QByteArray> lines = text.split('\n');
  // Columns are right-aligned in 11 characters: the empty corner cell plus "Total" gives 17
  // spaces. "Inv. Succeed" is 12 characters long, gets no padding, and runs into its neighbours.
  // The trailing CRLF leaves a third, empty piece after the split.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], "                 Total    Succeed     Failed Inv. TotalInv. SucceedInv. Failed\r");
  EXPECT_EQ(lines[1], "  Solo ZOLT         12         10          2          7          5          2\r");
  EXPECT_TRUE(lines[2].isEmpty());
}

TEST_F(CallStatistic, ResetSendsBothRequestsOrReportsTheCommunicationError) {
  Connect();
  OnPage(Form2->TabSheet6, [&] {
    Form2->Button17->Click();
    // Reset sends both requests in this order, then shows one message stamped with the fixture's
    // date and time.
    EXPECT_EQ(LogRequests(), (QStringList{"32 20", "32 21"}));
    ASSERT_EQ(MessageTexts().size(), 1);
    EXPECT_TRUE(MessageTexts()[0].startsWith("Counters are Reset ")) << MessageTexts()[0].toStdString();
    EXPECT_EQ(MessageTexts()[0], "Counters are Reset " + DateTimeText());

    Model.ClearRequests();
    Dialogs().ClearRecords();
    Model.Silence(0x27, 0x32);
    Form2->Button17->Click();
    // With the first request silenced, the second is never sent and only the communication error
    // is shown.
    EXPECT_EQ(LogRequests(), QStringList{"32 20"});
    EXPECT_EQ(MessageTexts(), QStringList{"Error in Communication to ZOLT"});
  });
}

}  // namespace
