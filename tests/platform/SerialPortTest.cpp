// The serial port: name mapping, open errors, bytes both ways over a real
// pty, the no-re-entry rule of the received-characters handler, carrier
// events, and the fake mode used by the byte-level link tests.
#include <gtest/gtest.h>
#include "tests/support/TimeFactor.h"

#include <QAbstractEventDispatcher>
#include <QTimer>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Pump.h"
#include "platform/SerialPort.h"
#include "tests/support/FileRightsCheck.h"
#include "tests/support/Pty.h"

namespace {

// Each value from 0 to 255 appears once in order, so any translated, dropped or reordered byte
// shows in a comparison.
QByteArray AllByteValues() {
  QByteArray bytes(256, '\0');
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}

// Asks for up to count bytes and shrinks the result to the number ReadBuf reports.
QByteArray ReadAll(TVaComm& port, int count) {
  QByteArray out(count, '\0');
  out.resize(port.ReadBuf(out.data(), count));
  return out;
}

// Applies a stretched scale for the guard's lifetime and restores the previous scale in the
// destructor, so an early return from a failed assertion still restores it.
class TimeScaleGuard {
 public:
  explicit TimeScaleGuard(double scale) : FOld(plat::TimeScale()) { plat::SetTimeScale(testsupport::Stretched(scale)); }
  ~TimeScaleGuard() { plat::SetTimeScale(FOld); }
 private:
  double FOld;
};

// Records every handler call: the count offered and the bytes it read.
struct RxRecorder {
  std::vector<int> counts;
  std::vector<QByteArray> chunks;
  QByteArray all;
  // The handler captures both the recorder and the port by reference, so both must outlive every
  // delivery.
  void Attach(TVaComm& port) {
    port.OnRxChar = [this, &port](int count) {
      counts.push_back(count);
      // Reading exactly the offered count makes each chunk what one call saw, with nothing left
      // held afterwards.
      chunks.push_back(ReadAll(port, count));
      all += chunks.back();
    };
  }
};

}  // namespace

// ---- Names and open errors -------------------------------------------------

TEST(SerialPortName, MapsComNamesAndKeepsPaths) {
  const struct {
    const char* given;
    const char* device;
  } cases[] = {
      {"COM1", "/dev/ttyS0"},
      {"com3", "/dev/ttyS2"},
      {"Com12", "/dev/ttyS11"},
      {"\\\\.\\COM1", "/dev/ttyS0"},
      {"\\\\.\\COM2", "/dev/ttyS1"},
      {"COM0", "COM0"},
      {"COM", "COM"},
      {"COMX", "COMX"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"\\\\.\\/dev/pts/3", "/dev/pts/3"},
      {"/dev/COM1", "/dev/COM1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TVaComm::MapDeviceName(QString::fromLatin1(c.given)), QString::fromLatin1(c.device)) << c.given;
}

// The message must name the mapped device path, not the given name, so COM250 is checked as
// /dev/ttyS249.
TEST(SerialPortOpen, MissingDeviceThrowsNamingThePath) {
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"/dev/zolt-no-such-device", "/dev/zolt-no-such-device"},
      {"\\\\.\\COM250", "/dev/ttyS249"},
  };
  for (const auto& c : cases) {
    TVaComm port;
    port.DeviceName = QString::fromLatin1(c.name);
    try {
      port.Open();
      FAIL() << "opened " << c.name;
    } catch (const plat::ESerialError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.path))) << e.Message().toStdString();
      EXPECT_EQ(e.Failure().Fault, plat::TPortFault::NotFound);
    }
    // A failed Open leaves the port inactive, and writes report -1.
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(port.WriteText("x"), -1);
  }
}

// Closing a never-opened port twice must not throw, and the line and buffer queries then read off
// and empty.
TEST(SerialPortOpen, CloseIsSafeWhenClosed) {
  TVaComm port;
  port.Close();
  port.Close();
  EXPECT_FALSE(port.Active());
  EXPECT_FALSE(port.CTS());
  EXPECT_FALSE(port.RLSD());
  EXPECT_EQ(port.ReadBufUsed(), 0);
}

// ---- A real port on a pty ---------------------------------------------------

class SerialPortPty : public ::testing::Test {
 protected:
  void SetUp() override {
    port.DeviceName = pty.SlavePath();
    port.CtsFlowControl = true;  // a pty has no modem lines: no flow control
    port.Open();
    ASSERT_TRUE(port.Active());
  }

  // Waits up to 2 s for the recorder's running total to reach count.
  bool WaitReceived(const RxRecorder& rx, int count) {
    return plat::WaitUntil([&] { return rx.all.size() >= count; }, 2000);
  }

