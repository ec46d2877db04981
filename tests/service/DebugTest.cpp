// The Debug form against the controller emulator: the RFP and PP grids as
// the controller's systems fill them, and their semicolon exports.
#include <gtest/gtest.h>

#include <QFile>

#include "device/model/ZOLT_Classes.h"
#include "emulator/DeviceKinds.h"
#include "service/Debug.h"
#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

namespace {

class DebugTest : public MainWindowFixture {
 protected:
  // Connect clears the request log and the dialog records only after the Debug form is open, so
  // each test counts just the requests and dialogs its own clicks cause; an ASSERT failure here
  // returns only from Connect, which is why callers need no extra guard.
  void Connect(zemu::DeviceKind kind) {
    ASSERT_NO_FATAL_FAILURE(ConnectAs(kind));
    Form1->Debug1Click();
    ASSERT_TRUE(Form12->isVisible());
    Model.ClearRequests();
    Dialogs().ClearRecords();
  }

  // Reads the cells of one row across every column, left to right, so a whole row can be compared
  // with a QStringList in one expectation.
  static QStringList RowOf(const TStringGrid& g, int row) {
    QStringList cells;
    for (int c = 0; c < g.ColCount(); ++c) cells << g.Cells(c, row);
    return cells;
  }

  // Counts the logged request codes that begin with the prefix; with "28 28" each RFP status
  // request counts once, so a 16-RFP system gives 16.
  int RequestsOf(const QString& prefix) const {
    int n = 0;
    for (const QString& code : RequestCodes()) n += code.startsWith(prefix) ? 1 : 0;
    return n;
  }

