// The Diagnostic page and the diagnostic window against the controller
// emulator: which command-mode request and line each button sends and when,
// the controller's text in the window, the window's close back to the
// framed protocol, and a close by the link's restart or carrier handling.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>

#include "tests/service/CommandModeFixture.h"

using namespace cmdmodetest;

namespace {

class DiagnosticTest : public CommandModeFixture {
 protected:
  // RFPs 0, 5 and 17 get status r%4 (0, 1 and 1) and PCS texts, which the cases below expect to
  // see in the diagnostic window.
  void Connect(zemu::DeviceKind kind = zemu::DeviceKind::Solo) {
    CommandModeFixture::Connect(kind);
    for (int r : {0, 5, 17}) {
      Model.rfps[r].status = static_cast<std::uint8_t>(r % 4);
      Model.rfps[r].pcs = "PCS" + QByteArray::number(r);
    }
  }

  // Presses button on the Diagnostic page and leaves the form open while f runs.
  void Press(TButton* TForm2::*button, const std::function<void()>& f) {
    // OnPage opens Preferences on the Diagnostic page; the button is clicked through the member
    // pointer, and f runs while the form is still open.
    OnPage(Form2->TabSheet7, [&] {
      (Form2->*button)->Click();
      f();
    });
  }

  // Searches the request log from its end for the latest class-0x20 request and returns its data
  // as text, or an empty string if there is none.
  QString LastEntry() const {
    for (auto it = Model.Requests().rbegin(); it != Model.Requests().rend(); ++it)
      if (it->cls == 0x20) return QString::fromLatin1(it->data);
    return QString();
  }