  test::Pty pty;
  TVaComm port;
};

TEST_F(SerialPortPty, AllByteValuesPassBothWaysUntranslated) {
  const QByteArray bytes = AllByteValues();
  // WriteText returns the number of bytes written.
  EXPECT_EQ(port.WriteText(bytes), 256);
  EXPECT_EQ(pty.ReadExactly(256), bytes);

  RxRecorder rx;
  rx.Attach(port);
  ASSERT_TRUE(pty.Write(bytes));
  ASSERT_TRUE(WaitReceived(rx, 256));
  EXPECT_EQ(rx.all, bytes);
  // The recorder reads every offered count, so nothing is left held in the port.
  EXPECT_EQ(port.ReadBufUsed(), 0);
}

// A write goes straight to the device and an answer reaches the handler in
// the event-loop turn that read it: one wake-up per exchange, not one more
// for the write and one for a queued delivery.
TEST_F(SerialPortPty, AnExchangeWakesTheEventLoopOnceForTheAnswer) {
  RxRecorder rx;
  rx.Attach(port);
  // Events still pending from opening the port are drained here so they are not counted.
  plat::ProcessMessages();
  int turns = 0;
  // aboutToBlock fires each time the event loop is about to sleep, so counting it counts the
  // loop's wake-ups.
  const QMetaObject::Connection counting = QObject::connect(
      QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&turns] { ++turns; });
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(port.WriteText(QByteArray("\x05\x31")), 2);
    EXPECT_EQ(pty.ReadExactly(2), QByteArray("\x05\x31"));
    ASSERT_TRUE(pty.Write(QByteArray("\x15\x03")));
    // The total is cumulative, so after exchange i it must reach 2*(i+1): 6 after the third.
    ASSERT_TRUE(WaitReceived(rx, 2 * (i + 1)));
  }
  QObject::disconnect(counting);
  EXPECT_EQ(rx.all, QByteArray("\x15\x03").repeated(5));
  EXPECT_LE(turns, 5 + 2);  // a stray wake-up is no fault; two per exchange is
}

// More than the device buffer holds: the write takes it whole and the bytes
// arrive in order.
TEST_F(SerialPortPty, AWriteLargerThanTheDeviceBufferArrivesWhole) {
  QByteArray bytes;
  while (bytes.size() < 256 * 1024) bytes += AllByteValues();
  QByteArray got;
  // The pty side is read on another thread while the write runs on this one, so the bytes have
  // somewhere to go once the device buffer fills.
  std::thread device([&] { got = pty.ReadExactly(static_cast<int>(bytes.size()), 5000); });
  EXPECT_EQ(port.WriteText(bytes), bytes.size());
  // The join comes before the comparison because got is written by the thread.
  device.join();
  EXPECT_EQ(got, bytes);
}

TEST_F(SerialPortPty, DeviceWithoutModemLinesReadsCtsAndCarrierOn) {
  EXPECT_TRUE(port.CTS());
  EXPECT_TRUE(port.RLSD());
  // A pty has no modem lines, yet DTR still reads back the state last set.
  port.SetDTR(true);
  port.SetRTS(true);
  EXPECT_TRUE(port.DTR());
  port.SetDTR(false);
  EXPECT_FALSE(port.DTR());
  // The port still works after the line changes.
  EXPECT_EQ(port.WriteText("ok"), 2);
  EXPECT_EQ(pty.ReadExactly(2), QByteArray("ok"));
}

TEST_F(SerialPortPty, OpeningAnOpenPortReopensIt) {
  // The device is opened exclusively: a second open only works when the
  // first handle was closed.
  ASSERT_NO_THROW(port.Open());
  EXPECT_TRUE(port.Active());
  EXPECT_EQ(port.WriteText("again"), 5);
  EXPECT_EQ(pty.ReadExactly(5), QByteArray("again"));
  port.Close();
  EXPECT_FALSE(port.Active());
  EXPECT_EQ(port.WriteText("x"), -1);
}

