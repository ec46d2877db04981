// The command API: logs, statistics, phone book, RFPs, ISDN/VoIP users, CLIP.
#include "device/api/Comm_services_api.h"

#include <QStringList>
#include <algorithm>

#include "device/api/Comm_api_internal.h"
#include "device/api/ErrorCodes.h"
#include "device/events/DeviceTexts.h"
#include "device/events/LinkEvents.h"
#include "device/link/Comm_unit.h"
#include "device/protocol/STD_Protocol_impl.h"
#include "platform/Encoding.h"

using namespace cmdapi;

namespace {

// Keeps only the low 8 bits of v, so 300 is sent as 44 and -1 as 255; callers pass values in
// 0..255.
std::uint8_t U8(int v) { return static_cast<std::uint8_t>(v); }

// Two bytes low byte first: r[k] = 0x34, r[k + 1] = 0x12 gives 0x1234. The caller must have
// checked that k + 1 is inside the data.
std::uint16_t Word(const TReply& r, int k) { return static_cast<std::uint16_t>(r[k] | (r[k + 1] << 8)); }

// Four bytes low byte first: the loop starts at r[k + 3], so it ends up in the top byte, and bytes
// 01 02 03 04 give 0x04030201.
std::uint32_t Long(const TReply& r, int k) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | r[k + i];
  return v;
}

// The reply when it holds at least needed data bytes; traced otherwise.
bool Holds(const TReply& r, int needed) {
  // A reply whose Size() falls short of needed is traced with the count it lacked and turned down,
  // so a decoder that checks Holds first can index up to needed - 1 without reading past the data.
  if (r.Size() >= needed) return true;
  TraceShortReply(r, needed);
  return false;
}

// Reads a reply's data from a position on, never past its end.
class TDataReader {
 public:
  // Holds a reference to the reply, so the reply must outlive the reader.
  TDataReader(const TReply& r, int pos) : FReply(r), FPos(pos) {}
  bool AtEnd() const { return FPos >= FReply.Size(); }
  int Pos() const { return FPos; }
  // At the end it gives nullopt and leaves the position where it is, so a decoder can trace the
  // short reply at Pos().
  std::optional<std::uint8_t> Byte() {
    if (AtEnd()) return std::nullopt;
    return FReply[FPos++];
  }
  std::optional<std::uint16_t> Word() {
    // Needs both bytes; with only one left it gives nullopt and does not move.
    if (FPos + 2 > FReply.Size()) return std::nullopt;
    const std::uint16_t v = ::Word(FReply, FPos);
    FPos += 2;
    return v;
  }
  // Clamped to the end, so a later Byte() or Word() reports the shortage instead of reading past
  // it.
  void Skip(int n) { FPos = std::min(FPos + n, FReply.Size()); }
  // The text up to its 00 (or the end of the data), cut to max characters;
  // the position moves past the 00.
  QString Text(int max) {
    // The cut to max applies to the returned text only. The position still walks to the real 00,
    // so the next field starts behind it even when the text was longer than max.
    const QString t = FReply.Text(FPos).left(max);
    while (!AtEnd() && FReply[FPos] != 0) ++FPos;
    if (!AtEnd()) ++FPos;
    return t;
  }

 private:
  const TReply& FReply;
  int FPos;
};

// The outcome of an ISDN/VoIP user write (create or edit): 1 done, 0 error
// flags set (shown), -1 no usable reply.
int NicWriteOutcome(const std::optional<TReply>& r) {
  if (!r) return -1;
  const std::optional<TNicUserResult> res = DecodeNicUserResult(*r);
  if (!res) return -1;
  // A non-zero error byte is a refusal. Its flags are shown here, so callers only see 0.
  if (res->Error != 0) {
    ShowIwuErrors(res->Error);
    return 0;
  }
  return 1;
}

QString Joined(std::initializer_list<QString> parts) {
  // The parts are joined with one space between them and none at either end.
  QStringList l(parts);
  return l.join(QLatin1Char(' '));
}

