// The Preferences form's single-value settings against the controller
// emulator: the CLIP decoding byte, the RFPs' frequency hopping and slot
// modes, and the controller's date and time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>

#include "device/link/Comm_qdv.h"
#include "platform/DialogsTranslation.h"
#include "tests/service/LogPagesFixture.h"

namespace {

// The five cell texts expected for RFPs reporting values 0, 2, 3, 4 and 5. The popup menu's
// captions differ from these only by the spaces around each dash, as the menu test checks.
const QString Mode0 = QStringLiteral("Mode 0: 79 Channels (2.400780-2.481664 GHz)");
const QString Mode2 = QStringLiteral("Mode 2: Channels 0-14 (2.400780-2.416128 GHz)");
const QString Mode3 = QStringLiteral("Mode 3: Channels 32-46 (2.433548-2.448908 GHz)");
const QString Mode4 = QStringLiteral("Mode 4: Channels 64-78 (2.466304-2.481664 GHz)");
const QString Mode5 = QStringLiteral("Mode 5: Channels 0-6 + 71-78 (2.400780-2.407936 + 2.473472-2.481664 GHz)");
// The question shown before a mode other than mode 0 is written. Its two sentences are joined by a
// carriage return into a single message text.
const QString NonFactoryWarning =
    QStringLiteral("Please be aware that the selected mode is not a ZELK factory FCC setting.\r"
                   "The number of RF channels in use are reduced, but never below 15 channels.");

// Formats v as at least two lowercase hex digits, zero padded: Hex2(5) is "05" and Hex2(58) is
// "3a". This matches the lowercase request codes compared below. A value above 255 would give
// three digits, since the width passed to arg is only a minimum.
QString Hex2(int v) { return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')); }

// The request of an RFP event read or write, as RequestCodes gives it.
QString EventRead(int rfp, int event) { return "28 20 " + Hex2(rfp) + "01" + Hex2(event) + "000000"; }
// EventWrite(4, 58, 3) gives "28 22 04013a00000003": the read's layout with command 22 and the
// value byte appended. The matching EventRead(4, 58) is "28 20 04013a000000".
QString EventWrite(int rfp, int event, int value) {
  return "28 22 " + Hex2(rfp) + "01" + Hex2(event) + "000000" + Hex2(value);
}

// Adds to the shared log-pages fixture some helpers that install emulated RFPs, filter the logged
// requests and read back Form2's grid and memo.
class RfpSettingsTest : public logpagestest::LogPagesFixture {
 protected:
  // Each of these pages makes a call per RFP: a slower scale keeps a loaded
  // machine's round trip well inside the scaled reply time.
  RfpSettingsTest() { Scale = 0.03; }

  // RFPs 0 .. last installed, mode 0 and even slots.
  void InstallRfps(int last) {
    // Clearing first drops RFPs left by a previous case. After InstallRfps(5), for example,
    // exactly RFPs 0 to 5 exist and every higher RFP answers as not installed.
    Model.rfps.clear();
    // A default Rfp is the mode 0, even-slot RFP described above; tests then change single fields
    // of it.
    for (int r = 0; r <= last; ++r) Model.rfps[r] = {};
  }

  // Keeps, in logged order, the request codes that begin with prefix. A check can then ignore
  // other requests made in the same span, such as those sent when a page opens.
  QStringList RequestsOf(const QString& prefix) const {
    QStringList r;
    for (const QString& code : RequestCodes())
      if (code.startsWith(prefix)) r << code;
    return r;
  }

  // Starts at row 1 to skip the title row ("RFP", "Value"), so a grid of 17 rows gives 16 cells.
  static QStringList Column(const TStringGrid& grid, int col) {
    QStringList cells;
    for (int row = 1; row < grid.RowCount(); ++row) cells << grid.Cells(col, row);
    return cells;
  }

  // Copies the memo's lines into a list so a whole card listing compares in one EXPECT_EQ.
  static QStringList MemoLines() {
    QStringList lines;
    for (int i = 0; i < Form2->memCard->Lines().Count(); ++i) lines << Form2->memCard->Lines().Strings(i);
    return lines;
  }

  // A press on the value cell of the grid row of RFP r (-1: the title row).
  static void PressRfp(int r, Qt::MouseButton button = Qt::RightButton) {
    // The point lies 4 pixels inside the top-left corner of the cell in column 1, grid row r + 1.
    // Grid row 0 is the title, hence the offset, and r = -1 addresses it.
    TStringGrid* grid = Form2->sgFreqHop;
    const QPoint at(grid->columnViewportPosition(1) + 4, grid->rowViewportPosition(r + 1) + 4);
    // Both the pressed button and the held-buttons mask are set to button. The event goes to the
    // viewport because that widget is the one that receives the grid's mouse presses.
    QMouseEvent e(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &e);
  }
};

// ---- Clip from Pbx Decode Setup ----

TEST_F(RfpSettingsTest, ClipReadAndWriteColourTheEdit) {
  // Each case first resets the model's clip to 0x33 and the edit to blue. So clipAfter 0x33 means
  // no value reached the controller, and any colour other than blue shows that the click set it.
  const QColor white(Qt::white), green(Qt::green), red(Qt::red), yellow(Qt::yellow);
  struct Case {
    const char* name;
    // Optional change to the emulated controller made before the click; nullptr leaves the reset
    // state.
    std::function<void(zemu::DeviceModel&)> controller;
    bool write;
    QString typed;  // the edit's text before a write
    // Request codes the click must send, in order. The list is empty when the typed text is
    // rejected before anything is sent.
    QStringList sent;
    QString shown;
    // Per the cases: green after an answer, red when the controller stays silent, yellow when the
    // typed text is not a hex byte.
    QColor colour;
    int clipAfter;
  };
  const Case cases[] = {
      {"read", [](zemu::DeviceModel& m) { m.clip = 0x0A; }, false, {}, {"24 6a"}, "0A", green, 0x0A},
      {"read 0xC5", [](zemu::DeviceModel& m) { m.clip = 0xC5; }, false, {}, {"24 6a"}, "C5", green, 0xC5},
      {"read silence", [](zemu::DeviceModel& m) { m.Silence(0x24, 0x6A); }, false, "0A", {"24 6a"}, "", red, 0x33},
      {"write 0A", nullptr, true, "0A", {"24 68 0a"}, "0A", green, 0x0A},
      {"write 10", nullptr, true, "10", {"24 68 10"}, "10", green, 0x10},
      {"write G1", nullptr, true, "G1", {}, "G1", yellow, 0x33},
      {"write empty", nullptr, true, "", {}, "", yellow, 0x33},
      {"write blank", nullptr, true, "  ", {}, "  ", yellow, 0x33},
      // Blanks around the number are trimmed.
      {"write ' A'", nullptr, true, " A", {"24 68 0a"}, " A", green, 0x0A},
      {"write '1 '", nullptr, true, "1 ", {"24 68 01"}, "1 ", green, 0x01},
      {"write silence", [](zemu::DeviceModel& m) { m.Silence(0x24, 0x68); }, true, "0B", {"24 68 0b"}, "0B", red, 0x33},
  };
  Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Overrides such as Silence stay in the model, so each case drops the previous case's
    // overrides before setting its own.
    Model.ClearOverrides();
    Model.clip = 0x33;
    if (c.controller) c.controller(Model);
    // OnPage shows the clip page around the block; the edit is primed with the typed text and a
    // blue background before the click.
    OnPage(Form2->tsClipFromPbxDecodeSetup, [&] {
      Form2->edtClip->SetText(c.typed);
      Form2->edtClip->SetColor(QColor(Qt::blue));
      (c.write ? Form2->btnWriteClip : Form2->btnReadClip)->Click();
      EXPECT_EQ(RequestCodes(), c.sent);
      EXPECT_EQ(Form2->edtClip->Text(), c.shown);
      EXPECT_EQ(Form2->edtClip->Color(), c.colour);
    });
    // Checked against the emulator's model after the page closes, so a write case proves the value
    // reached the controller.
    EXPECT_EQ(Model.clip, c.clipAfter);
    // No case, failures included, may raise a message box; outcomes show only in the edit's text
    // and colour.
    EXPECT_TRUE(MessageTexts().isEmpty());
  }
}

// Three keys give "AB". The edit accepts at most two characters, upper-cases letters, and resets
// the red background to white on a key.
TEST_F(RfpSettingsTest, ClipEditTakesTwoUpperCaseCharactersAndTurnsWhiteAtAKey) {
  Connect();
  OnPage(Form2->tsClipFromPbxDecodeSetup, [&] {
    TEdit* edit = Form2->edtClip;
    edit->SetText(QString());
    edit->SetColor(QColor(Qt::red));
    edit->setFocus();
    for (const char* key : {"a", "b", "c"}) {
      // Qt's letter key codes are consecutive, so Qt::Key_A + (key[0] - 'a') maps "b" to
      // Qt::Key_B. The event text stays lower case so the upper-casing is tested.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (key[0] - 'a'), Qt::NoModifier, QString::fromLatin1(key));
      QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(edit->Text(), QStringLiteral("AB"));
    EXPECT_EQ(edit->Color(), QColor(Qt::white));
  });
}

// ---- Frequency Hopping (2G4) ----

TEST_F(RfpSettingsTest, ReadAllListsSixteenRfpsOrThirtyTwoWithASlaveAndShowsEachRfpsState) {
  // Setup of one RFP and its expected grid cell; an entry's index in table is the RFP number.
  struct Rfp {
    std::function<void(zemu::DeviceModel::Rfp&)> setup;
    QString cell;
  };
  // RFP r of the table; the RFPs behind it are not installed.
  const std::vector<Rfp> table = {
      {[](auto& r) { r.events[58] = QByteArray(1, 0); }, Mode0},
      {[](auto& r) { r.events[58] = QByteArray(1, 2); }, Mode2},
      {[](auto& r) { r.events[58] = QByteArray(1, 3); }, Mode3},
      {[](auto& r) { r.events[58] = QByteArray(1, 4); }, Mode4},
      {[](auto& r) { r.events[58] = QByteArray(1, 5); }, Mode5},
      {[](auto& r) { r.events[58] = QByteArray(1, 1); }, "Mode: Unrecognized -> 01Hex"},
      {[](auto& r) { r.events[58] = QByteArray(1, 6); }, "Mode: Unrecognized -> 06Hex"},
      {[](auto& r) { r.events[58] = QByteArray(1, char(0xA5)); }, "Mode: Unrecognized -> A5Hex"},
      {[](auto& r) { r.eventStatus = 2; }, "Error while reading data"},
      {[](auto& r) { r.eventStatus = 3; }, ""},
      {[](auto& r) { r.installed = false; }, "No contact to the RFP"},
  };
  // A solo controller lists 16 RFPs and a master with slave lists 32. The read sends one event-58
  // read per listed RFP, whether it is installed or not.
  for (auto [kind, rfps] : {std::pair{zemu::DeviceKind::Solo, 16}, std::pair{zemu::DeviceKind::MasterSlave, 32}}) {
    SCOPED_TRACE(rfps);
    // A fresh model per kind, so RFPs and overrides of the first pass do not leak into the second.
    Model = zemu::DeviceModel();
    Connect(kind);
    // Installs RFPs 0 to 10, one per table entry.
    InstallRfps(static_cast<int>(table.size()) - 1);
    // Status 2 shows a read error while status 3 leaves the cell empty. A value byte other than 0
    // and 2 to 5 shows as "Mode: Unrecognized -> XXHex" with the byte in upper-case hex, e.g. 0xA5
    // gives "A5Hex".
    for (std::size_t r = 0; r < table.size(); ++r) table[r].setup(Model.rfps[static_cast<int>(r)]);
    QStringList numbers, cells, sent;
    for (int r = 0; r < rfps; ++r) {
      numbers << QString::number(r);
      // Rows past the table expect the not-installed text: rows 11 to 15 with 16 RFPs, or 11 to 31
      // with 32.
      cells << (r < static_cast<int>(table.size()) ? table[r].cell : QStringLiteral("No contact to the RFP"));
      sent << EventRead(r, 58);
    }
    OnPage(Form2->tsFreqHop, [&] {
      EXPECT_EQ(Form2->sgFreqHop->Cells(0, 0), "RFP");
      EXPECT_EQ(Form2->sgFreqHop->Cells(1, 0), "Value");
      Form2->btnReadFreqHop->Click();
      EXPECT_EQ(Form2->sgFreqHop->RowCount(), rfps + 1);
      EXPECT_EQ(Column(*Form2->sgFreqHop, 0), numbers);
      EXPECT_EQ(Column(*Form2->sgFreqHop, 1), cells);
      // The read button must be enabled once the read has completed.
      EXPECT_TRUE(Form2->btnReadFreqHop->Enabled());
    });
    // Requests run in RFP order from 0 upward, the first being "28 20 00013a000000".
    EXPECT_EQ(RequestCodes(), sent);
  }
}

// A silent controller and a reply without value each fill all 16 rows with a single text, because
// the override answers every RFP's read alike.
TEST_F(RfpSettingsTest, ReadAllTellsASilentControllerAndAnAnswerWithoutValue) {
  struct Case {
    const char* name;
    std::function<void(zemu::DeviceModel&)> controller;
    QString cell;
  };
  const Case cases[] = {
      {"silence", [](zemu::DeviceModel& m) { m.Silence(0x28, 0x20); }, "Error sending event"},
      {"no value", [](zemu::DeviceModel& m) {
         // Every event read gets this fixed reply instead of the model's answer. The case name
         // calls it an answer without value, which the page shows as a read error rather than a
         // mode.
         m.ReplyWith(0x28, 0x20, zemu::Frame{0x28, 0x21, QByteArray::fromHex("00003a00000000"), {}, {}});
       }, "Error while reading data"},
  };
  Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model.ClearOverrides();
    c.controller(Model);
    OnPage(Form2->tsFreqHop, [&] {
      Form2->btnReadFreqHop->Click();
      // QStringList(16, text) is 16 copies, because the plain Connect() here lists 16 RFPs.
      EXPECT_EQ(Column(*Form2->sgFreqHop, 1), QStringList(16, c.cell));
    });
  }
}

TEST_F(RfpSettingsTest, ModeChosenFromTheMenuAsksForNonFactoryModesThenWritesAndReadsBack) {
  Connect();
  // RFPs 0 to 7 are installed; RFP 4, whose mode is changed, sits in grid row 5.
  InstallRfps(7);
  OnPage(Form2->tsFreqHop, [&] {
    Form2->btnReadFreqHop->Click();
    // Drops the 16 reads of the Read click, so later checks see only the menu's requests.
    Model.ClearRequests();
    // A left press and a press on the title row open nothing; a right press
    // on RFP 4's row opens the menu for RFP 4.
    QMenu* menu = Form2->PopupMenuFreqHop->Menu();
    // Neither a left press nor a press on the title row may open the menu. A right press on an RFP
    // row opens it and stores that RFP's number in the menu's Tag.
    PressRfp(4, Qt::LeftButton);
    PressRfp(-1);
    EXPECT_FALSE(menu->isVisible());
    PressRfp(4);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(Form2->PopupMenuFreqHop->Tag(), 4);
    QStringList captions;
    for (QAction* a : menu->actions()) captions << a->text();
    EXPECT_EQ(captions, (QStringList{
                            "Mode 0: 79 Channels (2.400780 - 2.481664 GHz)",
                            "Mode 2: Channels 0-14 (2.400780 - 2.416128 GHz)",
                            "Mode 3: Channels 32-46 (2.433548 - 2.448908 GHz)",
                            "Mode 4: Channels 64-78 (2.466304 - 2.481664 GHz)",
                            "Mode 5: Channels 0-6 + 71-78 (2.400780 - 2.407936 GHz + 2.473472 - 2.481664 GHz)",
                        }));
    // The menu is hidden by hand so its items can be clicked directly. The Tag of 4 set by the
    // press stays and chooses the RFP the items write.
    menu->hide();

    // Cancel: nothing changes.
    Dialogs().AnswerResult(mrCancel);
    // With the dialog answering Cancel, choosing mode 3 asks the non-factory question and then
    // sends nothing. The cell keeps the Mode0 text from the read.
    Form2->miMode3->Click();
    EXPECT_TRUE(RequestCodes().isEmpty());
    EXPECT_EQ(Form2->sgFreqHop->Cells(1, 5), Mode0);
    // Exactly one dialog record, the question, with OK and Cancel buttons.
    ASSERT_EQ(Dialogs().Records().size(), 1u);
    EXPECT_EQ(Dialogs().Records()[0].text, NonFactoryWarning);
    EXPECT_EQ(Dialogs().Records()[0].buttons, (QStringList{"OK", "Cancel"}));

    // OK: the setting text while the write runs, then the mode the RFP reports.
    QString cellDuringWrite;
    // The observer runs as the emulator handles each unit. It samples RFP 4's cell at the moment
    // the event write request arrives, which is before the read back.
    Emu->SetUnitObserver([&](const zemu::Unit& u) {
      if (u.kind == zemu::UnitKind::Request && u.cls == 0x28 && u.cmd == 0x22) cellDuringWrite = Form2->sgFreqHop->Cells(1, 5);
    });
    Dialogs().ClearRecords();
    Dialogs().AnswerResult(mrOk);
    Form2->miMode3->Click();
    // Removed before leaving this block, because the lambda captures a local by reference.
    Emu->SetUnitObserver(nullptr);
    EXPECT_EQ(cellDuringWrite, "Setting Mode = 3");
    // A write, then a read back of the same RFP and event. The cell ends with what the RFP
    // reports.
    EXPECT_EQ(RequestCodes(), (QStringList{EventWrite(4, 58, 3), EventRead(4, 58)}));
    EXPECT_EQ(Form2->sgFreqHop->Cells(1, 5), Mode3);
    // Holds only the question of the OK pass, since the records were cleared before it.
    EXPECT_EQ(MessageTexts(), QStringList{NonFactoryWarning});

    // Mode 0 is the factory setting: no question.
    Model.ClearRequests();
    Dialogs().ClearRecords();
    Form2->miMode0->Click();
    EXPECT_TRUE(MessageTexts().isEmpty());
    EXPECT_EQ(RequestCodes(), (QStringList{EventWrite(4, 58, 0), EventRead(4, 58)}));
    EXPECT_EQ(Form2->sgFreqHop->Cells(1, 5), Mode0);
  });
  // The emulated RFP ends with value 0, the last mode written.
  EXPECT_EQ(Model.rfps[4].events[58], QByteArray(1, 0));
}

TEST_F(RfpSettingsTest, ModeWriteTellsTheRfpsAnswer) {
  struct Case {
    const char* name;
    std::function<void(zemu::DeviceModel&)> controller;
    QStringList sent;
    QString cell;
  };
  // Mode 2 goes to RFP 2 in each case. A failed write sends no read back, while a silent read back
  // after a good write still shows the send error. An event status of 4 leaves the cell empty.
  const Case cases[] = {
      {"no contact", [](zemu::DeviceModel& m) { m.rfps[2].installed = false; }, {EventWrite(2, 58, 2)},
       "No contact to the RFP"},
      {"error", [](zemu::DeviceModel& m) { m.rfps[2].eventStatus = 4; }, {EventWrite(2, 58, 2)}, ""},
      {"silence", [](zemu::DeviceModel& m) { m.Silence(0x28, 0x22); }, {EventWrite(2, 58, 2)}, "Error sending event"},
      {"read back fails", [](zemu::DeviceModel& m) { m.Silence(0x28, 0x20); },
       {EventWrite(2, 58, 2), EventRead(2, 58)}, "Error sending event"},
  };
  Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reinstalled each pass, otherwise the no contact case would leave RFP 2 uninstalled for the
    // cases after it.
    InstallRfps(7);
    Model.ClearOverrides();
    c.controller(Model);
    OnPage(Form2->tsFreqHop, [&] {
      // The right press sets the menu's Tag to 2; the menu is then hidden and the item clicked
      // directly.
      PressRfp(2);
      Form2->PopupMenuFreqHop->Menu()->hide();
      // Mode 2 is not mode 0, so the question comes first; OK lets the write go ahead.
      Dialogs().AnswerResult(mrOk);
      Form2->miMode2->Click();
      EXPECT_EQ(RequestCodes(), c.sent);
      // RFP 2's value cell is grid row 3.
      EXPECT_EQ(Form2->sgFreqHop->Cells(1, 3), c.cell);
    });
  }
}

