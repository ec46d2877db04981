// The trace window, the System Message window and the small search and
// About windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "frame/About.h"
#include "frame/LocalNO_Search.h"
#include "frame/STDMesg.h"
#include "frame/Unit6.h"
#include "mainwin/GUI.h"
#include "frame/Status_Sort.h"
#include "frame/myDebug.h"
#include "service/Back_Rest.h"
#include "tests/frame/FrameFixture.h"

namespace {

class SmallWindowsTest : public test::FrameTest {
 protected:
  // Resets the restart flag, which the System Message test sets, and pops every override cursor
  // still pushed, such as the hourglass that showing System Message leaves, so the next test
  // starts with a plain cursor and no restart pending.
  void TearDown() override {
    Link.RestartExpected = false;
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    FrameTest::TearDown();
  }
  // Waits up to ten seconds for the pending flush, then splits the memo text on CRLF and drops
  // empty pieces; a timeout only fails the expectation and still returns what the memo holds.
  QStringList TraceLines() const {
    EXPECT_TRUE(plat::WaitUntil([] { return !myDebugForm->FlushPending(); }, 10000));
    return myDebugForm->Memo->Lines().Text().split("\r\n", Qt::SkipEmptyParts);
  }
};

// A piece sent with false stays open and the next piece joins it; true ends the line, which gets a
// running number and a tab, and each piece is followed by a space. So "<-- 5" then "49" become
// "1\t<-- 5 49 ". Lines sent while the window is hidden or on hold never appear or take a number.
TEST_F(SmallWindowsTest, TraceLinesAreNumberedAndDroppedOnHoldOrWhileHidden) {
  DebugMonitorLine("hidden", true);  // the window is not shown
  myDebugForm->Show();
  EXPECT_FALSE(myDebugForm->btnRelease->Enabled());
  DebugMonitorLine("<-- 5", false);
  DebugMonitorLine("49", true);
  myDebugForm->btnHold->Click();
  EXPECT_FALSE(myDebugForm->btnHold->Enabled());
  EXPECT_TRUE(myDebugForm->btnRelease->Enabled());
  DebugMonitorLine("held", true);
  myDebugForm->btnRelease->Click();
  EXPECT_TRUE(myDebugForm->btnHold->Enabled());
  DebugMonitorLine("second", true);
  EXPECT_EQ(TraceLines(), (QStringList{"1\t<-- 5 49 ", "2\tsecond "}));

  // Clear while a line is being assembled: its pieces go, numbering restarts.
  DebugMonitorLine("pending", false);
  myDebugForm->btnClear->Click();
  DebugMonitorLine("after", true);
  EXPECT_EQ(TraceLines(), QStringList{"1\tafter "});
}

TEST_F(SmallWindowsTest, TraceWindowKeepsTheLastTenThousandLines) {
  myDebugForm->Show();
  // The lines of one flush interval reach the memo in one change.
  int changes = 0;
  const auto counter = QObject::connect(myDebugForm->Memo->document(), &QTextDocument::contentsChange,
                                        [&changes] { ++changes; });
  // MaxLines + 5 lines go in, so the five oldest are trimmed and the first kept line is "6".
  for (int i = 1; i <= TmyDebugForm::MaxLines + 5; ++i) myDebugForm->AddTraceLine(QString::number(i));
  ASSERT_TRUE(plat::WaitUntil([] { return !myDebugForm->FlushPending(); }, 10000));
  QObject::disconnect(counter);
  EXPECT_LE(changes, 2);
  EXPECT_EQ(myDebugForm->Memo->Lines().Count(), TmyDebugForm::MaxLines);
  EXPECT_EQ(myDebugForm->Memo->Lines().Strings(0), "6");
  // Later turns trim the oldest lines by the memo's own limit.
  myDebugForm->AddTraceLine("next");
  // One more line pushes out "6", so "7" is now first and "next" is last.
  ASSERT_TRUE(plat::WaitUntil([] { return !myDebugForm->FlushPending(); }, 10000));
  EXPECT_EQ(myDebugForm->Memo->Lines().Count(), TmyDebugForm::MaxLines);
  EXPECT_EQ(myDebugForm->Memo->Lines().Strings(0), "7");
  EXPECT_EQ(myDebugForm->Memo->Lines().Strings(TmyDebugForm::MaxLines - 1), "next");
}

TEST_F(SmallWindowsTest, TraceWindowFollowsTheNewestLineUnlessScrolledBack) {
  myDebugForm->Show();
  TMemo* memo = myDebugForm->Memo;
  // True when the last block's cursor rectangle lies wholly inside the visible viewport.
  const auto lastLineOnScreen = [memo] {
    const QTextCursor last(memo->document()->lastBlock());
    return memo->viewport()->rect().contains(memo->cursorRect(last));
  };
  for (int i = 1; i <= 300; ++i) myDebugForm->AddTraceLine(QString::number(i));
  ASSERT_TRUE(plat::WaitUntil([] { return !myDebugForm->FlushPending(); }, 10000));
  EXPECT_TRUE(memo->viewport()->updatesEnabled());
  // At the bottom, the scroll bar sits at its maximum.
  EXPECT_EQ(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
  EXPECT_TRUE(lastLineOnScreen());
  for (int i = 301; i <= 400; ++i) myDebugForm->AddTraceLine(QString::number(i));
  ASSERT_TRUE(plat::WaitUntil([] { return !myDebugForm->FlushPending(); }, 10000));
  EXPECT_EQ(memo->document()->lastBlock().text(), "400");
  EXPECT_TRUE(lastLineOnScreen());
  // Lets deferred layout and scrolling run, then checks that the view still shows the newest line.
  plat::ProcessMessages();
  EXPECT_TRUE(lastLineOnScreen());

  // Scrolled back to the top, the view stays there.
  memo->verticalScrollBar()->setValue(0);
  // Having been scrolled to the top, the view stays there: line "1" remains at the top-left corner
  // and the newest line stays out of view.
  myDebugForm->AddTraceLine("401");
  ASSERT_TRUE(plat::WaitUntil([] { return !myDebugForm->FlushPending(); }, 10000));
  EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
  EXPECT_EQ(memo->cursorForPosition(QPoint(2, 2)).block().text(), "1");
  EXPECT_FALSE(lastLineOnScreen());
}

TEST_F(SmallWindowsTest, TraceWindowResizeLaysOutMemoAndButtons) {
  myDebugForm->Show();
  myDebugForm->resize(700, 500);
  const TMemo* memo = myDebugForm->Memo;
  // The memo leaves 100 pixels below it for the buttons and 20 pixels at the right; each button
  // sits 20 pixels under the memo.
  EXPECT_EQ(memo->height(), 500 - memo->y() - 100);
  EXPECT_EQ(memo->width(), 700 - memo->x() - 20);
  for (const TButton* b : {myDebugForm->btnClear, myDebugForm->btnHold, myDebugForm->btnRelease})
    EXPECT_EQ(b->y(), memo->y() + memo->height() + 20);
}

TEST_F(SmallWindowsTest, SystemMessageShowsTheHourglassHidesTheTransferAndPollsOnARestart) {
  OpenLink("COM1");  // the fake port of the fixture
  // Drains what opening the link wrote, so the later checks see only what System Message sends.
  VACom->TakeWritten();
  Form7->Show();
  STD_Mesg->Show();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  EXPECT_FALSE(Form7->Visible());
  // Without an expected restart, showing the window sends nothing to the port.
  EXPECT_TRUE(VACom->TakeWritten().isEmpty());
  STD_Mesg->Hide();

  Link.RestartExpected = true;
  STD_Mesg->Show();
  // With a restart expected, showing the window sends exactly these two bytes.
  EXPECT_EQ(VACom->TakeWritten(), QByteArray("\x05\x31"));

  // The window that opened it closes it.
  STD_Mesg->Close();
  EXPECT_FALSE(STD_Mesg->Visible());
}

TEST_F(SmallWindowsTest, UserSearchTakesTheTypedTextOrNone) {
  struct Case {
    const char* typed;
    bool cancel;
    const char* result;
    bool closed;
    const char* message;
  };
  // An empty entry is refused with a message, and the window stays open; typed text is taken with
  // OK; Cancel closes the window and leaves the result empty.
  const Case cases[] = {
      {"", false, "", false, "This is not a valid Local No."},
      {"1234", false, "1234", true, ""},
      {"1234", true, "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Dialogs().ClearRecords();
    // Preset so that each case shows the result being overwritten, including with an empty one.
    UserSearchText = "old";
    Form18->Show();
    Form18->Edit1->SetText(c.typed);
    (c.cancel ? Form18->Button2 : Form18->Button1)->Click();
    EXPECT_EQ(UserSearchText, c.result);
    EXPECT_EQ(Form18->Visible(), !c.closed);
    // An empty message in the table means that no message is expected.
    EXPECT_EQ(MessageTexts(), *c.message ? QStringList{c.message} : QStringList{});
    Form18->Hide();
  }
  EXPECT_EQ(Form18->Form18text2->Caption(), "Local No to search for:");
  EXPECT_EQ(Form18->Form18Text3->Caption(), "LID No. to Search for :");
}

TEST_F(SmallWindowsTest, SearchStatusCloseEmptiesItAndAboutDoneCloses) {
  Form13->Show();
  Form13->Memo1->Lines().Add("found");
  // The button both closes the search status window and empties its memo.
  Form13->Button1->Click();
  EXPECT_FALSE(Form13->Visible());
  EXPECT_EQ(Form13->Memo1->Lines().Count(), 0);
  Form17->Show();
  Form17->ListBox1->Items().Add("line");
  Form17->Button1->Click();
  EXPECT_FALSE(Form17->Visible());
}

}  // namespace

// Windows open where they belong: the main window centred on the screen,
// secondary windows centred over the window the user was on, none partly
// off screen.
TEST_F(SmallWindowsTest, WindowsOpenCentredOverTheirOwnerAndOnScreen) {
  // The available geometry leaves out the parts of the screen that panels take.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  Form1->Show();
  // Allows four pixels for rounding and the window frame.
  EXPECT_LE((Form1->frameGeometry().center() - screen.center()).manhattanLength(), 4);
  for (TForm* form : std::initializer_list<TForm*>{STD_Mesg, Form6, Form13}) {
    SCOPED_TRACE(form->Name().toStdString());
    // Clears the moved mark so the window places itself as it would at its first opening, not
    // where it was left.
    form->setAttribute(Qt::WA_Moved, false);  // as at its first opening
    form->Show();
    EXPECT_LE((form->frameGeometry().center() - Form1->frameGeometry().center()).manhattanLength(), 4);
    EXPECT_TRUE(screen.contains(form->frameGeometry()));
    form->Hide();
  }
  // An owner at the screen's edge: the window moves onto the screen.
  const QPoint home = Form1->pos();
  // Puts the owner's corner near the bottom right, so a window centred over it would hang off the
  // screen.
  Form1->move(screen.right() - 100, screen.bottom() - 100);
  STD_Mesg->setAttribute(Qt::WA_Moved, false);
  STD_Mesg->Show();
  EXPECT_TRUE(screen.contains(STD_Mesg->frameGeometry()));
  STD_Mesg->Hide();
  // Puts the main window back so later checks find it where it was.
  Form1->move(home);
  Form1->Hide();
}
