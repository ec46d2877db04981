// The command API: console, system, IWU card and line requests.
#include "device/api/Comm_commands.h"

#include <QStringList>
#include <optional>
#include <vector>

#include "device/api/Comm_api_internal.h"
#include "device/api/ErrorCodes.h"
#include "device/api/NicCardStatus.h"
#include "device/events/DeviceTexts.h"
#include "device/events/LinkEvents.h"
#include "device/link/Comm_internal.h"
#include "device/link/Comm_exchange.h"
#include "device/link/Comm_unit.h"
#include "device/model/ZOLT_Classes.h"
#include "device/protocol/Protocol.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "device/util/NumberConverting.h"
#include "platform/Encoding.h"
#include "platform/Pump.h"

// Both are references into LinkConsumers, so assigning OnCmdLine or OnEventFrame here replaces the
// handler the link's consumers call.
TCmdLineHandler& OnCmdLine = LinkConsumers.OnCmdLine;
TEventFrameHandler& OnEventFrame = LinkConsumers.OnEventFrame;

namespace cmdapi {

// Decodes the bytes from k up to the first 00 or the end as CP1252; an empty span or a k outside
// the data gives an empty string. With data 41 42 00 43, Text(0) is "AB" and Text(2) is empty.
QString TReply::Text(int k) const {
  int end = k;
  while (end < Size() && Data[static_cast<std::size_t>(end)] != 0) ++end;
  return k >= 0 && k < end ? plat::FromCp1252(Data.data() + k, static_cast<std::size_t>(end - k)) : QString();
}

// Only fills Link.LinkMsg: a negative builder result means the request does not fit one frame and
// it is refused; a frame at the limit is still built after the notice.
bool Build(const TBuild& build) {
  if (build(Link.LinkMsg) < 0) {
    Events().ShowMessage(FrameTooLongText());
    return false;
  }
  if (MaxReached(Link.LinkMsg)) Events().ShowMessage(MaxReachedText());
  return true;
}

std::optional<TReply> Transact(const TBuild& build) {
  if (!Build(build)) return std::nullopt;
  // The awaited class and command are taken from the request just built, before waiting, so the
  // reply can be matched against them.
  const std::uint8_t cls = Link.LinkMsg.FReplyClass;
  const std::uint8_t cmd = Link.LinkMsg.FReplyCmd;
  std::array<std::uint8_t, WaitBufSize> buf{};
  // A wait that ended with acceptance, command mode or a time-out rather than a reply frame yields
  // nothing.
  if (!WaitReply(buf.data(), WaitBufSize) || Link.LastWaitEnd != TWaitEnd::Reply) return std::nullopt;
  TReply r;
  // Byte 0 is the length byte, then sequence, class, command and L; data starts at byte 5. With L
  // = 3, Data is bytes 5 to 7 and Frame is L + FrameOverhead bytes from byte 1.
  r.Class = buf[2];
  r.Command = buf[3];
  const int length = buf[4];
  // A frame of another class or command is dropped rather than decoded as this call's reply.
  if (r.Class != cls || r.Command != cmd) return std::nullopt;
  r.Data.assign(buf.begin() + 5, buf.begin() + 5 + length);
  r.Frame.assign(buf.begin() + 1, buf.begin() + 1 + length + proto::FrameOverhead);
  return r;
}

// Success needs the wait to end with the controller's acceptance.
bool TransactAccepted(const TBuild& build) {
  if (!Build(build)) return false;
  std::array<std::uint8_t, 1> none{};
  return WaitCmdAck(none.data(), static_cast<int>(none.size())) && Link.LastWaitEnd == TWaitEnd::Accepted;
}

// Gives -1 when the link is busy, no usable reply came, or the reply holds fewer than k + 1 data
// bytes.
int CallByte(const TBuild& build, int k) {
  return Call<int>(build, -1, [k](const TReply& r) { return r.ByteOr(k, -1); });
}

// Takes the link itself, since TransactAccepted expects the caller to hold it.
int CallAccepted(const TBuild& build) {
  TCommandGuard guard;
  if (!guard) return -1;
  return TransactAccepted(build) ? 1 : -1;
}

int RequestRawTransfer(const TBuild& build) {
  TCommandGuard guard;
  if (!guard) return -1;
  if (!Build(build)) return -1;
  // RawAck is cleared and RawAckWait set before waiting so only an acknowledgement during this
  // wait counts; the result then rests on RawAck, not on how the wait ended.
  Link.RawAck = false;
  Link.RawAckWait = true;
  std::array<std::uint8_t, WaitBufSize> buf{};
  const bool ended = WaitReply(buf.data(), WaitBufSize);
  return ended && Link.RawAck ? 0 : -1;
}

void TraceShortReply(const TReply& r, int needed) {
  comm::TraceLine(QStringLiteral("--> short reply ") + comm::HexBytes(r.Frame.data(), static_cast<int>(r.Frame.size())) +
                  QStringLiteral("(%1 data bytes, %2 needed)").arg(r.Size()).arg(needed));
}

}  // namespace cmdapi