// A closed port's object goes at once; one closed by its own handler outlives
// the handler's signal and goes at the next open: reopening a port keeps no
// object of the one before.
TEST_F(SerialPortPty, AClosedPortKeepsNoObject) {
  // PortObjects counts the internal port objects alive across all TVaComm instances; here only the
  // fixture's port exists.
  EXPECT_EQ(TVaComm::PortObjects(), 1);
  for (int round = 0; round < 3; ++round) {
    port.Close();
    EXPECT_EQ(TVaComm::PortObjects(), 0);
    port.Open();
    EXPECT_EQ(TVaComm::PortObjects(), 1);
  }
  bool closed = false;
  // Closing from inside its own handler keeps the object until the call returns; the next Open
  // frees it, so the count is 1 there, not 2.
  port.OnRxChar = [&](int count) {
    ReadAll(port, count);
    port.Close();
    closed = true;
  };
  ASSERT_TRUE(pty.Write("x"));
  ASSERT_TRUE(plat::WaitUntil([&] { return closed; }, 2000));
  EXPECT_FALSE(port.Active());
  // Cleared so that data arriving after the reopen no longer reaches the lambda that closes the
  // port.
  port.OnRxChar = nullptr;
  port.Open();
  EXPECT_EQ(TVaComm::PortObjects(), 1);
  EXPECT_EQ(port.WriteText("y"), 1);
  EXPECT_EQ(pty.ReadExactly(1), QByteArray("y"));
}

TEST_F(SerialPortPty, HandlerIsNotReenteredWhileANestedLoopRuns) {
  // Scale 1.0, stretched for the suite, keeps the 20 ms timer firing well inside the 200 ms nested
  // wait.
  TimeScaleGuard scale(1.0);
  const QByteArray first("first chunk");
  const QByteArray second = AllByteValues();
  bool inside = false;
  int reentries = 0;
  int calls = 0;
  int heldAfterNestedLoop = -1;
  QByteArray received;
  port.OnRxChar = [&](int count) {
    if (inside) ++reentries;
    inside = true;
    ++calls;
    received += ReadAll(port, count);
    if (calls == 1) {
      // The second chunk arrives while the first call sits in WaitFor, so the port must hold it
      // instead of calling the handler again.
      QTimer::singleShot(20, [&] { pty.Write(second); });
      plat::WaitFor(200);
      // All 256 bytes of the second chunk should be held at this point, with none delivered during
      // the nested loop.
      heldAfterNestedLoop = port.ReadBufUsed();
    }
    inside = false;
  };
  ASSERT_TRUE(pty.Write(first));
  ASSERT_TRUE(plat::WaitUntil([&] { return received.size() >= first.size() + second.size(); }, 3000));
  EXPECT_EQ(reentries, 0);
  EXPECT_EQ(heldAfterNestedLoop, second.size());
  EXPECT_EQ(received, first + second);
  // At least two calls: the held bytes are offered after the first call returns, possibly over
  // several calls.
  EXPECT_GE(calls, 2);
}