// ---- RFP Management ----

TEST_F(RfpSettingsTest, CardReadAndWriteListEveryRfpWithItsOutcome) {
  struct Case {
    const char* name;
    bool write;
    std::function<void(zemu::DeviceModel&)> controller;
    QStringList lines;  // of RFPs 0 to 5 ("%1" the RFP number)
    QString rest = QStringLiteral("RFP %1: No contact to the RFP");  // of RFPs 6 to 15, which are not installed
  };
  // Sets an RFP's event 15 to one byte. Per the cases, 1 lists as Odd Slots, 2 as RFP data
  // invalid, and an untouched RFP as Even Slots.
  const auto rfp = [](zemu::DeviceModel::Rfp& r, char mode) { r.events[15] = QByteArray(1, mode); };
  const Case cases[] = {
      {"read", false,
       [&](zemu::DeviceModel& m) {
         rfp(m.rfps[1], 1);
         rfp(m.rfps[2], 2);
         // In a read, status 2 lists as a reading error and another non-zero status, 7, as Error
         // (unknown).
         m.rfps[3].eventStatus = 2;
         m.rfps[4].eventStatus = 7;
         m.rfps[5].installed = false;
       },
       {"RFP 0: Even Slots", "RFP 1: Odd Slots", "RFP 2: RFP data invalid", "RFP 3: Error doing reading of data",
        "RFP 4: Error (unknown)", "RFP 5: No contact to the RFP"}},
      {"read, wrong echo", false, [](zemu::DeviceModel& m) { m.wrongRfpEcho = 9; },
       QStringList(6, "RFP %1: Confirm from different RFP")},
      {"read, silence", false, [](zemu::DeviceModel& m) { m.Silence(0x28, 0x20); },
       QStringList(6, "RFP %1: No reply from card"), "RFP %1: No reply from card"},
      {"read, no value", false,
       [](zemu::DeviceModel& m) {
         // The same fixed reply answers every RFP's read. Only RFP 0's line shows a data error,
         // and RFPs 1 to 15 list a confirm from a different RFP.
         m.ReplyWith(0x28, 0x20, zemu::Frame{0x28, 0x21, QByteArray::fromHex("00000f00000000"), {}, {}});
       },
       {"RFP 0: Error doing reading of data", "RFP 1: Confirm from different RFP", "RFP 2: Confirm from different RFP",
        "RFP 3: Confirm from different RFP", "RFP 4: Confirm from different RFP", "RFP 5: Confirm from different RFP"},
       "RFP %1: Confirm from different RFP"},
      {"write", true,
       [](zemu::DeviceModel& m) {
         // In a write, status 2 lists as Error (unknown), not as the reading error a read gives.
         m.rfps[3].eventStatus = 2;
         m.rfps[5].installed = false;
       },
       {"RFP 0: Value written to RFP", "RFP 1: Value written to RFP", "RFP 2: Value written to RFP",
        "RFP 3: Error (unknown)", "RFP 4: Value written to RFP", "RFP 5: No contact to the RFP"}},
      {"write, wrong echo", true, [](zemu::DeviceModel& m) { m.wrongRfpEcho = 9; },
       QStringList(6, "RFP %1: Confirm from different RFP")},
      {"write, silence", true, [](zemu::DeviceModel& m) { m.Silence(0x28, 0x22); },
       QStringList(6, "RFP %1: No reply from card"), "RFP %1: No reply from card"},
  };
  Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // RFPs 6 to 15 are never installed here; the case's rest text covers them.
    InstallRfps(5);
    // wrongRfpEcho is optional; reset turns it off before a case may set it.
    Model.wrongRfpEcho.reset();
    Model.ClearOverrides();
    c.controller(Model);
    QStringList lines, sent;
    // The listing and the request log cover RFPs 0 to 15 even when replies fail. Line r takes the
    // case's line r below 6, otherwise rest, with %1 replaced, e.g. "RFP 3: Error doing reading of
    // data".
    for (int r = 0; r <= 15; ++r) {
      lines << QString(r < c.lines.size() ? c.lines[r] : c.rest).replace(QLatin1String("%1"), QString::number(r));
      // A write sends value 1 to every RFP because item 1 of the card mode group is chosen below.
      sent << (c.write ? EventWrite(r, 15, 1) : EventRead(r, 15));
    }
    OnPage(Form2->tsRfpMan, [&] {
      // This line must be gone afterwards: the listing replaces the memo's content.
      Form2->memCard->Lines().Add(QStringLiteral("old line"));
      Form2->rgCardMode->SetItemIndex(1);
      (c.write ? Form2->btnWriteCard : Form2->btnReadCard)->Click();
      EXPECT_EQ(MemoLines(), lines);
    });
    EXPECT_EQ(RequestCodes(), sent);
    EXPECT_TRUE(MessageTexts().isEmpty());
  }
}