using namespace cmdapi;

namespace {

// The reply's text form of decimal numbers, each + ";".
QString Decimals(const TReply& r, int from, int to) {
  // Bytes from index from up to, not including, to, clipped to the data: for data 1 2 3,
  // Decimals(r, 0, 9) is "1;2;3;".
  QString s;
  for (int k = from; k < to && k < r.Size(); ++k) s += QString::number(r[k]) + QLatin1Char(';');
  return s;
}

// Wipes the shared request frame after it carried a password.
void WipeLinkMsg() {
  // Zeroing both the frame and its length leaves no password bytes in the shared request, whether
  // or not a reply came.
  Link.LinkMsg.FFrame.fill(0);
  Link.LinkMsg.FLength = 0;
}

// The texts of a line reply from data byte 3: name, local number, standby
// text, presentation text, serial number, AC number. A blank followed by a
// blank or by the end of its text is dropped. Always six fields: texts that
// the data do not hold are empty.
QString LineReplyText(const TReply& r) {
  // The text starts with the status, the low nibble of byte 0 and byte 1; too few bytes or another
  // status gives an empty string.
  if (r.Size() < 3) return QString();
  const int status = r[2];
  if (status != 0 && status != 1) return QString();  // not a line reply
  QString s = QString::number(status) + QLatin1Char(';') + QString::number(r[0] & 0x0F) + QLatin1Char(';') +
              QString::number(r[1]) + QLatin1Char(';');
  int k = 3;
  for (int field = 0; field < 6; ++field) {
    QByteArray text;
    while (k < r.Size() && r[k] != 0) {
      // Example: A, B, blank, blank, C becomes "AB C": the first blank is dropped because a blank
      // follows, the second kept because C follows.
      const bool blank = r[k] == 0x20;
      const bool nextEnds = k + 1 >= r.Size() || r[k + 1] == 0 || r[k + 1] == 0x20;
      if (!(blank && nextEnds)) text.append(static_cast<char>(r[k]));
      ++k;
    }
    // Once k has passed the end, the remaining fields stay empty but still add their ";".
    ++k;  // the text's 00
    s += plat::FromCp1252(text) + QLatin1Char(';');
  }
  return s;
}

// Called while the link is held: RestartExpected is set before the request
// goes out, so that a fast restart announcement is never taken as an
// unannounced one, and dropped again when the controller did not take it.
template <class F>
auto ExpectingRestart(F request) {
  // The request's own result is returned unchanged; only the flag depends on how the last wait
  // ended.
  Link.RestartExpected = true;
  const auto result = request();
  const bool taken = Link.LastWaitEnd == TWaitEnd::Accepted || Link.LastWaitEnd == TWaitEnd::Reply;
  if (!taken) Link.RestartExpected = false;
  return result;
}

std::uint8_t Code(int n) { return CardLineCode(n); }

}  // namespace