// Phone-book write and delete: no reply and refusal apart.
int PhoneBookCall(const TBuild& build) {
  TCommandGuard guard;
  // The link is busy with another call, which counts as no reply.
  if (!guard) return PhoneBookNoReply;
  Link.LastWaitEnd = TWaitEnd::None;  // a request refused before it went out ends no wait
  const std::optional<TReply> r = Transact(build);
  if (r) return DecodePhoneBookResult(*r);
  // Without a decoded reply, only a wait that ended in the controller's refusal maps to
  // PhoneBookRefused. Anything else (timeout, build refused) is no reply.
  return Link.LastWaitEnd == TWaitEnd::Refused ? PhoneBookRefused : PhoneBookNoReply;
}

}  // namespace

// ---- Decoders ---------------------------------------------------------------------

namespace cmdapi {

std::optional<QString> DecodeDiagLogStatus(const TReply& r) {
  if (!Holds(r, 7)) return std::nullopt;
  QString s;
  // Each of the seven data bytes becomes a decimal number plus ';', e.g. bytes 5 0 12 0 1 1 0 give
  // "5;0;12;0;1;1;0;".
  for (int k = 0; k < 7; ++k) s += QString::number(r[k]) + QLatin1Char(';');
  return s;
}

std::optional<QString> DecodeRfpData(const TReply& r) {
  if (!Holds(r, 11)) return std::nullopt;
  QString s;
  for (int k = 0; k < 3; ++k) s += QString::number(r[k]) + QLatin1Char(';');
  QByteArray part;
  // Bytes 3..10 hold a part number of up to eight characters, ending early at a 00, read as
  // CP1252. The text behind it starts at data byte 11.
  for (int k = 3; k <= 10 && r[k] != 0; ++k) part.append(static_cast<char>(r[k]));
  return s + plat::FromCp1252(part) + QLatin1Char(';') + r.Text(11) + QLatin1Char(';');
}

bool DecodeRfpEventRead(const TReply& r, TRfpEventRecord& Rec) {
  constexpr int Header = TRfpEventRecord::HeaderSize;
  if (!Holds(r, Header)) return false;
  // The values kept are the least of the count the reply claims, the bytes really present behind
  // the header, and the room in FData. For example, a count of 200 in a reply of 57 bytes gives
  // min(200, 50, 121) = 50.
  const int kept = std::min({static_cast<int>(r[1]), r.Size() - Header, TRfpEventRecord::MaxReadValues});
  std::copy_n(r.Data.begin(), Header + kept, Rec.FData.begin());
  // The count byte is rewritten to the number kept, so readers of FData never go beyond the copied
  // values.
  Rec.FData[1] = U8(kept);
  return true;
}

bool DecodeRfpEventWrite(const TReply& r, TRfpEventRecord& Rec) {
  // The layout is RFP, count, 4 event bytes low byte first, then the status byte.
  if (!Holds(r, 7)) return false;
  Rec.FEchoRfp = r[0];
  Rec.FEchoCount = r[1];
  Rec.FEchoEvent = Long(r, 2);
  Rec.FWriteStatus = r[6];
  return true;
}

int DecodePhoneBookResult(const TReply& r) {
  if (!Holds(r, 3)) return PhoneBookNoReply;
  // Byte 2 is the controller's error flag. Only when it is 0 does byte 1, the slot, count as the
  // result.
  return r[2] == 0 ? r[1] : PhoneBookRefused;
}

int DecodeNicUser(const TReply& r, TNicUserRecord& Rec) {
  // Decoding works on a copy, so every -1 path leaves Rec untouched. Only the 0 and 1 paths store
  // it.
  TNicUserRecord rec = Rec;
  // Decoding starts at data byte 1, so byte 0 is not read.
  TDataReader in(r, 1);
  const std::optional<std::uint8_t> kind = in.Byte();
  // The comma operator traces the short reply and then yields -1.
  if (!kind) return TraceShortReply(r, 2), -1;
  rec.FQueryKind = *kind;
  switch (*kind) {
    case 1: rec.FQueryLocalNo = in.Text(TNicUserRecord::LocalNoMax); break;
    case 2: {
      const std::optional<std::uint16_t> index = in.Word();
      if (!index) return TraceShortReply(r, in.Pos() + 2), -1;
      rec.FQueryIndex = *index;
      // One byte behind the position word is passed over before the status byte.
      in.Skip(1);
      break;
    }
    case 3: rec.FQueryIpei = in.Text(TNicUserRecord::IpeiMax); break;
    // Other kinds carry no key, so the status byte follows the kind directly.
    default: break;
  }
  const std::optional<std::uint8_t> status = in.Byte();
  if (!status) return TraceShortReply(r, in.Pos() + 1), -1;
  rec.FStatus = *status;
  // No user at that key: the kind, key and status are stored, and the fields behind them keep
  // their earlier values.
  if (*status != 0) {
    Rec = rec;
    return 0;
  }
  const std::optional<std::uint8_t> slot = in.Byte();
  const std::optional<std::uint16_t> ppid = in.Word();
  // Both fields are read before the check. If the slot byte is missing, Word() fails too, and the
  // reader has not moved.
  if (!slot || !ppid) return TraceShortReply(r, in.Pos() + 3), -1;
  rec.FSlot = *slot;
  rec.FPpid = *ppid;
  rec.FIpei = in.Text(TNicUserRecord::IpeiMax);
  rec.FStandbyText = in.Text(TNicUserRecord::StandbyMax);
  rec.FAcNo = in.Text(TNicUserRecord::AcNoMax);
  rec.FPartNumber = in.Text(TNicUserRecord::PartNumberMax);
  rec.FPcs = in.Text(TNicUserRecord::PcsMax);
  Rec = rec;
  return 1;
}

std::optional<TNicUserResult> DecodeNicUserResult(const TReply& r) {
  // The text starts at data byte 2, and the error byte is the one right after its 00. With Size()
  // 6 and a 00 at 4, the error byte is r[5].
  int nul = 2;
  while (nul < r.Size() && r[nul] != 0) ++nul;
  // Either no 00 was found or nothing follows it, so there is no error byte.
  if (nul + 1 >= r.Size()) {
    TraceShortReply(r, nul + 2);
    return std::nullopt;
  }
  return TNicUserResult{r.Text(2), r[nul + 1]};
}

}  // namespace cmdapi

