// qzm transfers and the EEPROM backup against the emulated controller: the
// file's bytes, the progress, the requests in order, the refusals, and the
// records of a flash download or restore as the controller took them.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "device/flows/Comm_transfers.h"
#include "tests/device/CommandApiFixture.h"
#include "tests/platform/TestFiles.h"

using namespace apitest;

namespace {

// An EEPROM image of Count blocks; block k holds k % 7 + 1 bytes (0x10 among
// them) at 0x100 * k.
std::vector<DeviceModel::EepromBlock> Image(int Count) {
  std::vector<DeviceModel::EepromBlock> image;
  for (int k = 0; k < Count; ++k) {
    QByteArray bytes;
    for (int i = 0; i <= k % 7; ++i) bytes.append(static_cast<char>((k + i * 0x10) & 0xFF));
    image.push_back({static_cast<std::uint32_t>(0x100 * k), bytes});
  }
  return image;
}

// The qzm file of an image, as the backup must write it.
QByteArray FileOf(const std::vector<DeviceModel::EepromBlock>& image) {
  QByteArray f;
  f.append(static_cast<char>(image.size() & 0xFF)).append(static_cast<char>(image.size() >> 8));
  for (const auto& b : image) {
    QByteArray body;
    body.append(static_cast<char>(b.bytes.size())).append('\0');
    for (int i = 0; i < 4; ++i) body.append(static_cast<char>((b.address >> (8 * i)) & 0xFF));
    body += b.bytes;
    unsigned sum = 0;
    for (char c : body) sum += static_cast<std::uint8_t>(c);
    f.append(static_cast<char>(sum & 0xFF)).append(body);
  }
  return f;
}

bool SameImage(const std::vector<DeviceModel::EepromBlock>& a, const std::vector<DeviceModel::EepromBlock>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].address != b[i].address || a[i].bytes != b[i].bytes) return false;
  return true;
}

class Transfers : public CommandApi {
 protected:
  QString Path(const QString& name) const { return FDir.filePath(name); }

  // The request codes ("24 44 03") of what the controller answered.
  QStringList Codes() const {
    QStringList codes;
    for (const zemu::Unit& u : Model.Requests()) {
      QString c = QStringLiteral("%1 %2").arg(u.cls, 2, 16, QLatin1Char('0')).arg(u.cmd, 2, 16, QLatin1Char('0'));
      if (u.cls == 0x24 && u.cmd == 0x44) c += QStringLiteral(" %1").arg(std::uint8_t(u.data[0]), 2, 16, QLatin1Char('0'));
      codes << c;
    }
    return codes;
  }

  // A restore or flash download of File as the transfer form runs it.
  TRawTransferResult Transfer(int (*request)(), const TQzmFile& File, std::vector<int>* packets = nullptr) {
    if (request() != 0) return TRawTransferResult::Busy;
    BeginRawTransfer();
    return SendQzmRecords(File, [packets](int n) {
      if (packets) packets->push_back(n);
    });
  }

  QTemporaryDir FDir;
};

TEST_F(Transfers, BackupWritesEveryBlockInOrderAndEndsAtTheLastAcceptance) {
  for (int count : {1, 8, 256}) {
    Model.eeprom = Image(count);
    Model.ClearRequests();
    QStringList progress;
    bool writing = false;
    const QString path = Path(QStringLiteral("b%1.qzm").arg(count));
    QElapsedTimer clock;
    clock.start();
    const TEepromBackupResult r = BackupEeprom(
        path, {[&](int k, int n) { progress << QStringLiteral("%1/%2").arg(k).arg(n); }, [&] { writing = true; }});
    ASSERT_EQ(r, TEepromBackupResult::Saved) << count;
    EXPECT_LT(clock.elapsed(), plat::ScaledMs(RcvTimerInterval) + count * 200) << count;  // no time-out at the end
    EXPECT_EQ(testfiles::ReadRaw(path), FileOf(Model.eeprom)) << count;
    EXPECT_TRUE(writing);
    ASSERT_EQ(progress.size(), count);
    EXPECT_EQ(progress.front(), QStringLiteral("1/%1").arg(count));
    EXPECT_EQ(progress.back(), QStringLiteral("%1/%1").arg(count));
    QStringList expected{"24 42"};
    for (int k = 0; k < count; ++k) expected << QStringLiteral("24 44 %1").arg(k, 2, 16, QLatin1Char('0'));
    EXPECT_EQ(Codes(), expected) << count;
  }
  // The file of 256 records counts 0x0100.
  EXPECT_EQ(testfiles::ReadRaw(Path("b256.qzm")).left(2), Bytes({0x00, 0x01}));
}