// Splits at the first ";" only: "1;abc;" gives Status "1" and Rest "abc;". Without a ";" it
// returns false and leaves Status and Rest untouched.
bool SplitReplyStatus(const QString& Text, QString& Status, QString& Rest) {
  const qsizetype sep = Text.indexOf(QLatin1Char(';'));
  if (sep < 0) return false;
  Status = Text.left(sep);
  Rest = Text.mid(sep + 1);
  return true;
}

// ---- Console and link mode ------------------------------------------------

int CheckPassword(const QString& Password) {
  TCommandGuard guard;
  if (!guard) return -1;
  // Cleared first so data seen during the wait is known afterwards: 1 for the awaited reply, 0
  // when other data came but no reply, -1 when nothing came or the link was busy.
  Link.DataReceived = false;
  const std::optional<TReply> r =
      Transact([&](TMsg& m) { return BuildPasswordRequest(m, Link.TxSeq, Password); });
  const bool otherData = Link.DataReceived;
  // The request held the password, so it is wiped before either return.
  WipeLinkMsg();
  if (r) return 1;
  return otherData ? 0 : -1;
}

int ProbeLinkMode(TCmdLineHandler LineHandler) {
  TCommandGuard guard;
  // Without the port or its CTS line nothing is written and the probe gives -1.
  if (!guard || !VACom || !VACom->CTS()) return -1;
  DropUnfinishedUnit();
  BuildDefaultModeText(Link.LinkMsg, Link.TxSeq);
  const int written = VACom->WriteBuf(Link.LinkMsg.FFrame.data(), Link.LinkMsg.FLength);
  Link.DataReceived = false;
  // The line handler is installed before the written length is checked, so it stays in place even
  // after a short write.
  OnCmdLine = std::move(LineHandler);
  if (written != Link.LinkMsg.FLength) return -1;
  Link.CommandMode = false;
  Link.CaptureMode = false;
  SendEnq();

  // Silence for up to 7 s; a lone 00 does not count as an answer.
  auto answered = [] {
    // A single received byte of 00 is treated as silence by clearing DataReceived again.
    if (Link.DataReceived && Link.RcvCount == 1 && Link.RcvBuf[1] == 0) Link.DataReceived = false;
    return Link.DataReceived;
  };
  Exchange.Await(answered, ProbeSilenceInterval);
  if (Link.PortLost) return -1;
  if (answered()) {
    // After an answer the probe waits up to two UnitSettle intervals for command text to settle
    // before reading CommandMode; command mode sends a CR and gives 2, else 1.
    Exchange.Await([] { return !CommandTextUnsettled(); }, 2 * UnitSettle);
    if (Link.CommandMode) {
      const std::uint8_t cr = 0x0D;
      VACom->WriteBuf(&cr, 1);
      return 2;
    }
    return 1;
  }

  // Nothing came: ask for the end of a frame stream (DLE ESC, answered by DLE ETB).
  Link.BulkMode = true;
  // BulkMode is raised before the request so the stream-end answer can clear it; it is reset
  // either way, and 1 comes only when it was cleared before the time-out.
  SendDataTrunc();
  const bool ended = Exchange.Await([] { return !Link.BulkMode; }, ProbeStreamEndTimeout) == TAwaitEnd::Done;
  Link.BulkMode = false;
  DropUnfinishedUnit();
  return ended ? 1 : -1;
}

namespace {

int EnterTextMode(const TBuild& build, TCmdLineHandler LineHandler) {
  TCommandGuard guard;
  if (!guard) return -1;
  if (!Build(build)) return -1;
  // EnterCmdMode is raised only for the wait; only a wait ending in command mode installs the line
  // handler and sends a CR.
  Link.EnterCmdMode = true;
  std::array<std::uint8_t, WaitBufSize> buf{};
  const bool ok = WaitReply(buf.data(), WaitBufSize);
  Link.EnterCmdMode = false;
  if (!ok || Link.LastWaitEnd != TWaitEnd::CommandMode) return -1;
  OnCmdLine = std::move(LineHandler);
  const std::uint8_t cr = 0x0D;
  if (VACom) VACom->WriteBuf(&cr, 1);
  return 1;
}

}  // namespace