// ---- Diagnostic logs and statistics -----------------------------------------------

int StartDiagLog(int Location, int Hours, int Kind) {
  return CallByte(
      [=](TMsg& m) {
        // Hours is narrowed to 16 bits and Location and Kind to their low byte.
        return BuildStartDiagLog(m, Link.TxSeq, U8(Location), static_cast<std::uint16_t>(Hours), U8(Kind));
      },
      0);
}

int StopDiagLog() {
  // Any reply the wait accepts counts as success. Its data is not read.
  return Call<int>([](TMsg& m) { return BuildStopDiagLog(m, Link.TxSeq); }, -1, [](const TReply&) { return 1; });
}

int RequestLogUpload(int Kind) {
  return CallAccepted([Kind](TMsg& m) { return BuildRequestLogUpload(m, Link.TxSeq, U8(Kind)); });
}

void ReadDiagLogStatus(QString& S) {
  // An undecodable or missing reply leaves S empty.
  S = Call<std::optional<QString>>([](TMsg& m) { return BuildReadDiagLogStatus(m, Link.TxSeq); }, std::nullopt,
                                   DecodeDiagLogStatus)
          .value_or(QString());
}

int ReadStatistics(std::vector<std::uint8_t>& Buf, int Kind) {
  TCommandGuard guard;
  if (!guard) return 0;
  // A request that could not be built ends the call before any wait.
  if (!Build([Kind](TMsg& m) { return BuildReadStatistics(m, Link.TxSeq, U8(Kind)); })) return 0;
  std::vector<std::uint8_t> stream(RcvBufSize + 1);
  // The stream is read into a buffer one byte larger than the receive buffer. n is the number of
  // bytes the bulk wait delivered.
  const int n = WaitBulkRead(stream.data(), static_cast<int>(stream.size()));
  if (n <= 0 || n >= StatisticsLimit) return 0;
  // Byte 0 stays unused, so the n stream bytes sit at Buf[1..n], as callers expect.
  stream.resize(static_cast<std::size_t>(n) + 1);
  Buf = std::move(stream);
  return n;
}

