// The modem call set over the port's fake mode: the dial and LAN setup lines,
// the bytes on the wire, and the hang-up with its pauses and DTR.
#include <gtest/gtest.h>

#include <QTimer>
#include <vector>

#include "device/flows/Comm_modem.h"
#include "tests/device/LinkFixture.h"

namespace {

using linktest::LinkFixture;

// Tone-dial, pulse-dial and wait prefixes for the dial-line cases.
const TModemPrefixes Prefixes{"ATDT", "ATDP", "W"};

TEST(ModemLines, DialLinesAndLanCommandsAreBuiltFromTheFields) {
  // A tone line is built as prefix, first field, wait prefix, number, then ",," and the third
  // field. Pulse dialling drops the ",," and the third field. An empty third field adds no ",,",
  // and an empty first field still leaves the wait prefix in.
  EXPECT_EQ(TelephoneDialLine(Prefixes, false, "0", "123456", "42"), "ATDT0W123456,,42");
  EXPECT_EQ(TelephoneDialLine(Prefixes, true, "0", "123456", "42"), "ATDP0W123456");
  EXPECT_EQ(TelephoneDialLine(Prefixes, false, "", "555", ""), "ATDTW555");

  // Ports go out as ATU and ATL lines before the ATD line for the address. An empty port yields no
  // line, so only the dial remains.
  const auto lan = LanModemCommands("5000", "10.0.0.7", "6000");
  ASSERT_EQ(lan.size(), 3u);
  EXPECT_EQ(lan[0].Step, TLanModemStep::UpperPort);
  EXPECT_EQ(lan[0].Line, "ATU5000");
  EXPECT_EQ(lan[1].Step, TLanModemStep::LowerPort);
  EXPECT_EQ(lan[1].Line, "ATL6000");
  EXPECT_EQ(lan[2].Step, TLanModemStep::Dial);
  EXPECT_EQ(lan[2].Line, "ATD10.0.0.7");
  const auto addressOnly = LanModemCommands("", "host-1", "");
  ASSERT_EQ(addressOnly.size(), 1u);
  EXPECT_EQ(addressOnly[0].Line, "ATDhost-1");
}

TEST(ModemLines, OnlyCharactersTheModemMayGetPass) {
  const struct {
    const char *a, *b, *c;
    bool telephone, lan;
  } cases[] = {
      {"0", "1 2,3*#!@WwPpTt", "42", true, false},
      {"", "", "", true, true},
      {"9", "123;ATZ", "", false, false},
      {"5000", "host-1.example:80", "6000", false, true},
      {"50a", "10.0.0.1", "1", false, false},
      {"1", "10 ATZ", "1", false, false},
  };
  // The telephone check takes digits, blanks and the dial symbols of the first row, while the LAN
  // check takes a host name with '.', '-' and ':'. A ';', a command such as "ATZ", or a letter in
  // a port fails the check. All-empty fields pass both checks.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.b);
    EXPECT_EQ(TelephoneFieldsDialable(c.a, c.b, c.c), c.telephone);
    EXPECT_EQ(LanFieldsDialable(c.a, c.b, c.c), c.lan);
  }
}

class ModemTest : public LinkFixture {};

TEST_F(ModemTest, LinesGoOutWithCrLfAndDiallingHandsAnswersToTheDialler) {
  Link.DialerMode = false;
  Streams.DialerLineDone = true;
  // Dialling switches the link to dialler mode and clears the finished-line flag, so the modem's
  // answers go to the dialler.
  BeginModemDialling();
  EXPECT_TRUE(Link.DialerMode);
  EXPECT_FALSE(Streams.DialerLineDone);
  Link.DialerMode = false;
  WriteModemLine("ATU5000");
  WriteModemLine("ATDT0W1");
  EXPECT_EQ(Written(), "ATU5000\r\nATDT0W1\r\n");
}

TEST_F(ModemTest, HangUpKeepsItsPausesWithoutRunningMessagesThenRearmRaisesDtr) {
  for (bool rearm : {false, true}) {
    SCOPED_TRACE(rearm ? "rearm" : "hang up");
    // Taking the written bytes and the DTR changes empties both, so each pass sees only its own.
    Written();
    VACom->TakeDtrChanges();
    bool ran = false;
    // A zero-time timer runs only when events are processed. It must still not have run after the
    // hang-up, which shows the pauses wait without running the event loop.
    QTimer::singleShot(0, [&ran] { ran = true; });
    const std::uint32_t start = plat::GetTickCount();
    rearm ? ModemHangUpAndRearm() : ModemHangUp();
    const std::uint32_t took = plat::GetTickCount() - start;
    EXPECT_FALSE(ran);  // nothing ran into the pauses
    EXPECT_EQ(Written(), "+++ATH\r\n");
    const auto dtr = VACom->TakeDtrChanges();
    ASSERT_EQ(dtr.size(), rearm ? 2u : 1u);
    EXPECT_FALSE(dtr[0].On);
    // DTR drops only after two pauses of a scaled second and one of 300 ms. Rearming raises it
    // again at least another 300 ms later.
    EXPECT_GE(dtr[0].Tick - start, static_cast<std::uint32_t>(2 * plat::ScaledMs(1000) + plat::ScaledMs(300)));
    if (rearm) {
      EXPECT_TRUE(dtr[1].On);
      EXPECT_GE(dtr[1].Tick - dtr[0].Tick, static_cast<std::uint32_t>(plat::ScaledMs(300)));
    }
    EXPECT_GE(took, static_cast<std::uint32_t>(2 * plat::ScaledMs(1000) + (rearm ? 2 : 1) * plat::ScaledMs(300)));
    // Processing events now lets the pending timer run.
    plat::WaitFor(0);
    EXPECT_TRUE(ran);
  }
}

TEST_F(ModemTest, WithoutAnOpenPortNothingIsWrittenAndNothingFails) {
  CloseLink();
  WriteModemLine("ATDT1");
  ModemHangUpAndRearm();
  // Either there is no port object or it is inactive; the calls above must return without error.
  EXPECT_TRUE(!VACom || !VACom->Active());
}

}  // namespace