TEST_F(RfpSettingsTest, CardWriteWithoutModeSaysSoAndSendsNothing) {
  Connect();
  OnPage(Form2->tsRfpMan, [&] {
    Form2->memCard->Lines().Add(QStringLiteral("old line"));
    // Item index -1 is no choice.
    Form2->rgCardMode->SetItemIndex(-1);
    Form2->btnWriteCard->Click();
    // The memo is still emptied before the missing choice is reported.
    EXPECT_EQ(Form2->memCard->Lines().Count(), 0);
  });
  EXPECT_TRUE(RequestCodes().isEmpty());
  ASSERT_EQ(Dialogs().Records().size(), 1u);
  EXPECT_EQ(Dialogs().Records()[0].text, "Mode not selected");
  // One error dialog, and no request reaches the controller.
  EXPECT_EQ(Dialogs().Records()[0].caption, DialogTexts.FError);
}

TEST_F(RfpSettingsTest, SingleRfpReadAndWriteShowTheOutcome) {
  struct Case {
    const char* name;
    bool write;
    int mode;  // the radio group's choice before the click
    std::function<void(zemu::DeviceModel&)> controller;
    QStringList sent;
    QString message;  // "" none
    bool information;
    int modeAfter;
  };
  // All cases use RFP 6, and mode -1 is no choice. A read sets the group to the value read (0
  // even, 1 odd) and clears it on any failure. A write leaves the choice as it was.
  const Case cases[] = {
      {"read even", false, 1, nullptr, {EventRead(6, 15)}, "", false, 0},
      {"read odd", false, -1, [](auto& m) { m.rfps[6].events[15] = QByteArray(1, 1); }, {EventRead(6, 15)}, "", false, 1},
      {"read value 2", false, 0, [](auto& m) { m.rfps[6].events[15] = QByteArray(1, 2); }, {EventRead(6, 15)},
       "RFP data invalid", false, -1},
      {"read wrong echo", false, 0, [](auto& m) { m.wrongRfpEcho = 7; }, {EventRead(6, 15)},
       "Confirm from different RFP", false, -1},
      {"read no contact", false, 0, [](auto& m) { m.rfps[6].installed = false; }, {EventRead(6, 15)},
       "No contact to the RFP", false, -1},
      {"read error", false, 0, [](auto& m) { m.rfps[6].eventStatus = 2; }, {EventRead(6, 15)},
       "Error doing reading of data", false, -1},
      {"read other status", false, 0, [](auto& m) { m.rfps[6].eventStatus = 3; }, {EventRead(6, 15)},
       "Error (unknown)", false, -1},
      {"read silence", false, 0, [](auto& m) { m.Silence(0x28, 0x20); }, {EventRead(6, 15)}, "No reply from card",
       false, -1},
      {"read no value", false, 0,
       [](auto& m) { m.ReplyWith(0x28, 0x20, zemu::Frame{0x28, 0x21, QByteArray::fromHex("06000f00000000"), {}, {}}); },
       {EventRead(6, 15)}, "Error doing reading of data", false, -1},
      {"write odd", true, 1, nullptr, {EventWrite(6, 15, 1)}, "Value written to RFP", true, 1},
      {"write even", true, 0, nullptr, {EventWrite(6, 15, 0)}, "Value written to RFP", true, 0},
      {"write no mode", true, -1, nullptr, {}, "Mode not selected", false, -1},
      {"write wrong echo", true, 1, [](auto& m) { m.wrongRfpEcho = 7; }, {EventWrite(6, 15, 1)},
       "Confirm from different RFP", false, 1},
      {"write no contact", true, 1, [](auto& m) { m.rfps[6].installed = false; }, {EventWrite(6, 15, 1)},
       "No contact to the RFP", false, 1},
      {"write error", true, 1, [](auto& m) { m.rfps[6].eventStatus = 2; }, {EventWrite(6, 15, 1)}, "Error (unknown)",
       false, 1},
      {"write silence", true, 1, [](auto& m) { m.Silence(0x28, 0x22); }, {EventWrite(6, 15, 1)}, "No reply from card",
       false, 1},
  };
  Connect();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // RFPs 0 to 7 are installed, so RFP 6 answers unless a case removes it.
    InstallRfps(7);
    Model.wrongRfpEcho.reset();
    Model.ClearOverrides();
    if (c.controller) c.controller(Model);
    OnPage(Form2->tsRfpMan, [&] {
      Form2->seRfpNumber->SetValue(6);
      Form2->rgRfpMode->SetItemIndex(c.mode);
      (c.write ? Form2->btnWriteRfp : Form2->btnReadRfp)->Click();
      EXPECT_EQ(Form2->rgRfpMode->ItemIndex(), c.modeAfter);
    });
    EXPECT_EQ(RequestCodes(), c.sent);
    // Each message case shows exactly one dialog. Its caption is Information only for a successful
    // write, otherwise Error.
    if (c.message.isEmpty()) {
      EXPECT_TRUE(MessageTexts().isEmpty());
    } else {
      ASSERT_EQ(Dialogs().Records().size(), 1u);
      EXPECT_EQ(Dialogs().Records()[0].text, c.message);
      EXPECT_EQ(Dialogs().Records()[0].caption, c.information ? DialogTexts.FInformation : DialogTexts.FError);
    }
  }
}