bool ResetStatistics(int Kind) {
  return Call<bool>([Kind](TMsg& m) { return BuildResetStatistics(m, Link.TxSeq, U8(Kind)); }, false,
                    [](const TReply&) { return true; });
}

// ---- Phone book -----------------------------------------------------------------

int ReadPhoneBook() {
  // CallAccepted's 1 becomes this call's 0, and its other outcomes become -1.
  return CallAccepted([](TMsg& m) { return BuildReadPhoneBook(m, Link.TxSeq); }) == 1 ? 0 : -1;
}

int WritePhoneBookEntry(const QString& Name, const QString& Firm, const QString& Number) {
  // The texts are captured by reference. That is enough because the builder runs within this call.
  return PhoneBookCall([&](TMsg& m) { return BuildWritePhoneBookEntry(m, Link.TxSeq, Name, Firm, Number); });
}

int DeletePhoneBookEntry(int Slot) {
  return PhoneBookCall([Slot](TMsg& m) { return BuildDeletePhoneBookEntry(m, Link.TxSeq, U8(Slot)); });
}

// ---- Radio fixed parts -------------------------------------------------------------

void ReadRfpData(int Rfp, QString& S) {
  S = Call<std::optional<QString>>([Rfp](TMsg& m) { return BuildReadRfpData(m, Link.TxSeq, U8(Rfp)); },
                                   std::nullopt, DecodeRfpData)
          .value_or(QString());
}

int ReadRfpEvent(TRfpEventRecord& Rec) {
  return Call<int>(
      [&Rec](TMsg& m) { return BuildReadRfpEvent(m, Link.TxSeq, true, Rec.FRfp, Rec.FCount, Rec.FEvent); }, -1,
      [&Rec](const TReply& r) { return DecodeRfpEventRead(r, Rec) ? 1 : -1; });
}

int WriteRfpEvent(TRfpEventRecord& Rec) {
  return Call<int>(
      [&Rec](TMsg& m) {
        return BuildWriteRfpEvent(m, Link.TxSeq, true, Rec.FRfp, Rec.FCount, Rec.FEvent, Rec.FData);
      },
      -1, [&Rec](const TReply& r) { return DecodeRfpEventWrite(r, Rec) ? 1 : -1; });
}

TRfpEventAnswer ReadRfpEventValue(int Rfp, std::uint32_t Event) {
  TRfpEventRecord rec;
  rec.FRfp = U8(Rfp);
  rec.FCount = 1;
  rec.FEvent = Event;
  if (ReadRfpEvent(rec) != 1) return {};
  // After a read, FData[0] is the RFP, FData[6] the status, FData[1] the number of values kept,
  // and FData[7] the first value.
  const bool hasValue = rec.FData[1] > 0;
  return {true, rec.FData[0], rec.FData[6], hasValue, hasValue ? rec.FData[7] : std::uint8_t(0)};
}

TRfpEventAnswer WriteRfpEventValue(int Rfp, std::uint32_t Event, std::uint8_t Value) {
  TRfpEventRecord rec;
  rec.FRfp = U8(Rfp);
  rec.FCount = 1;
  rec.FEvent = Event;
  // With FCount 1, the only value byte sent is FData[0].
  rec.FData[0] = Value;
  if (WriteRfpEvent(rec) != 1) return {};
  return {true, rec.FEchoRfp, rec.FWriteStatus, false, 0};
}

int RequestRfpFlashLoad(std::uint8_t M1, std::uint8_t M2, std::uint8_t M3, std::uint8_t M4, std::uint8_t M5,
                        std::uint8_t M6, std::uint8_t M7, std::uint8_t M8) {
  // The masks go to the builder in argument order, M1 first.
  const std::array<std::uint8_t, 8> masks{M1, M2, M3, M4, M5, M6, M7, M8};
  return RequestRawTransfer([&masks](TMsg& m) { return BuildRfpFlashLoadRequest(m, Link.TxSeq, masks); });
}

// ---- ISDN/VoIP users ---------------------------------------------------------------