TEST_F(SerialPortPty, InjectedCarrierChangeFiresTheEvent) {
  std::vector<bool> seen;
  // RLSD is read at call time, so seen records the line state after each change.
  port.OnRlsd = [&] { seen.push_back(port.RLSD()); };
  port.InjectCarrierChange(false);
  port.InjectCarrierChange(true);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(SerialPortPty, PurgeDropsHeldBytes) {
  // An empty handler reads nothing, so the bytes stay held and ReadBufUsed reaches 5.
  port.OnRxChar = [](int) {};  // leaves everything unread
  ASSERT_TRUE(pty.Write("stale"));
  ASSERT_TRUE(plat::WaitUntil([&] { return port.ReadBufUsed() == 5; }, 2000));
  port.PurgeReadWrite();
  EXPECT_EQ(port.ReadBufUsed(), 0);
}

// ---- Fake mode --------------------------------------------------------------

class SerialPortFake : public ::testing::Test {
 protected:
  // OpenFake gives an active port with no device behind it, fed through InjectReceived and read
  // back through TakeWritten.
  void SetUp() override { port.OpenFake(); }
  TVaComm port;
};

TEST_F(SerialPortFake, IsActiveWithLinesOn) {
  EXPECT_TRUE(port.Active());
  EXPECT_TRUE(port.IsFake());
  EXPECT_TRUE(port.CTS());
  EXPECT_TRUE(port.RLSD());
  port.Close();
  EXPECT_FALSE(port.Active());
  EXPECT_FALSE(port.IsFake());
}

TEST_F(SerialPortFake, EachInjectedChunkIsOneCall) {
  RxRecorder rx;
  rx.Attach(port);
  const QByteArray chunks[] = {"\x05\x31", "\x10", "\x10\x1e", QByteArray(1, '\0'), AllByteValues()};
  // Injection calls the handler synchronously, so the checks below need no wait.
  for (const QByteArray& c : chunks) port.InjectReceived(c);
  // Each chunk gets one call, including the single zero byte and chunks that directly follow each
  // other.
  ASSERT_EQ(rx.chunks.size(), std::size(chunks));
  for (size_t i = 0; i < std::size(chunks); ++i) {
    EXPECT_EQ(rx.chunks[i], chunks[i]) << i;
    EXPECT_EQ(rx.counts[i], chunks[i].size()) << i;
  }
}

TEST_F(SerialPortFake, ChunkInjectedInsideTheHandlerComesAfterIt) {
  int calls = 0;
  bool inside = false;
  int reentries = 0;
  QByteArray received;
  port.OnRxChar = [&](int count) {
    if (inside) ++reentries;
    inside = true;
    received += ReadAll(port, count);
    if (++calls == 1) {
      // A chunk injected during a handler call is held, not delivered; even ProcessMessages inside
      // the handler does not re-enter it. The chunk is delivered after the call returns.
      port.InjectReceived("B");
      EXPECT_EQ(port.ReadBufUsed(), 1);
      plat::ProcessMessages();
    }
    inside = false;
  };
  port.InjectReceived("A");
  // Right after the first injection, only A has been read.
  EXPECT_EQ(received, QByteArray("A"));
  ASSERT_TRUE(plat::WaitUntil([&] { return received.size() == 2; }, 1000));
  EXPECT_EQ(received, QByteArray("AB"));
  EXPECT_EQ(reentries, 0);
  EXPECT_EQ(calls, 2);
}

TEST_F(SerialPortFake, PartialReadsAreOfferedAgainUntilEmpty) {
  std::vector<int> counts;
  QByteArray received;
  port.OnRxChar = [&](int count) {
    counts.push_back(count);
    char c;
    // Reads one byte per call, so the remainder is offered again each time: 3, then 2, then 1.
    if (port.ReadBuf(&c, 1) == 1) received += c;
  };
  port.InjectReceived("abc");
  ASSERT_TRUE(plat::WaitUntil([&] { return received.size() == 3; }, 1000));
  EXPECT_EQ(received, QByteArray("abc"));
  EXPECT_EQ(counts, (std::vector<int>{3, 2, 1}));
}

TEST_F(SerialPortFake, HandlerThatReadsNothingIsNotSpun) {
  std::vector<int> counts;
  // A handler that reads nothing is offered the held bytes once, not again on every loop turn.
  port.OnRxChar = [&](int count) { counts.push_back(count); };
  port.InjectReceived("xy");
  for (int i = 0; i < 5; ++i) plat::ProcessMessages();
  EXPECT_EQ(counts, (std::vector<int>{2}));
  // New bytes offer everything held again.
  port.InjectReceived("z");
  // A new byte offers all three held bytes, not just the new one.
  EXPECT_EQ(counts, (std::vector<int>{2, 3}));
  EXPECT_EQ(ReadAll(port, 10), QByteArray("xyz"));
}

TEST_F(SerialPortFake, HandlerExceptionIsShownAndDeliveryGoesOn) {
  plat::ScriptedDialogs dialogs;
  int calls = 0;
  port.OnRxChar = [&](int count) {
    ++calls;
    ReadAll(port, count);
    // Only the first call throws. The exception becomes a dialog showing its text, and the next
    // injection is still delivered.
    if (calls == 1) throw std::runtime_error("handler failed");
  };
  EXPECT_NO_THROW(port.InjectReceived("1"));
  ASSERT_EQ(dialogs.Records().size(), 1u);
  EXPECT_TRUE(dialogs.Records()[0].text.contains("handler failed"));
  port.InjectReceived("2");
  EXPECT_EQ(calls, 2);
}

TEST_F(SerialPortFake, WritesAreTakenInOrderAndCanBeMadeToFail) {
  EXPECT_EQ(port.WriteText("\x05\x31"), 2);
  const char ack[] = {0x00, 0x06};
  EXPECT_EQ(port.WriteBuf(ack, 2), 2);
  // TakeWritten returns everything written since the last take and clears it. The explicit length
  // 4 keeps the zero byte in the expected value.
  EXPECT_EQ(port.TakeWritten(), QByteArray("\x05\x31\x00\x06", 4));
  EXPECT_TRUE(port.TakeWritten().isEmpty());

  // While writes are set to fail, they return -1 and record nothing.
  port.SetFailWrites(true);
  EXPECT_EQ(port.WriteText("lost"), -1);
  EXPECT_TRUE(port.TakeWritten().isEmpty());
  port.SetFailWrites(false);
  EXPECT_EQ(port.WriteText("ok"), 2);
  EXPECT_EQ(port.TakeWritten(), QByteArray("ok"));
}

TEST_F(SerialPortFake, CarrierChangeFiresTheEvent) {
  std::vector<bool> seen;
  port.OnRlsd = [&] { seen.push_back(port.RLSD()); };
  port.InjectCarrierChange(false);
  // The injected carrier state is visible through RLSD at once.
  EXPECT_FALSE(port.RLSD());
  port.InjectCarrierChange(true);
  EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(SerialPortFake, ClosedPortReceivesNothingAndPurgeDropsHeld) {
  port.OnRxChar = [](int) {};
  port.InjectReceived("held");
  EXPECT_EQ(port.ReadBufUsed(), 4);
  port.PurgeReadWrite();
  EXPECT_EQ(port.ReadBufUsed(), 0);
  port.Close();
  // After Close, injected bytes are dropped rather than held.
  port.InjectReceived("late");
  EXPECT_EQ(port.ReadBufUsed(), 0);
  EXPECT_EQ(port.WriteText("x"), -1);
}

// A device another program holds is reported as busy, naming the device.
TEST_F(SerialPortPty, ADeviceInUseIsReportedAsBusy) {
  // Opens a second port while the fixture's port still holds the device.
  TVaComm second;
  second.DeviceName = pty.SlavePath();
  try {
    second.Open();
    // Skipped rather than failed, because this depends on how the system handles a second open.
    GTEST_SKIP() << "this system lets a second program open " << pty.SlavePath().toStdString();
  } catch (const plat::ESerialError& e) {
    EXPECT_TRUE(e.Message().contains(pty.SlavePath())) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("in use by another program")) << e.Message().toStdString();
    EXPECT_EQ(e.Failure().Fault, plat::TPortFault::InUse);
  }
  EXPECT_FALSE(second.Active());
}

// A device that refuses the user for lack of rights names the group whose
// membership would give them, and only such a group: one that may read and
// write the device, is not root, and whose rights apply to the user (an
// owner's own rights come first).
TEST_F(SerialPortPty, PermissionDeniedNamesAGroupOnlyWhenJoiningItHelps) {
  // Closing the fixture's handle first makes the refused open fail only on rights, not because the
  // device is busy.
  port.Close();
  const testsupport::DeviceRights device(pty.SlavePath());
  // The cases that need a non-root group use dialout, or tty where dialout is missing.
  const struct group* joinable = ::getgrnam("dialout");
  if (!joinable) joinable = ::getgrnam("tty");
  ASSERT_NE(joinable, nullptr) << "no group dialout or tty";
  const gid_t group = joinable->gr_gid;
  const QString groupName = QString::fromLocal8Bit(joinable->gr_name);
  constexpr uid_t Nobody = 65534;
  // JoinGroup is expected only for a non-root group with read and write rights (0060) on a device
  // the user does not own. Group root, write-only 0020, the user's own device (owner bits 0 apply
  // first) and mode 0000 all expect NoRight.
  const struct {
    const char* name;
    uid_t owner;  // the test's own user: ::geteuid()
    gid_t group;
    mode_t mode;
    plat::TPortFault fault;
  } cases[] = {
      {"a group that may read and write", Nobody, group, 0060, plat::TPortFault::JoinGroup},
      {"group root", Nobody, 0, 0060, plat::TPortFault::NoRight},
      {"a group that may only write", Nobody, group, 0020, plat::TPortFault::NoRight},
      {"the user's own device", ::geteuid(), group, 0060, plat::TPortFault::NoRight},
      {"nobody may", ::geteuid(), device.OwnGroup(), 0000, plat::TPortFault::NoRight},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases whose ownership or mode cannot be set here are skipped, and run counts the cases
    // actually made.
    if (!device.Give(c.owner, c.group, c.mode)) continue;
    ++run;
    testsupport::FileRightsCheck rights;
    ASSERT_TRUE(rights.On());
    TVaComm refused;
    refused.DeviceName = pty.SlavePath();
    try {
      refused.Open();
      ADD_FAILURE() << "opened a device without access";
    } catch (const plat::ESerialError& e) {
      EXPECT_EQ(e.Failure().Fault, c.fault);
      EXPECT_EQ(e.Failure().Path, pty.SlavePath());
      // The group name is filled in only for JoinGroup and is empty for every other fault.
      EXPECT_EQ(e.Failure().Group, c.fault == plat::TPortFault::JoinGroup ? groupName : QString());
      EXPECT_TRUE(e.Message().contains(pty.SlavePath())) << e.Message().toStdString();
    }
    EXPECT_FALSE(refused.Active());
  }
  // At least one case must have been made, or the test would have checked nothing.
  EXPECT_GE(run, 1);
}