TEST_F(RfpSettingsTest, RfpNumberRangeFollowsTheSystemEachTimeThePageShows) {
  // Master-slave, solo, then master-slave again. Each time the page opens, the RFP number's upper
  // limit follows the current kind.
  for (auto [kind, highest] : {std::pair{zemu::DeviceKind::MasterSlave, 31}, std::pair{zemu::DeviceKind::Solo, 15},
                               std::pair{zemu::DeviceKind::MasterSlave, 31}}) {
    Model = zemu::DeviceModel();
    Connect(kind);
    // The init-capture copies highest, because C++17 cannot capture a structured binding directly.
    OnPage(Form2->tsRfpMan, [&, highest = highest] {
      // SetValue clamps to the spin edit's range, so 40 reads back as 31 or 15.
      Form2->seRfpNumber->SetValue(40);
      EXPECT_EQ(Form2->seRfpNumber->Value(), highest);
    });
  }
}

TEST_F(RfpSettingsTest, WrittenSlotModeTakesEffectAfterTheRestartOfThePage) {
  Connect();
  InstallRfps(7);
  OnPage(Form2->tsRfpMan, [&] {
    Form2->seRfpNumber->SetValue(2);
    Form2->rgRfpMode->SetItemIndex(1);
    Form2->btnWriteRfp->Click();
    // The write to RFP 2 succeeds, yet the read right after it still gets even slots.
    Form2->btnReadRfp->Click();
    EXPECT_EQ(Form2->rgRfpMode->ItemIndex(), 0);  // still even until the restart
    // The restart button asks a Yes/No question; Yes lets it proceed and the form closes.
    Dialogs().AnswerResult(mrYes);
    Form2->btnRfpManagementRestartSystem->Click();
    EXPECT_FALSE(Form2->Visible());
  });
  EXPECT_EQ(MessageTexts(), (QStringList{"Value written to RFP", "This will restart the ZOLT ! Sure you want to proceed ?"}));
  // The confirmed restart sends exactly one "24 31" request.
  EXPECT_EQ(RequestsOf("24 31"), QStringList{"24 31"});
  Model.ClearRequests();
  // Waits up to 30 s until the link no longer expects a restart and a "24 32" request has been
  // logged since the clear.
  ASSERT_TRUE(plat::WaitUntil([&] { return !Link.RestartExpected && !RequestsOf("24 32").isEmpty(); }, 30000));
  // Then waits until the main form is visible and enabled again before the page is reopened.
  ASSERT_TRUE(plat::WaitUntil([&] { return Form1->Visible() && Form1->isEnabled(); }, 30000));
  OnPage(Form2->tsRfpMan, [&] {
    Form2->seRfpNumber->SetValue(2);
    Form2->btnReadRfp->Click();
    // After the restart RFP 2 reports odd slots, the value written before it.
    EXPECT_EQ(Form2->rgRfpMode->ItemIndex(), 1);
  });
}