  bool MemoShows(const QString& text) const {
    // Polls the memo for the text for up to 1000 ms of unscaled time, since the controller's text
    // arrives after the button's waits.
    return plat::WaitUntil([&] { return Form10->Memo1->Lines().Text().contains(text); }, Unscaled(1000));
  }
};

TEST_F(DiagnosticTest, EachButtonEntersItsUnitWaitsAndSendsItsCommand) {
  struct Case {
    const char* name;
    zemu::DeviceKind kind;
    TButton* TForm2::*button;
    const char* request;  // "20 20" plain, "20 4c" a unit's
    const char* unit;     // the unit's digit in the request's text
    const char* line;
    QString shows, notShows;
  };
  const std::vector<Case> cases{
      {"RFPs 0-15 without a slave", zemu::DeviceKind::Solo, &TForm2::Button23, "20 20", "", "line t",
       "RFP 05: status 1 sync 1", "RFP 17"},
      {"RFPs 0-15 with a slave", zemu::DeviceKind::MasterSlave, &TForm2::Button23, "20 4c", "1", "line t",
       "RFP 00: status 0 sync 1", "RFP 17"},
      {"RFPs 16-31", zemu::DeviceKind::MasterSlave, &TForm2::Button24, "20 4c", "2", "line t",
       "RFP 17: status 1 sync 1", "RFP 05"},
      {"PCS versions without a slave", zemu::DeviceKind::Solo, &TForm2::Button25, "20 20", "", "line v",
       "RFP 05: PCS5", "status"},
      {"PCS versions with a slave", zemu::DeviceKind::MasterSlave, &TForm2::Button25, "20 4c", "1", "line v",
       "RFP 00: PCS0", "RFP 17"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connect(c.kind);
    Press(c.button, [&] {
      EXPECT_TRUE(AwaitWire(c.line));
      QStringList w = Wire();
      while (!w.isEmpty() && w.first() == QLatin1String("05 31")) w.removeFirst();
      EXPECT_EQ(Text(w), Text({c.request, "line ", c.line}));
      // An empty unit string marks the plain entry, which sends no unit text to check.
      if (*c.unit) {
        EXPECT_EQ(LastEntry().toStdString(), QStringLiteral("ZOLT no. %1 go in Command mode  \r").arg(QLatin1String(c.unit)).toStdString());
      }
      // The greeting is discarded 2.5 s after the entry, the command follows 2.5 s later.
      EXPECT_GE(GapMs("line ", c.line), 5000);
      EXPECT_TRUE(Form10->Visible());
      EXPECT_TRUE(MemoShows(c.shows)) << Form10->Memo1->Lines().Text().toStdString();
      EXPECT_FALSE(Form10->Memo1->Lines().Text().contains(c.notShows));
      EXPECT_FALSE(Form10->Memo1->Lines().Text().startsWith(">"));  // the greeting's prompt went
      // The link stays in command mode without keep-alive polls.
      EXPECT_TRUE(Link.CommandMode);
      EXPECT_FALSE(CheckTimer->Enabled());
      Form10->Button1->Click();
    });
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join('|').toStdString();
  }
}

TEST_F(DiagnosticTest, DoneTakesTheControllerBackToDefaultModeAndPollingResumes) {
  Connect();
  Press(&TForm2::Button23, [&] {
    ASSERT_TRUE(Form10->Visible());
    ASSERT_TRUE(AwaitWire("line t"));
    Form2->PageControl1->SetActivePage(Form2->TabSheet1);
    MarkWire();
    Form10->Button1->Click();
    EXPECT_FALSE(Form10->Visible());
    EXPECT_TRUE(AwaitWire("05 31"));
    // After MarkWire, the first two items are the default-mode text and then the first keep-alive
    // poll.
    EXPECT_EQ(Text(Wire().mid(0, 2)), Text(QStringList{"default mode", "05 31"}));
    // The poll follows 2.5 s after the controller's answer.
    EXPECT_GE(GapMs("default mode", "05 31"), 2500);
    EXPECT_FALSE(Link.CommandMode);
    EXPECT_FALSE(Link.CmdLinesOff);
    EXPECT_TRUE(CheckTimer->Enabled());
    EXPECT_EQ(Form2->PageControl1->ActivePage(), Form2->TabSheet7);
    EXPECT_EQ(Form2->Timer1->Interval(), 5000);
    // Keep-alive polls go on while the link is idle.
    MarkWire();
    // Three 2000 ms poll periods plus a margin leave room for at least one poll.
    plat::WaitFor(3 * 2000 + Unscaled(100));
    EXPECT_GE(Emu->CountOf(zemu::UnitKind::Poll), 1u);
    EXPECT_FALSE(Wire().isEmpty());
  });
  EXPECT_TRUE(MessageTexts().isEmpty());
}

TEST_F(DiagnosticTest, ASilentControllerEndsTheCloseAtItsDeadlineAndIsReported) {
  Connect();
  Press(&TForm2::Button25, [&] {
    ASSERT_TRUE(Form10->Visible());
    Emu->SetSilent(true);
    QElapsedTimer clock;
    clock.start();
    Form10->Button1->Click();
    // Elapsed time divided by the scale gives program time: the close waits at least 10 s of it
    // and ends before 30 s plus a margin.
    EXPECT_GE(double(clock.elapsed()) / Scale, 10000);
    EXPECT_LT(double(clock.elapsed()) / plat::TimeScale(), 30000 + 1000 / plat::TimeScale());
    Emu->SetSilent(false);
    EXPECT_FALSE(Link.CommandMode);
    EXPECT_TRUE(CheckTimer->Enabled());
  });
  EXPECT_EQ(Text(MessageTexts()), Text(QStringList{"The ZOLT did not answer the return to default mode."}));
}

TEST_F(DiagnosticTest, ARefusedEntrySendsNothingMoreAndShowsNoWindow) {
  // Either the entry request goes unanswered (only "20 20" is sent), or the entry is answered but
  // no greeting follows, in which case the default-mode text is sent to back out; both give the
  // same message and no window.
  for (const bool silentGreeting : {false, true}) {
    SCOPED_TRACE(silentGreeting ? "entered, no greeting" : "entry refused");
    Connect();
    if (silentGreeting)
      Model.silentLines = {""};
    else
      Model.Silence(0x20, 0x20);
    Press(&TForm2::Button23, [&] {
      EXPECT_FALSE(Form10->Visible());
      // The filter keeps the entry, line and default-mode items and drops keep-alive polls.
      const QStringList w = Wire().filter(QRegularExpression("^(line|default|2)"));
      EXPECT_EQ(Text(w), Text(silentGreeting ? QStringList{"20 20", "line ", "default mode"} : QStringList{"20 20"}));
      EXPECT_FALSE(Link.CommandMode);
      EXPECT_TRUE(CheckTimer->Enabled());
    });
    EXPECT_EQ(Text(MessageTexts()), Text(QStringList{"The ZOLT did not enter its command mode. The function was not carried out."}));
    // Overrides and silent lines are cleared so the next case starts with a controller that
    // answers.
    Model.ClearOverrides();
    Model.silentLines.clear();
  }
}

TEST_F(DiagnosticTest, ClosedByTheLinkTheWindowLeavesTheLinkAlone) {
  struct Case {
    const char* name;
    std::function<void()> close;
  };
  const std::vector<Case> cases{
      {"restart", [this] {
         Link.RestartExpected = true;
         Emu->Restart();
       }},
      {"carrier change", [] { VACom->InjectCarrierChange(false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connect();
    Press(&TForm2::Button23, [&] {
      ASSERT_TRUE(Form10->Visible());
      MarkWire();
      c.close();
      EXPECT_TRUE(plat::WaitUntil([] { return !Form10->Visible(); }, Unscaled(1000)));
      plat::WaitFor(Unscaled(100));
      // Neither closing path sends the default-mode text.
      EXPECT_FALSE(Wire().contains("default mode"));
    });
    EXPECT_TRUE(MessageTexts().isEmpty()) << MessageTexts().join('|').toStdString();
    EXPECT_FALSE(Form2->Visible());
    // The emulator and the restart flag are reset so the next case connects afresh.
    Emu->Reset();
    Link.RestartExpected = false;
    if (STD_Mesg) STD_Mesg->Hide();
  }
}

}  // namespace