TEST_F(Transfers, BackupThatFailsLeavesNoNewFileAndAnOldOneAsItWas) {
  struct Case {
    const char* name;
    std::function<void(DeviceModel&)> arrange;
    TEepromBackupResult result;
  };
  Frame shortReply;  // N = 5 but only 2 data bytes
  shortReply.cls = 0x24;
  shortReply.cmd = 0x43;
  shortReply.data = QByteArray(14, '\0') + "ab";
  shortReply.data[4] = 3;
  shortReply.data[9] = 5;
  const std::vector<Case> cases = {
      {"header refused", [](DeviceModel& m) { m.Refuse(0x24, 0x42); }, TEepromBackupResult::NoReply},
      {"header silent", [](DeviceModel& m) { m.Silence(0x24, 0x42); }, TEepromBackupResult::NoReply},
      {"block silent", [](DeviceModel& m) { m.Silence(0x24, 0x44); }, TEepromBackupResult::NoReply},
      {"short reply", [&](DeviceModel& m) { m.ReplyWith(0x24, 0x43, shortReply); m.ReplyWith(0x24, 0x42, shortReply); },
       TEepromBackupResult::NoReply},
      {"error flag", [](DeviceModel& m) { m.eepromError = 1; }, TEepromBackupResult::DeviceError},
  };
  for (const Case& c : cases) {
    Model.ClearOverrides();
    Model.eepromError = 0;
    Model.eeprom = Image(4);
    c.arrange(Model);
    const QString path = Path(QStringLiteral("%1.qzm").arg(c.name));
    EXPECT_EQ(BackupEeprom(path, {}), c.result) << c.name;
    EXPECT_FALSE(QFile::exists(path)) << c.name;
    plat::WaitFor(RcvTimerInterval / 4);  // the exchange left over ends
  }
  Model.ClearOverrides();
  Model.eepromError = 0;
  const QString old = Path("old.qzm");
  testfiles::WriteRaw(old, "old");
  QFile::setPermissions(FDir.path(), QFile::ReadOwner | QFile::ExeOwner);
  {
    testfiles::FileSizeLimit limit(1);  // also for root, who ignores permissions
    EXPECT_EQ(BackupEeprom(old, {}), TEepromBackupResult::SaveFailed);
  }
  QFile::setPermissions(FDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  EXPECT_EQ(testfiles::ReadRaw(old), QByteArray("old"));
}

TEST_F(Transfers, RestoreOfABackupGivesTheSameImage) {
  Model.eeprom = Image(20);
  const auto backedUp = Model.eeprom;
  ASSERT_EQ(BackupEeprom(Path("e.qzm"), {}), TEepromBackupResult::Saved);
  Model.eeprom = Image(3);
  TQzmFile file;
  ASSERT_FALSE(LoadQzmFile(Path("e.qzm"), file));
  std::vector<int> packets;
  EXPECT_EQ(Transfer(RequestEepromRestore, file, &packets), TRawTransferResult::Acked);
  EXPECT_TRUE(WriteEepromRestoreEnd(true));
  LeaveRawAckMode();
  EXPECT_TRUE(SameImage(Model.eeprom, backedUp));
  EXPECT_EQ(packets.size(), 20u);
  EXPECT_EQ(packets.back(), 20);
  EXPECT_TRUE(Link.RestartExpected);
  // The controller restarts after the end sequence.
  ASSERT_TRUE(plat::WaitUntil([] { return Link.RestartSeen; }, 5000));
}

TEST_F(Transfers, RefusedBlocksGoOutAgainIdenticallyAndTheEndFollowsTheLastAck) {
  TQzm qzm;
  // Framed sizes 200 and 201 among them: one piece, and a piece of 200 and one byte.
  qzm.Add(MakeQzmRecord(0x1000, std::vector<std::uint8_t>(200 - 9, 0x01)));
  qzm.Add(MakeQzmRecord(0x2000, std::vector<std::uint8_t>(201 - 9, 0x02)));
  qzm.Add(MakeQzmRecord(0x3000, std::vector<std::uint8_t>(3000, 0x10)));
  qzm.Add(MakeQzmRecord(0x4000, std::vector<std::uint8_t>{1, 2, 3}));
  TQzmFile file;
  ASSERT_FALSE(ReadQzm(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(qzm.ToBytes().constData()),
                                                     static_cast<std::size_t>(qzm.ToBytes().size())),
                       file));
  Model.nakBlock = {{1, 1}, {3, 2}};  // a middle record once, the last twice
  EXPECT_EQ(Transfer(RequestFlashDownload, file), TRawTransferResult::Acked);
  EXPECT_EQ(Model.transfer, DeviceModel::Transfer::Flash);
  ASSERT_EQ(Model.transferBlocks.size(), 4u);
  EXPECT_EQ(Model.blockVerdicts, 7);
  // Every block, also each resent one, arrived whole with its sum.
  const auto blocks = Emu().UnitsOf(zemu::UnitKind::RawBlock);
  ASSERT_EQ(blocks.size(), 7u);
  TBlock framed;
  const int order[] = {0, 1, 1, 2, 3, 3, 3};
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_TRUE(framed.Frame(file.Records[static_cast<std::size_t>(order[i])]));
    EXPECT_EQ(blocks[i].wire, QByteArray(reinterpret_cast<const char*>(framed.FData.data()), framed.FLen)) << i;
  }
  EXPECT_EQ(Emu().CountOf(zemu::UnitKind::EndOfTransfer), 0u);
  EXPECT_TRUE(WriteFlashDownloadEnd());
  LeaveRawAckMode();
  ASSERT_TRUE(plat::WaitUntil([] { return Link.RestartSeen; }, 5000));
  EXPECT_EQ(Emu().CountOf(zemu::UnitKind::EndOfTransfer), 1u);
}