// ---- Date and Time ----

TEST_F(RfpSettingsTest, DateAndTimeGroupShowsOnAnIsdnVoipSystemWithThePcsDateAndTime) {
  // A fixed PC clock makes the pickers' initial values checkable. The date and time group shows
  // only on an IsdnVoip system.
  const QDateTime pcNow(QDate(2027, 3, 4), QTime(5, 6, 7));
  Form2->PcClock = [&] { return pcNow; };
  for (auto [kind, shown] : {std::pair{zemu::DeviceKind::IsdnVoip, true}, std::pair{zemu::DeviceKind::Solo, false}}) {
    Model = zemu::DeviceModel();
    Connect(kind);
    OnPage(Form2->TabSheet1, [&, shown = shown] {
      EXPECT_EQ(Form2->gbDateTime->Visible(), shown);
      if (shown) {
        EXPECT_EQ(Form2->dtpDate->Date(), pcNow.date());
        EXPECT_EQ(Form2->dtpTime->Time(), pcNow.time());
      }
    });
  }
  // Restored because Form2 is used by later tests, which expect the real clock.
  Form2->PcClock = [] { return QDateTime::currentDateTime(); };
}

TEST_F(RfpSettingsTest, DateAndTimeReadSetsBothPickersOrSaysReadError) {
  struct Case {
    const char* name;
    // The controller's four bytes hold no year, so the year comes from the PC clock. That is why
    // 29 February is valid in 2028 but not in 2027.
    int pcYear;
    // Day, month, hour and minute, each byte two BCD digits: {0x25, 0x12, 0x13, 0x45} is 25
    // December, 13:45.
    std::array<std::uint8_t, 4> bcd;
    std::function<void(zemu::DeviceModel&)> controller;
    QDate date;  // invalid: "Read Error!" and the pickers unchanged
    QTime time;
  };
  const Case cases[] = {
      {"25 December", 2026, {0x25, 0x12, 0x13, 0x45}, nullptr, QDate(2026, 12, 25), QTime(13, 45)},
      {"29 February in a leap year", 2028, {0x29, 0x02, 0x00, 0x00}, nullptr, QDate(2028, 2, 29), QTime(0, 0)},
      {"29 February in a common year", 2027, {0x29, 0x02, 0x08, 0x30}, nullptr, {}, {}},
      {"day 0", 2026, {0x00, 0x02, 0x08, 0x30}, nullptr, {}, {}},
      {"hour 25", 2026, {0x01, 0x02, 0x25, 0x30}, nullptr, {}, {}},
      {"minute 61", 2026, {0x01, 0x02, 0x08, 0x61}, nullptr, {}, {}},
      {"no BCD", 2026, {0x1A, 0x02, 0x08, 0x30}, nullptr, {}, {}},
      {"silence", 2026, {0x25, 0x12, 0x13, 0x45}, [](auto& m) { m.Silence(0x24, 0x2D); }, {}, {}},
  };
  Model = zemu::DeviceModel();
  Connect(zemu::DeviceKind::IsdnVoip);
  const QDateTime before(QDate(2020, 1, 2), QTime(3, 4, 5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model.ClearOverrides();
    if (c.controller) c.controller(Model);
    Model.dateTimeBcd = c.bcd;
    // Captures c by reference; the loop's element stays alive while OnPage runs.
    Form2->PcClock = [&] { return QDateTime(QDate(c.pcYear, 6, 15), QTime(12, 0)); };
    OnPage(Form2->TabSheet1, [&] {
      // Both pickers start at a date and time that no case produces, so an unchanged picker is
      // detectable.
      for (TDateTimePicker* p : {Form2->dtpDate, Form2->dtpTime}) p->setDateTime(before);
      Form2->btnReadDateTime->Click();
      // With a valid case date, both pickers take the read date and time. Otherwise both keep
      // before and "Read Error!" is shown.
      const QDate date = c.date.isValid() ? c.date : before.date();
      const QTime time = c.date.isValid() ? c.time : before.time();
      for (TDateTimePicker* p : {Form2->dtpDate, Form2->dtpTime}) {
        EXPECT_EQ(p->Date(), date);
        EXPECT_EQ(p->Time(), time);
      }
    });
    // One date and time read per click, even when the controller stays silent.
    EXPECT_EQ(RequestsOf("24 2d"), QStringList{"24 2d"});
    EXPECT_EQ(MessageTexts(), c.date.isValid() ? QStringList() : QStringList{"Read Error!"});
  }
  // Restores the real clock for later tests.
  Form2->PcClock = [] { return QDateTime::currentDateTime(); };
}

TEST_F(RfpSettingsTest, DateAndTimeWriteSendsDayMonthHourMinuteAsBcd) {
  struct Case {
    const char* name;
    QDate date;
    QTime time;
    std::function<void(zemu::DeviceModel&)> controller;
    QByteArray wire;  // the request's data bytes as they go on the line
    bool error;
    std::array<std::uint8_t, 4> bcdAfter;
  };
  // QTime(10, 10, 59) shows that seconds are not sent. The wire for the all-0x10 cases holds eight
  // bytes where the others hold four, so each 0x10 data byte appears twice on the line.
  const Case cases[] = {
      {"10 Oct 10:10", QDate(2026, 10, 10), QTime(10, 10, 59), nullptr,
       QByteArray::fromHex("1010101010101010"), false, {0x10, 0x10, 0x10, 0x10}},
      {"5 Mar 09:07", QDate(2026, 3, 5), QTime(9, 7), nullptr, QByteArray::fromHex("05030907"), false,
       {0x05, 0x03, 0x09, 0x07}},
      {"31 Dec 23:59", QDate(2031, 12, 31), QTime(23, 59), nullptr, QByteArray::fromHex("31122359"), false,
       {0x31, 0x12, 0x23, 0x59}},
      {"silence", QDate(2026, 10, 10), QTime(10, 10), [](auto& m) { m.Silence(0x24, 0x2F); },
       QByteArray::fromHex("1010101010101010"), true, {0x01, 0x01, 0x01, 0x01}},
      {"refusal", QDate(2026, 3, 5), QTime(9, 7), [](auto& m) { m.dateTimeWriteResult = 1; },
       QByteArray::fromHex("05030907"), true, {0x01, 0x01, 0x01, 0x01}},
  };
  Model = zemu::DeviceModel();
  Connect(zemu::DeviceKind::IsdnVoip);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Model.ClearOverrides();
    // Reset each pass because the refusal case sets it to 1, and a result of 1 makes the write
    // fail with "Write Error!".
    Model.dateTimeWriteResult = 0;
    if (c.controller) c.controller(Model);
    // Set after the case's change, so bcdAfter of four 0x01 bytes means the written value never
    // took effect.
    Model.dateTimeBcd = {0x01, 0x01, 0x01, 0x01};
    OnPage(Form2->TabSheet1, [&] {
      Form2->dtpDate->SetDate(c.date);
      Form2->dtpTime->SetTime(c.time);
      // Clearing the raw log first means Received holds only what this click sends.
      Emu->ClearLog();
      Form2->btnWriteDateTime->Click();
      // Searches the received bytes for the whole raw frame: header, data bytes and trailer. On
      // failure the received bytes are printed in hex.
      EXPECT_TRUE(Emu->Received().contains(QByteArray::fromHex("242f04") + c.wire + QByteArray::fromHex("101e")))
          << Emu->Received().toHex(' ').toStdString();
    });
    // Exactly one write request per click, whether it succeeds or not.
    EXPECT_EQ(RequestsOf("24 2f").size(), 1);
    EXPECT_EQ(Model.dateTimeBcd, c.bcdAfter);
    EXPECT_EQ(MessageTexts(), c.error ? QStringList{"Write Error!"} : QStringList());
  }
}

}  // namespace
