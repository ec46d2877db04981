// The impedance setup window against the controller emulator, opened from the
// main window's menu as the smaller model's user does. With
// ZOLT_SCREENSHOT_DIR set, the window is also saved there as a picture.
#include <vector>
#include <gtest/gtest.h>

#include "service/Unit16.h"
#include "tests/service/LogPagesFixture.h"
#include "tests/support/Screenshot.h"

namespace {

// Runs against the emulated smaller model. Each test connects first, and the emulator's Model
// holds the impedance byte that the window reads and writes.
class ImpedanceTest : public logpagestest::LogPagesFixture {
 protected:
  // Opens the window from the menu, runs f while it is up and records what
  // it sent and showed.
  void InWindow(const std::function<void(TForm16&)>& f) {
    // The Impedance Setup menu entry must be shown for the connected model, because the click on
    // the last line is what opens the window.
    ASSERT_TRUE(Form1->ImpedanceSetup1->Visible());
    // The callback runs once the window is shown modally, and returning mrCancel closes it. The
    // checks in f therefore run while the window is up.
    Dialogs().AnswerForm([&](TForm& form) {
      EXPECT_EQ(&form, Form16);
      EXPECT_TRUE(Form16->Modal());
      // Requests and message records left from opening the window are dropped, so the checks in f
      // see only what f itself caused.
      Model.ClearRequests();
      Dialogs().ClearRecords();
      f(*Form16);
      return int(mrCancel);
    });
    Form1->ImpedanceSetup1Click();
  }

  // Keeps only the impedance requests, in the order they were sent: the read, 24 54, and the
  // write, 24 56 followed by its byte.
  QStringList Impedance() const {
    QStringList r;
    for (const QString& code : RequestCodes())
      if (code.startsWith(QLatin1String("24 54")) || code.startsWith(QLatin1String("24 56"))) r << code;
    return r;
  }

  // Gives the tick states from CheckBox1 to CheckBox8. CheckBox1 stands for the byte's highest
  // bit, so 0x05 ticks boxes 6 and 8.
  static QList<bool> Ticks(const TForm16& w) {
    QList<bool> ticks;
    for (const TCheckBox* box : {w.CheckBox1, w.CheckBox2, w.CheckBox3, w.CheckBox4, w.CheckBox5, w.CheckBox6,
                                 w.CheckBox7, w.CheckBox8})
      ticks << box->Checked();
    return ticks;
  }
};

TEST_F(ImpedanceTest, AReadShowsTheByteAsBitsAndTicksTheRealLines) {
  Connect(zemu::DeviceKind::Small);
  // 0x05 is 00000101. Bits 2 and 0 are set, which Label2 shows as text and Ticks shows as boxes 6
  // and 8.
  Model.impedance = 0x05;
  InWindow([&](TForm16& w) {
    w.Button1->Click();
    EXPECT_EQ(Impedance(), QStringList{"24 54"});
    EXPECT_EQ(w.Label2->Caption(), "00000101");
    EXPECT_EQ(Ticks(w), (QList<bool>{false, false, false, false, false, true, false, true}));
    EXPECT_TRUE(MessageTexts().isEmpty());
    testsupport::SaveScreenshot(w, "Form16");
    // Without a reply the window keeps what it shows.
    Model.Silence(0x24, 0x54);
    w.Button1->Click();
    EXPECT_EQ(MessageTexts(), QStringList{"Error reading Impedance settings. Please try again !"});
    EXPECT_EQ(w.Label2->Caption(), "00000101");
  });
}

TEST_F(ImpedanceTest, WritesSendTheirByteAndReadItBack) {
  struct Case {
    const char* name;
    std::function<void(TForm16&)> act;
    const char* sent;
    QString message;
    QString bits;
  };
  // The lines are copied: an initializer list's array ends with the call's expression.
  const auto only = [](std::initializer_list<int> chosen) {
    return [lines = std::vector<int>(chosen)](TForm16& w) {
      for (TCheckBox* box : {w.CheckBox1, w.CheckBox2, w.CheckBox3, w.CheckBox4, w.CheckBox5, w.CheckBox6,
                             w.CheckBox7, w.CheckBox8})
        box->SetChecked(false);
      for (int line : lines) w.Component<TCheckBox>(QStringLiteral("CheckBox%1").arg(line))->SetChecked(true);
      w.Button4->Click();
    };
  };
  const std::vector<Case> cases = {
      {"all real", [](TForm16& w) { w.Button2->Click(); }, "24 56 ff", "All lines set to REAL", "11111111"},
      {"all complex", [](TForm16& w) { w.Button3->Click(); }, "24 56 00", "All lines set to COMPLEX", "00000000"},
      {"line 1 only", only({1}), "24 56 80", "Individuel line setup used", "10000000"},
      {"line 4 only (a doubled byte)", only({4}), "24 56 10", "Individuel line setup used", "00010000"},
      {"lines 6 and 8", only({6, 8}), "24 56 05", "Individuel line setup used", "00000101"},
  };
  Connect(zemu::DeviceKind::Small);
  for (const Case& c : cases) {
    // Each case starts from 0x5A, which no case writes, so a Label2 equal to c.bits shows that the
    // read after the write picked up the new byte.
    Model.impedance = 0x5A;
    InWindow([&](TForm16& w) {
      c.act(w);
      EXPECT_EQ(Impedance(), (QStringList{c.sent, "24 54"})) << c.name;
      EXPECT_EQ(MessageTexts(), QStringList{c.message}) << c.name;
      EXPECT_EQ(w.Label2->Caption(), c.bits) << c.name;
    });
  }
}

TEST_F(ImpedanceTest, AWriteNotAcceptedIsReportedAndNotReadBack) {
  Connect(zemu::DeviceKind::Small);
  for (const zemu::Answer& answer : {zemu::Answer::WithReply(0x24, 0x57, QByteArray(1, '\x01')),
                                     zemu::Answer::RejectWith(1), zemu::Answer::Silent()}) {
    // Each answer replaces the emulator's normal reply to the write. None of them counts as
    // accepted, so no 24 54 read follows and a single message is shown.
    Model.AnswerWith(0x24, 0x56, answer);
    InWindow([&](TForm16& w) {
      w.Button2->Click();
      EXPECT_EQ(Impedance(), QStringList{"24 56 ff"});
      EXPECT_EQ(MessageTexts(), QStringList{"The request was not answerred. Please try again !"});
    });
  }
}

}  // namespace