int CreateNicUser(const QString& Ipei, const QString& LocalNo, const QString& StandbyText, const QString& AcNo,
                  std::uint8_t Slot, std::uint16_t Number) {
  TCommandGuard guard;
  // The guard holds the link across the whole transaction, and a busy link gives -1.
  if (!guard) return -1;
  return NicWriteOutcome(Transact(
      [&](TMsg& m) { return BuildCreateNicUser(m, Link.TxSeq, Ipei, LocalNo, StandbyText, AcNo, Slot, Number); }));
}

int ReadNicUser(int Mode, int Index, const QString& LocalNo, const QString& Ipei, TNicUserRecord& Rec) {
  return Call<int>(
      [&](TMsg& m) {
        return BuildReadNicUser(m, Link.TxSeq, Mode, static_cast<std::uint16_t>(Index), LocalNo, Ipei);
      },
      -1, [&Rec](const TReply& r) { return DecodeNicUser(r, Rec); });
}

int EditNicUser(const QString& LocalNo, const QString& NewLocalNo, const QString& StandbyText, const QString& AcNo,
                std::uint8_t Slot, const TNicEditFields& Fields, TNicSelection& Sel) {
  TCommandGuard guard;
  if (!guard) return -1;
  const int outcome = NicWriteOutcome(Transact([&](TMsg& m) {
    // The current selection is passed so the builder can send the standby text and AC number as
    // unchanged when they match it.
    return BuildEditNicUser(m, Link.TxSeq, LocalNo, NewLocalNo, StandbyText, AcNo, Slot, Sel.SelStandby,
                            Sel.SelAcNo);
  }));
  // On a refusal or no reply, Sel stays as it was and no success text is shown.
  if (outcome != 1) return outcome;
  // Sel takes the edit fields' texts, not NewLocalNo or the other request arguments.
  Sel = TNicSelection{Fields.LocalNo, Fields.StandbyText, Fields.AcNo};
  Events().ShowMessage(Joined({DeviceText(TDeviceText::Form1Label41), LocalNo, DeviceText(TDeviceText::Form1Label50),
                                Sel.SelLocalNo, DeviceText(TDeviceText::Form1Label51)}));
  return 1;
}

int DeleteNicUser(const QString& LocalNo, std::uint16_t Index, const QString& Ipei) {
  // With both texts empty the user is named by position. Then nothing is shown, and the error byte
  // only decides between 1 and 0.
  const bool byPosition = LocalNo.isEmpty() && Ipei.isEmpty();
  return Call<int>(
      [&](TMsg& m) { return BuildDeleteNicUser(m, Link.TxSeq, LocalNo, Index, Ipei); }, -1,
      [byPosition](const TReply& r) {
        const std::optional<TNicUserResult> res = DecodeNicUserResult(r);
        if (!res) return -1;
        if (byPosition) return res->Error == 0 ? 1 : 0;
        if (res->Error != 0) {
          ShowIwuErrors(res->Error);
          return 0;
        }
        // The success text names the text the reply returned, not the LocalNo argument.
        Events().ShowMessage(
            Joined({DeviceText(TDeviceText::Form1Label52), res->Text, DeviceText(TDeviceText::Form1Label53)}));
        return 1;
      });
}

int DeleteNicPosition(std::uint16_t Index) {
  return Call<int>([&](TMsg& m) { return BuildDeleteNicUser(m, Link.TxSeq, QString(), Index, QString()); }, -1,
                   [](const TReply& r) {
                     const std::optional<TNicUserResult> res = DecodeNicUserResult(r);
                     // The error byte is returned as it stands, so callers can tell a deleted
                     // position from an empty one.
                     return res ? static_cast<int>(res->Error) : -1;
                   });
}

// ---- CLIP ---------------------------------------------------------------------------

int WriteClip(std::uint8_t Value) {
  // Any reply to the write counts as 1. Its data is not read.
  return Call<int>([Value](TMsg& m) { return BuildWriteClip(m, Link.TxSeq, Value); }, -1,
                   [](const TReply&) { return 1; });
}

int ReadClip() {
  return CallByte([](TMsg& m) { return BuildReadClip(m, Link.TxSeq); }, 0);
}