int EnterCommandMode(TCmdLineHandler LineHandler) {
  return EnterTextMode([](TMsg& m) { return BuildCommandModeRequest(m, Link.TxSeq); }, std::move(LineHandler));
}

int EnterUnitCommandMode(TCmdLineHandler LineHandler, int Unit) {
  return EnterTextMode([Unit](TMsg& m) { return BuildUnitCommandModeRequest(m, Link.TxSeq, Unit); },
                       std::move(LineHandler));
}

int RequestFlashDownload() {
  return RequestRawTransfer([](TMsg& m) { return BuildFlashDownloadRequest(m, Link.TxSeq); });
}

int RequestEepromRestore() {
  return RequestRawTransfer([](TMsg& m) { return BuildEepromRestoreRequest(m, Link.TxSeq); });
}

int ReadStatusMessageLevel() {
  return CallByte([](TMsg& m) { return BuildReadStatusLevel(m, Link.TxSeq); }, 0);
}

int SetStatusMessageLevel(int Level, TEventFrameHandler Handler) {
  const int r = CallByte(
      [Level](TMsg& m) { return BuildSetStatusLevel(m, Link.TxSeq, static_cast<std::uint8_t>(Level)); }, 0);
  // The event handler is installed only when data byte 0 is 0; any other byte or no reply keeps
  // the previous handler.
  if (r != 0) return -1;
  OnEventFrame = std::move(Handler);
  return 0;
}

// ---- System -----------------------------------------------------------------

int SetSubscriptionMode(QChar Mode) {
  return CallAccepted([Mode](TMsg& m) { return BuildSetSubscriptionMode(m, Link.TxSeq, Mode); });
}

void ReadExchangeCode(QString& S) {
  S = Call<QString>([](TMsg& m) { return BuildReadExchangeCode(m, Link.TxSeq); }, QString(),
                    [](const TReply& r) { return r.Text(0); });
}

int WriteExchangeCode(const QString& S) {
  return CallByte([&S](TMsg& m) { return BuildWriteExchangeCode(m, Link.TxSeq, S); }, 0);
}

void ReadRingingMode(QString& S) {
  // One character from data byte 0; a missing byte or a 00 gives an empty string.
  S = Call<QString>([](TMsg& m) { return BuildReadRingingMode(m, Link.TxSeq); }, QString(),
                    [](const TReply& r) { return r.Has(0) && r[0] != 0 ? QString(plat::Cp1252ToChar(r[0])) : QString(); });
}

int WriteRingingMode(const QString& S) {
  if (S.isEmpty()) return -1;  // nothing to send
  return CallByte([&S](TMsg& m) { return BuildWriteRingingMode(m, Link.TxSeq, S); }, 0);
}

void ReadDateTimeHex(QString& S) {
  S = Call<QString>([](TMsg& m) { return BuildReadDateTime(m, Link.TxSeq); }, QString(), [](const TReply& r) {
    // Fewer than four data bytes gives an empty string; otherwise each byte in hex plus ";".
    if (r.Size() < 4) return QString();
    QString s;
    for (int k = 0; k < 4; ++k) s += ByteToHex(r[k]) + QLatin1Char(';');
    return s;
  });
}

int ReadDateTime() {
  return Call<int>([](TMsg& m) { return BuildReadDateTime(m, Link.TxSeq); }, 0, [](const TReply& r) {
    if (r.Size() < 4) return 0;
    std::uint32_t packed = 0;
    // Byte k's converted value fills bits 8k to 8k + 7, so data byte 0 is the lowest byte; a short
    // reply or none gives 0.
    for (int k = 0; k < 4; ++k) packed |= std::uint32_t(ByteBCDToByteDec(r[k])) << (8 * k);
    return static_cast<int>(packed);
  });
}