  // Exports the grid with the button and returns the file's bytes.
  QByteArray Export(TButton& save) {
    // The file dialog is answered with this path before the click; if the button writes no file,
    // the failed open yields an empty array, which the caller's comparison then reports.
    const QString path = Folder() + QStringLiteral("/grid.csv");
    Dialogs().AnswerFile(path);
    save.Click();
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
};

TEST_F(DebugTest, GetRfpDataShowsEveryRfpWithItsStatusText) {
  struct Case {
    zemu::DeviceKind kind;
    int rfps;
  };
  // A system of 16 RFPs gives 18 grid rows (headings, 16 RFPs, one empty row) and 18 CSV line
  // ends; 32 RFPs give 34 of each.
  for (const Case& c : {Case{zemu::DeviceKind::Solo, 16}, Case{zemu::DeviceKind::MasterSlave, 32}}) {
    SCOPED_TRACE(c.rfps);
    for (int n = 0; n < 5; ++n) {
      // Each seeded RFP is reset first so values from the previous kind's iteration do not carry
      // over; status n is 0 to 4, the five texts the RfpStatus test names.
      Model.rfps[n] = {};
      Model.rfps[n].status = static_cast<std::uint8_t>(n);
      Model.rfps[n].partNo = "SW12345" + QByteArray::number(n);
    }
    // An RFP that is not installed shows "Not Installed" with sync 0 and empty part-number and PCS
    // cells.
    Model.rfps[1].installed = false;
    Connect(c.kind);
    Form12->PageControl1->SetActivePage(Form12->TabSheet2);
    // The save button stays disabled until a read has filled the grid.
    EXPECT_FALSE(Form12->btnSaveRfpData->isEnabled());
    Form12->Button1Click();
    const TStringGrid& g = *Form12->StringGrid1;
    EXPECT_EQ(RequestsOf("28 28"), c.rfps);
    EXPECT_EQ(g.RowCount(), c.rfps + 2);
    EXPECT_EQ(RowOf(g, 0), (QStringList{"RFP.No.", "Status", "Sync. Method", "SW part. no.", "SW PCS."}));
    EXPECT_EQ(RowOf(g, 1), (QStringList{"0", "Normal Operation", "1", "SW123450", "PCS1"}));
    EXPECT_EQ(RowOf(g, 2), (QStringList{"1", "Not Installed", "0", "", ""}));
    EXPECT_EQ(RowOf(g, 3), (QStringList{"2", "Link Down", "1", "SW123452", "PCS1"}));
    EXPECT_EQ(RowOf(g, 4), (QStringList{"3", "No PCS string received", "1", "SW123453", "PCS1"}));
    EXPECT_EQ(RowOf(g, 5), (QStringList{"4", "Undetermined", "1", "SW123454", "PCS1"}));
    // The row after the last RFP, index rfps+1, is the empty trailing row.
    EXPECT_EQ(RowOf(g, c.rfps + 1), QStringList(5, QString()));
    EXPECT_TRUE(Form12->isEnabled());
    EXPECT_TRUE(Form12->btnSaveRfpData->isEnabled());
    const QByteArray csv = Export(*Form12->btnSaveRfpData);
    EXPECT_TRUE(csv.startsWith("RFP.No.;Status;Sync. Method;SW part. no.;SW PCS.;\r\n"
                               "0;Normal Operation;1;SW123450;PCS1;\r\n"));
    EXPECT_TRUE(csv.endsWith("\r\n;;;;;\r\n"));
    // Every row, the empty one included, ends in ";\r\n", so the line ends equal the row count.
    EXPECT_EQ(csv.count("\r\n"), c.rfps + 2);
    // Both forms are hidden so the next kind's Connect opens them anew.
    Form12->Hide();
    Form1->Hide();
  }
}

// A status text holding ";" (a translation) or a quote stays one cell of the export.
TEST_F(DebugTest, TheExportQuotesCellsThatHoldTheSeparator) {
  for (int n = 0; n < 2; ++n) {
    Model.rfps[n] = {};
    // Statuses 0 and 4 pick the two captions that are replaced below.
    Model.rfps[n].status = static_cast<std::uint8_t>(n * 4);
  }
  Connect(zemu::DeviceKind::Solo);
  // The original captions are kept and restored afterwards so later tests see the untranslated
  // texts.
  const QString normal = Form12->RFPOperation1->Caption(), undetermined = Form12->RFPOperation5->Caption();
  Form12->RFPOperation1->SetCaption("Normal; in \"Betrieb\"");
  Form12->RFPOperation5->SetCaption("Unklar");
  Form12->PageControl1->SetActivePage(Form12->TabSheet2);
  Form12->Button1Click();
  const QByteArray csv = Export(*Form12->btnSaveRfpData);
  // The cell holding ';' is quoted and its inner quotes are doubled; "Unklar" needs neither.
  EXPECT_TRUE(csv.contains("\r\n0;\"Normal; in \"\"Betrieb\"\"\";")) << csv.left(200).toStdString();
  EXPECT_TRUE(csv.contains("\r\n1;Unklar;")) << csv.left(200).toStdString();
  Form12->RFPOperation1->SetCaption(normal);
  Form12->RFPOperation5->SetCaption(undetermined);
  Form12->Hide();
  Form1->Hide();
  const struct {
    const char* in;
    const char* out;
  } cells[] = {{"plain", "plain"}, {"a;b", "\"a;b\""}, {"say \"x\"", "\"say \"\"x\"\"\""}, {"1\r\n2", "\"1\r\n2\""}, {"", ""}};
  for (const auto& c : cells) EXPECT_EQ(CsvCell(QString::fromLatin1(c.in)), QString::fromLatin1(c.out));
}

TEST_F(DebugTest, ASilentControllerLeavesRowsUndetermined) {
  Connect(zemu::DeviceKind::Solo);
  // While the status request is unanswered, each row is left with only "Undetermined"; Normal
  // restores the answer for later steps.
  Model.Silence(0x28, 0x28);
  Form12->Button1Click();
  Model.Normal(0x28, 0x28);
  EXPECT_EQ(RowOf(*Form12->StringGrid1, 1), (QStringList{"", "Undetermined", "", "", ""}));
  EXPECT_EQ(RowOf(*Form12->StringGrid1, 16), (QStringList{"", "Undetermined", "", "", ""}));
}

TEST_F(DebugTest, AFreshlyShownRfpPageExportsItsTwoLines) {
  Connect(zemu::DeviceKind::Solo);
  Form12->PageControl1->SetActivePage(Form12->TabSheet2);
  Form12->Button1Click();
  // Showing another page and then the RFP page again resets that page: the save button is disabled
  // once more.
  Form12->PageControl1->SetActivePage(Form12->TabSheet1);
  Form12->PageControl1->SetActivePage(Form12->TabSheet2);
  EXPECT_FALSE(Form12->btnSaveRfpData->isEnabled());
  // A page shown anew holds the headings and one empty row.
  EXPECT_EQ(Export(*Form12->btnSaveRfpData), QByteArray("RFP.No.;Status;Sync. Method;SW part. no.;SW PCS.;\r\n;;;;;\r\n"));
}

TEST_F(DebugTest, ReadPpDataAsksEveryLineOfTheSystem) {
  struct Case {
    zemu::DeviceKind kind;
    int requests;
  };
  for (const Case& c : {Case{zemu::DeviceKind::Solo, 64}, Case{zemu::DeviceKind::MasterSlave, 128},
                        Case{zemu::DeviceKind::Small, 8}}) {
    SCOPED_TRACE(c.requests);
    Connect(c.kind);
    // Each card takes 8 requests, so the last card is requests/8-1: 64 gives card 7, 128 gives
    // card 15, 8 gives card 0.
    const int card = c.requests / 8 - 1;  // the last card asked
    Model.cards[card].present = true;
    Model.cards[card].pp[3] = {true, "PN123456", "PCSX"};
    Form12->PageControl1->SetActivePage(Form12->TabSheet1);
    Form12->Button2Click();
    const TStringGrid& g = *Form12->PP_pcs;
    EXPECT_EQ(RequestsOf("22 42"), c.requests);
    EXPECT_EQ(g.RowCount(), c.requests + 2);
    EXPECT_EQ(RowOf(g, 0), (QStringList{"IWU NO.", "Channel", "Part. No.", "PCS."}));
    EXPECT_EQ(RowOf(g, 1), (QStringList{"0", "0", "", ""}));  // no data present
    // The row is 1 + card*8 + channel; for 64 requests that is 1 + 56 + 3 = 60, which is
    // requests-4.
    EXPECT_EQ(RowOf(g, c.requests - 4), (QStringList{QString::number(card), "3", "PN123456", "PCSX"}));
    EXPECT_EQ(RowOf(g, c.requests + 1), QStringList(4, QString()));
    const QByteArray csv = Export(*Form12->btnSavePpData);
    EXPECT_TRUE(csv.startsWith("IWU NO.;Channel;Part. No.;PCS.;\r\n0;0;;;\r\n")) << csv.left(80).toStdString();
    EXPECT_TRUE(csv.contains(QStringLiteral("\r\n%1;3;PN123456;PCSX;\r\n").arg(card).toLatin1()));
    Form12->Hide();
    Form1->Hide();
  }
}

TEST_F(DebugTest, AStandardSystemShowsTheCardFieldAsTheControllerGaveIt) {
  Connect(zemu::DeviceKind::Solo);
  // Card codes 16 to 47 are no card number: they are shown as received.
  Model.AnswerWith(0x22, 0x42, zemu::Answer::WithReply(0x22, 0x43, QByteArray("\x14\x05\x01", 3)));
  Form12->Button2Click();
  Model.Normal(0x22, 0x42);
  EXPECT_EQ(RowOf(*Form12->PP_pcs, 1), (QStringList{"20", "5", "", ""}));
  // A first byte outside 16 to 47, here 0x89, is shown as card 9, with channel 2 from the second
  // byte.
  Model.AnswerWith(0x22, 0x42, zemu::Answer::WithReply(0x22, 0x43, QByteArray("\x89\x02\x01", 3)));
  Form12->Button2Click();
  Model.Normal(0x22, 0x42);
  EXPECT_EQ(RowOf(*Form12->PP_pcs, 1), (QStringList{"9", "2", "", ""}));
}

TEST(RfpStatus, TheStatusFieldNamesTheState) {
  const std::pair<const char*, const char*> cases[] = {
      {"0", "Normal Operation"}, {"1", "Not Installed"}, {"2", "Link Down"}, {"3", "No PCS string received"},
      {"4", "Undetermined"},     {"", "Undetermined"},   {"x", "Undetermined"}, {"-1", "Undetermined"}};
  // Only the fields "0" to "4" name a state; an empty, non-numeric or negative field gives
  // "Undetermined".
  for (const auto& [field, text] : cases) EXPECT_EQ(RfpStatusText(field), text) << field;
}

}  // namespace

// On the flash-loading model, Button3 is visible and enabled, and its click first opens the form
// captioned "Form7", recorded as a form dialog.
TEST_F(DebugTest, FlashTransferIsOfferedOnTheFlashLoadingModelAndOpensTheTransferForm) {
  Connect(zemu::DeviceKind::FlashLoadOnly);
  EXPECT_TRUE(Form12->Button3->isVisibleTo(Form12));
  EXPECT_TRUE(Form12->Button3->isEnabled());
  Form12->Button3->click();
  ASSERT_FALSE(Dialogs().Records().empty());
  EXPECT_EQ(Dialogs().Records().front().kind, plat::DialogRecord::Kind::Form);
  EXPECT_EQ(Dialogs().Records().front().caption, QStringLiteral("Form7"));
}