// The stopped transfer tells the controller its end, polls, and says
// whether the controller stayed silent for the reply time: one that
// restarts on the end answers, one that hangs in block mode does not.
TEST_F(Transfers, ControllerThatStopsAnsweringIsToldTheEndAndPollingResumes) {
  TQzm qzm;
  for (int i = 0; i < 5; ++i) qzm.Add(MakeQzmRecord(static_cast<std::uint32_t>(i), std::vector<std::uint8_t>{1}));
  const QByteArray bytes = qzm.ToBytes();
  TQzmFile file;
  ASSERT_FALSE(ReadQzm({reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size())}, file));
  for (const bool hung : {false, true}) {
    SCOPED_TRACE(hung ? "hung in block mode" : "restarts");
    Model.silentAfterBlocks = 2;
    Model.hangInBlockMode = hung;
    std::vector<int> packets;
    const TRawTransferResult r = Transfer(RequestFlashDownload, file, &packets);
    EXPECT_EQ(r, TRawTransferResult::TimedOut);
    EXPECT_TRUE(IsStrangeVerdict(r));
    EXPECT_EQ(packets, (std::vector<int>{1, 2}));
    Emu().ClearLog();
    EXPECT_EQ(EndStoppedTransfer(TRawTransferKind::FlashDownload), hung);
    EXPECT_FALSE(Link.RawAckMode);
    EXPECT_TRUE(CheckTimer->Enabled());
    EXPECT_TRUE(Emu().Received().startsWith(Bytes({0x10, 0x04, 0x00, 0x05, 0x31}))) << zemu::Hex(Emu().Received()).toStdString();
    EXPECT_EQ(Emu().LinkMode(), hung ? zemu::Recogniser::Mode::RawBlocks : zemu::Recogniser::Mode::Framed);
    if (!hung) {
      EXPECT_TRUE(plat::WaitUntil([] { return Link.RestartSeen; }, 100000));
    }
    Emu().Reset();
    Link.RestartSeen = false;
  }
}

}  // namespace