int WriteDateTime(const QString& Day, const QString& Month, const QString& Hour, const QString& Minute) {
  return CallByte(
      [&](TMsg& m) {
        return BuildWriteDateTime(m, Link.TxSeq, HexToByte(Day), HexToByte(Month), HexToByte(Hour), HexToByte(Minute));
      },
      0);
}

int RestartSystem() {
  TCommandGuard guard;
  if (!guard) return -1;
  // The link is taken here because ExpectingRestart must run while it is held; 1 only on
  // acceptance.
  return ExpectingRestart([] { return TransactAccepted([](TMsg& m) { return BuildRestartSystem(m, Link.TxSeq); }); })
             ? 1
             : -1;
}

void ReadSystemInfo(QString& S) {
  const std::optional<QString> list = Call<std::optional<QString>>(
      [](TMsg& m) { return BuildReadSystemInfo(m, Link.TxSeq); }, std::nullopt,
      [](const TReply& r) -> std::optional<QString> {
        QString s;
        int k = 0;
        // A byte of 3 or less is a one-byte field; any other run ends at the next byte of 3 or
        // less, which is skipped. Data 02 41 42 00 00 gives "2;AB;": a last lone byte is never
        // read.
        while (r.Size() - k >= 2) {
          if (r[k] <= 3) {  // a one-byte field: the system mode
            s += QString::number(r[k]) + QLatin1Char(';');
            ++k;
            continue;
          }
          QByteArray field;
          while (k < r.Size() && r[k] > 3) field.append(static_cast<char>(r[k++]));
          ++k;  // the terminator
          s += plat::FromCp1252(field) + QLatin1Char(';');
        }
        return s;
      });
  // Without a reply S keeps its previous value, unlike the readers that assign an empty string.
  if (list) S = *list;
}

int MeasureAllCableDelays() {
  return CallAccepted([](TMsg& m) { return BuildMeasureAllCableDelays(m, Link.TxSeq); });
}

int MeasureCableDelays(std::uint8_t M1, std::uint8_t M2, std::uint8_t M3, std::uint8_t M4, std::uint8_t M5,
                       std::uint8_t M6, std::uint8_t M7, std::uint8_t M8) {
  const std::array<std::uint8_t, 8> masks{M1, M2, M3, M4, M5, M6, M7, M8};
  return CallAccepted([&masks](TMsg& m) { return BuildMeasureCableDelays(m, Link.TxSeq, masks); });
}

namespace {

QString StationStatus(const TBuild& build) {
  return Call<QString>(build, QString(), [](const TReply& r) { return Decimals(r, 0, r.Size()); });
}

}  // namespace

void ReadStationStatus(QString& S) {
  S = StationStatus([](TMsg& m) { return BuildReadStationStatus(m, Link.TxSeq); });
}

void ReadSlaveStationStatus(QString& S) {
  S = StationStatus([](TMsg& m) { return BuildReadSlaveStationStatus(m, Link.TxSeq); });
}

int ChangePassword(const QString& NewPassword, const QString& Retyped, const QString& OldPassword) {
  TCommandGuard guard;
  if (!guard) return -1;
  const std::optional<TReply> r = Transact(
      [&](TMsg& m) { return BuildChangePassword(m, Link.TxSeq, NewPassword, Retyped, OldPassword); });
  // Wiped as the request held passwords; the result is data byte 0, or -1.
  WipeLinkMsg();
  return r ? r->ByteOr(0, -1) : -1;
}

QChar ReadSubscriptionMode() {
  return Call<QChar>([](TMsg& m) { return BuildReadSubscriptionMode(m, Link.TxSeq); }, QLatin1Char(' '),
                     [](const TReply& r) { return r.Has(0) ? plat::Cp1252ToChar(r[0]) : QChar(QLatin1Char(' ')); });
}

int AssignLinkSystem(int N) {
  TCommandGuard guard;
  if (!guard) return -1;
  return ExpectingRestart([N] {
    const std::optional<TReply> r =
        Transact([N](TMsg& m) { return BuildAssignLinkSystem(m, Link.TxSeq, static_cast<std::uint8_t>(N)); });
    // Unlike most calls here the result is data byte 1.
    return r ? r->ByteOr(1, -1) : -1;
  });
}

int ReadNewCallsState() {
  return CallByte([](TMsg& m) { return BuildReadNewCallsState(m, Link.TxSeq); }, 0);
}

int SetNewCallsState(int Value) {
  const int r =
      CallAccepted([Value](TMsg& m) { return BuildSetNewCallsState(m, Link.TxSeq, static_cast<std::uint8_t>(Value)); });
  // Acceptance maps to 0, everything else to -1.
  return r == 1 ? 0 : -1;
}

namespace {

// Data byte 0 of an EEPROM reply; the reply frame (length byte first) in Buf.
int EepromReply(const TReply& r, TReplyBuffer& Buf) {
  // Refuses a reply without byte 0 or whose frame plus length byte exceeds Buf; Buf is zeroed
  // first so no bytes of an earlier reply trail the new frame.
  if (!r.Has(0) || r.Frame.size() + 1 > Buf.size()) return -1;
  Buf.fill(0);
  Buf[0] = static_cast<std::uint8_t>(r.Frame.size());
  std::copy(r.Frame.begin(), r.Frame.end(), Buf.begin() + 1);
  return r[0];
}

}  // namespace

int ReadEepromHeader(TReplyBuffer& Buf) {
  return Call<int>([](TMsg& m) { return BuildReadEepromHeader(m, Link.TxSeq); }, -1,
                   [&Buf](const TReply& r) { return EepromReply(r, Buf); });
}

int ReadEepromBlock(TReplyBuffer& Buf, std::uint8_t Block, std::uint8_t Extra, bool AwaitReply) {
  TCommandGuard guard;
  if (!guard) return -1;
  const auto build = [=](TMsg& m) { return BuildReadEepromBlock(m, Link.TxSeq, Block, Extra, AwaitReply); };
  // The request for the last block has no reply: its acceptance ends it.
  if (!AwaitReply) return TransactAccepted(build) ? 0 : -1;
  const std::optional<TReply> r = Transact(build);
  if (!r) return -1;
  return EepromReply(*r, Buf);
}

int WriteImpedance(int Value) {
  return CallByte([Value](TMsg& m) { return BuildWriteImpedance(m, Link.TxSeq, static_cast<std::uint8_t>(Value)); }, 0);
}

int ReadImpedance() {
  return CallByte([](TMsg& m) { return BuildReadImpedance(m, Link.TxSeq); }, 0);
}

// ---- IWU cards -----------------------------------------------------------------

void ReadIwuVersions(int Card, QString& S) {
  S.clear();
  // On a small system the card passed in is replaced by SmallSystemCard.
  const int card = SmallSystem ? SmallSystemCard : Card;
  S = Call<QString>([card](TMsg& m) { return BuildReadIwuVersions(m, Link.TxSeq, card); }, QString(),
                    [](const TReply& r) {
                      // Reply text: byte 1, the low nibble of byte 0, then bytes 2 onward as
                      // decimals.
                      if (r.Size() < 3) return QString();
                      return QString::number(r[1]) + QLatin1Char(';') + QString::number(r[0] & 0x0F) +
                             QLatin1Char(';') + Decimals(r, 2, r.Size());
                    });
}

int WriteIwuCodes(int Card, const TIwuValues& Values) {
  std::array<std::uint8_t, IwuSettingCount> values{};
  // Each setting is cut to its low byte; the result is data byte 1 of the reply.
  for (int i = 0; i < IwuSettingCount; ++i) values[i] = static_cast<std::uint8_t>(Values[i]);
  const int card = SmallSystem ? SmallSystemCard : Card;
  return CallByte([&](TMsg& m) { return BuildWriteIwuCodes(m, Link.TxSeq, Code(card), values); }, 1);
}

// ---- IWU lines -------------------------------------------------------------------

int WriteIwuLine(int Card, int Line, const TUserTexts& Texts) {
  // The result is data byte 2 of the reply, as for the other line changes below.
  return CallByte(
      [&](TMsg& m) {
        return BuildWriteIwuLine(m, Link.TxSeq, Code(Card), Code(Line), Texts.SerialNo, Texts.LocalNo, Texts.Name,
                                 Texts.StandbyText, Texts.PresentationText, Texts.AcNo);
      },
      2);
}

void ReadIwuLine(int Card, int Line, QString& S) {
  S = Call<QString>([=](TMsg& m) { return BuildReadIwuLine(m, Link.TxSeq, Code(Card), Code(Line)); }, QString(),
                    LineReplyText);
}

void ReadUserOnLocalNo(const QString& LocalNo, QString& S) {
  S = Call<QString>([&](TMsg& m) { return BuildReadUserOnLocalNo(m, Link.TxSeq, LocalNo); }, QString(),
                    LineReplyText);
}

int UpdateIwuLine(int Card, int Line, const TUserTexts& Texts) {
  return CallByte(
      [&](TMsg& m) {
        return BuildUpdateIwuLine(m, Link.TxSeq, Code(Card), Code(Line), Texts.LocalNo, Texts.Name, Texts.StandbyText,
                                  Texts.PresentationText, Texts.AcNo);
      },
      2);
}

int DeleteIwuLine(int Card, int Line) {
  return CallByte([=](TMsg& m) { return BuildDeleteIwuLine(m, Link.TxSeq, Code(Card), Code(Line)); }, 2);
}

int MoveIwuLine(int Card, int Line, int NewCard, int NewLine) {
  return CallByte(
      [=](TMsg& m) { return BuildMoveIwuLine(m, Link.TxSeq, Code(Card), Code(Line), Code(NewCard), Code(NewLine)); },
      2);
}

void ReadPpData(int Card, int N, QString& S) {
  S = Call<QString>(
      [=](TMsg& m) { return BuildReadPpData(m, Link.TxSeq, Code(Card), static_cast<std::uint8_t>(N)); }, QString(),
      [](const TReply& r) {
        if (r.Size() < 3) return QString();
        QString s = QString::number(r[0]) + QLatin1Char(';') + QString::number(r[1]) + QLatin1Char(';');
        // A nonzero byte 2 replaces the rest with the CommText18 text, without a trailing ";".
        if (r[2] != 0) return s + DeviceText(TDeviceText::CommText18);
        QByteArray part;
        // The part from bytes 3 to 10 stops at the first 00; byte 11 is skipped and the second
        // text starts at byte 12.
        for (int k = 3; k <= 10 && k < r.Size() && r[k] != 0; ++k) part.append(static_cast<char>(r[k]));
        return s + plat::FromCp1252(part) + QLatin1Char(';') + r.Text(12) + QLatin1Char(';');
      });
}

int ReadNicCardStatus() {
  TCommandGuard guard;
  if (!guard) return -1;
  // A fresh record: no count of an earlier reading (a slave part) survives.
  NicCardStatus = TNicCardStatus{};
  const std::optional<TReply> r = Transact([](TMsg& m) { return BuildReadNicCardStatus(m, Link.TxSeq); });
  if (!r) return -1;
  StoreNicCardStatus(NicCardStatus, r->Frame.data(), static_cast<int>(r->Frame.size()));
  // Data byte 1 of 0, or a reply without it, ends the reading at once.
  if (r->ByteOr(1, 0) == 0) return 1;
  // A master: the slave's part arrives on its own as an unsolicited frame.
  return Exchange.Await([] { return NicCardStatus.FSlaveRead; }, NicSlavePartTimeout) == TAwaitEnd::Done ? 1 : -1;
}
