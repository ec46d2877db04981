/*
 * Builds the controller's request frames. Each builder loads a TRequest with class, command and
 * data bytes. TRequest::Into lays out seq, class, cmd, L, data, DLE, RS and an 8-bit sum straight
 * into the caller's TMsg, then DLE-doubles the frame unless the request is raw. A request too long
 * for one frame is refused through Refuse, which wipes the frame and leaves FLength 0 and the
 * result -1. Control sequences skip framing and are copied into a caller buffer. Request data and
 * temporary text bytes are zeroed once used, since frames can carry passwords.
 */
#include "device/protocol/STD_Protocol_impl.h"

#include "device/events/DeviceTexts.h"

#include <QByteArray>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <vector>

#include "device/protocol/Protocol.h"
#include "platform/Encoding.h"

namespace {

constexpr std::uint8_t kDle = proto::DLE;
constexpr std::uint8_t kRs = proto::RS;
constexpr std::uint8_t kNul = proto::NUL;
constexpr int kFrameSize = proto::FrameSize;
constexpr int kFrameOverhead = proto::FrameOverhead;

// Zeroes memory in a way the optimiser keeps (frames may hold passwords).
void Wipe(std::uint8_t* bytes, std::size_t count) {
  volatile std::uint8_t* p = bytes;
  for (std::size_t i = 0; i < count; ++i) p[i] = 0;
}

// Length of the frame bytes[0 .. n) after DLE doubling; the trailer's DLE
// (index n - 3) stays single.
int DoubledLength(const std::uint8_t* bytes, int n) {
  const std::span<const std::uint8_t> frame(bytes, static_cast<std::size_t>(n));
  // The frames built here end in DLE RS sum, so the byte at n - 3 is the trailer's DLE;
  // DleDoubledSize counts it and it is taken off again. Example: 05 24 21 00 10 1E 45 has one DLE,
  // at index 4 = n - 3, so 8 - 1 = 7 and the frame keeps its length.
  const bool trailerDle = n >= 3 && frame[static_cast<std::size_t>(n - 3)] == kDle;
  return DleDoubledSize(frame) - (trailerDle ? 1 : 0);
}

// Leaves Msg without a frame after a refused build: all 256 frame bytes are wiped, since they may
// already hold part of a password, and the reply pair is cleared so no reply is awaited. FSeq is
// left alone, so builders that refuse before Into set it themselves.
int Refuse(TMsg& Msg) {
  Wipe(Msg.FFrame.data(), Msg.FFrame.size());
  Msg.FLength = 0;
  Msg.FSendCount = 0;
  Msg.FReplyClass = 0;
  Msg.FReplyCmd = 0;
  return -1;
}

// One framed request being put together: class, command, data, the length
// byte, whether it is raw and which reply it awaits.
// The data are held in place (a request is built for every exchange); more
// than a frame holds are counted, not kept, and the request is refused.
class TRequest {
 public:
  TRequest(std::uint8_t cls, std::uint8_t cmd) : FClass(cls), FCmd(cmd) {}
  // Only the first FCount bytes, capped at the array size, were ever written, so only those need
  // wiping.
  ~TRequest() { Wipe(FData.data(), static_cast<std::size_t>(std::min(FCount, MaxFrameData))); }
  TRequest(const TRequest&) = delete;
  TRequest& operator=(const TRequest&) = delete;

  TRequest& Byte(std::uint8_t b) {
    // Bytes past MaxFrameData are dropped but still counted. That way Into sees DataCount() >
    // MaxFrameData and refuses, rather than sending a truncated request.
    if (FCount < MaxFrameData) FData[static_cast<std::size_t>(FCount)] = b;
    ++FCount;
    return *this;
  }
  // Low byte first: Word(300) = 0x012C sends 2C 01, and DWord sends its low word first in the same
  // way.
  TRequest& Word(std::uint16_t w) { return Byte(w & 0xFF).Byte(w >> 8); }
  TRequest& DWord(std::uint32_t d) { return Word(d & 0xFFFF).Word(d >> 16); }
  TRequest& Bytes(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) Byte(b);
    return *this;
  }
  // The text's characters, no terminator.
  TRequest& Chars(const QString& text) {
    QByteArray bytes = plat::ToCp1252(text);
    for (char c : bytes) Byte(static_cast<std::uint8_t>(c));
    // The converted copy is zeroed before it is freed; the bytes kept in FData are wiped by the
    // destructor.
    Wipe(reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::size_t>(bytes.size()));
    return *this;
  }
  // The text's characters and its terminating 00.
  TRequest& Text(const QString& text) { return Chars(text).Byte(kNul); }

  // Raw frames skip DLE doubling and its size check. The plain frame is at most 249 + 7 = 256
  // bytes, so it still fits FFrame.
  TRequest& Raw() {
    FRaw = true;
    return *this;
  }
  // Puts 00 in the frame's sequence byte, while Msg.FSeq still gets the caller's Seq.
  TRequest& SeqZero() {
    FSeqZero = true;
    return *this;
  }
  // Overrides only the L byte; the data sent stay the same, and Into casts the value to one byte.
  TRequest& Length(int sentLength) {
    FSentLength = sentLength;
    return *this;
  }
  TRequest& Reply(std::uint8_t cls, std::uint8_t cmd) {
    FReplyClass = cls;
    FReplyCmd = cmd;
    return *this;
  }

  int DataCount() const { return FCount; }
  // Frame length before DLE doubling.
  int PlainLength() const { return DataCount() + kFrameOverhead; }

  // Writes the frame into Msg, or refuses it when it would not fit one frame.
  int Into(TMsg& Msg, std::uint8_t Seq) const {
    Msg.FSeq = Seq;
    Msg.FSendCount = 0;
    // Checked first, because data past MaxFrameData were never stored.
    if (DataCount() > MaxFrameData) return Refuse(Msg);

    // The plain frame goes straight into Msg, the rest of it zero.
    auto& frame = Msg.FFrame;
    int n = 0;
    frame[n++] = FSeqZero ? 0 : Seq;
    frame[n++] = FClass;
    frame[n++] = FCmd;
    // L is the data count unless Length() set another value; the password request, for one, sends
    // L 0 whatever its data.
    frame[n++] = static_cast<std::uint8_t>(FSentLength.value_or(DataCount()));
    std::copy_n(FData.begin(), FCount, frame.begin() + n);
    n += FCount;
    // The sum covers class, command, L and data, that is frame[1 .. n), not the sequence byte, and
    // is taken before doubling. Example: class 24, cmd 4C, L 01 and data 10 give 24+4C+01+10 =
    // 0x81.
    const std::uint8_t sum = FrameSum(std::span(frame).subspan(1, n - 1));
    frame[n++] = kDle;
    frame[n++] = kRs;
    frame[n++] = sum;
    // Zeroing the tail keeps bytes of an earlier, longer frame, possibly a password, out of Msg; a
    // raw frame gets no other clearing.
    std::fill(frame.begin() + n, frame.end(), std::uint8_t{0});

    // The refusal comes before FLength and the reply pair are set. Example: 249 data bytes give a
    // plain frame of exactly 256 bytes; one DLE among them makes 257, and the request is refused.
    if (!FRaw && DoubledLength(frame.data(), n) > kFrameSize) return Refuse(Msg);
    Msg.FLength = n;
    Msg.FReplyClass = FReplyClass;
    Msg.FReplyCmd = FReplyCmd;
    // DoubleDle repeats the size check, which passes after the one above. It rewrites FLength to
    // the doubled length, and that is what Into returns.
    if (!FRaw) DoubleDle(Msg);
    return Msg.FLength;
  }

 private:
  std::uint8_t FClass;
  std::uint8_t FCmd;
  std::array<std::uint8_t, MaxFrameData> FData;
  int FCount = 0;
  std::optional<int> FSentLength;
  bool FRaw = false;
  bool FSeqZero = false;
  std::uint8_t FReplyClass = 0;
  std::uint8_t FReplyCmd = 0;
};

// A request without data.
int Bare(TMsg& Msg, std::uint8_t Seq, std::uint8_t cls, std::uint8_t cmd, std::uint8_t replyClass,
         std::uint8_t replyCmd) {
  return TRequest(cls, cmd).Reply(replyClass, replyCmd).Into(Msg, Seq);
}

// A request with one data byte.
int OneByte(TMsg& Msg, std::uint8_t Seq, std::uint8_t cls, std::uint8_t cmd, std::uint8_t value,
            std::uint8_t replyClass, std::uint8_t replyCmd) {
  return TRequest(cls, cmd).Byte(value).Reply(replyClass, replyCmd).Into(Msg, Seq);
}

// Control sequences: copies the bytes when the buffer can hold them.
int PutSequence(std::span<std::uint8_t> Buf, std::initializer_list<std::uint8_t> bytes) {
  // A short buffer gets nothing written, never a partial sequence.
  if (Buf.size() < bytes.size()) return 0;
  std::copy(bytes.begin(), bytes.end(), Buf.begin());
  return static_cast<int>(bytes.size());
}

// Standby text / AC number of a user edit: unchanged -> nothing, changed ->
// the text, emptied -> one blank; each followed by 00.
void EditedField(TRequest& request, const QString& value, const QString& remembered) {
  // Unchanged sends an empty text (only 00), while emptied sends 20 00, so the controller can tell
  // a cleared field from an untouched one. Example: remembered "abc" with value "" gives 20 00.
  if (value == remembered)
    request.Byte(kNul);
  else if (value.isEmpty())
    request.Byte(0x20).Byte(kNul);
  else
    request.Text(value);
}

// A line text of the update request: an empty text goes as one blank.
void BlankIfEmpty(TRequest& request, const QString& value) {
  request.Text(value.isEmpty() ? QStringLiteral(" ") : value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Frame primitives
// ---------------------------------------------------------------------------

std::uint8_t CardLineCode(int n) {
  // Examples: n = 3 gives 0x33, n = 9 gives 0x89, n = 48 gives 0xB0.
  return static_cast<std::uint8_t>(n <= 7 ? '0' + n : (n + 128) % 256);
}

std::uint8_t FrameSum(std::span<const std::uint8_t> Bytes) {
  // Adds in an unsigned int and keeps the low 8 bits, so overflow does no harm: 0xFF + 0x02 =
  // 0x101 gives 0x01.
  unsigned sum = 0;
  for (std::uint8_t b : Bytes) sum += b;
  return static_cast<std::uint8_t>(sum & 0xFF);
}

int DleDoubledSize(std::span<const std::uint8_t> Bytes) {
  // Counts every DLE, the trailer's too; DoubledLength takes that one off for a built frame.
  return static_cast<int>(Bytes.size() + static_cast<std::size_t>(std::count(Bytes.begin(), Bytes.end(), kDle)));
}

int DoubleDle(TMsg& Msg) {
  const int n = Msg.FLength;
  // Msg must hold the plain frame, because a second call would double the already doubled DLEs
  // again. A length outside 0..256, or a doubled frame longer than FFrame, is refused with the
  // frame wiped.
  if (n < 0 || n > kFrameSize || DoubledLength(Msg.FFrame.data(), n) > kFrameSize) {
    Wipe(Msg.FFrame.data(), Msg.FFrame.size());
    Msg.FLength = 0;
    return -1;
  }
  // Doubled in place from the end: each byte moves up by the DLEs doubled
  // before it, so no byte is written over before it is read.
  auto& frame = Msg.FFrame;
  const int length = DoubledLength(frame.data(), n);
  int out = length;
  for (int i = n - 1; i >= 0; --i) {
    const std::uint8_t b = frame[i];
    // The trailer's DLE at n - 3 is copied only once. Example: the plain frame seq 24 4C 01 10 10
    // 1E 81 (n = 8) becomes seq 24 4C 01 10 10 10 1E 81, length 9.
    if (b == kDle && i != n - 3) frame[--out] = kDle;
    frame[--out] = b;
  }
  // Clears everything past the doubled frame, as Into does for the plain one.
  std::fill(frame.begin() + length, frame.end(), std::uint8_t{0});
  Msg.FLength = length;
  return length;
}

bool MaxReached(const TMsg& Msg) {
  // A frame shorter than seq, class, cmd and L cannot be classified.
  if (Msg.FLength < proto::FrameHeader) return false;
  // Reads the L byte rather than FLength, so the length compared is the plain one, before
  // doubling; for example, L 86 gives 93. Class and command come from positions 1 and 2.
  const int plainLength = Msg.FFrame[3] + kFrameOverhead;
  const std::uint8_t cls = Msg.FFrame[1], cmd = Msg.FFrame[2];
  if (cls == 0x22 && cmd == 0x20) return plainLength == MaxReachedLength;
  if (cls == 0x2D && (cmd == 0x20 || cmd == 0x24)) return plainLength > MaxReachedLength;
  return false;
}

QString MaxReachedText() { return QStringLiteral("Max reached !!!"); }

QString FrameTooLongText() {
  return DeviceText(TDeviceText::lblFrameTooLong);
}

// ---------------------------------------------------------------------------
// Control sequences
// ---------------------------------------------------------------------------

int BuildEnq1(std::span<std::uint8_t> Buf) { return PutSequence(Buf, {proto::ENQ, proto::PollCode}); }
int BuildEnq2(std::span<std::uint8_t> Buf) { return PutSequence(Buf, {proto::ENQ, proto::RequestCode}); }
int BuildDleEtb(std::span<std::uint8_t> Buf) { return PutSequence(Buf, {kDle, proto::ETB, kNul}); }
int BuildDleEsc(std::span<std::uint8_t> Buf) { return PutSequence(Buf, {kDle, proto::ESC}); }
int BuildAck(std::span<std::uint8_t> Buf, std::uint8_t Seq) { return PutSequence(Buf, {Seq, proto::ACK}); }

// ---------------------------------------------------------------------------
// Raw console texts and console / link mode
// ---------------------------------------------------------------------------

int BuildDefaultModeText(TMsg& Msg, std::uint8_t Seq) {
  // This is no frame: it has no seq, class, L, sum or DLE doubling. The 23 characters of the text,
  // 11 blanks and CR make 35 bytes, copied after the whole frame is wiped so that nothing follows
  // them.
  QByteArray text = plat::ToCp1252(QStringLiteral(" V Default mode entered"));
  text.append(11, ' ');
  text.append('\r');
  Wipe(Msg.FFrame.data(), Msg.FFrame.size());
  std::copy(text.cbegin(), text.cend(), Msg.FFrame.begin());
  Msg.FSeq = Seq;
  Msg.FLength = static_cast<int>(text.size());
  Msg.FSendCount = 0;
  Msg.FReplyClass = 0;
  Msg.FReplyCmd = 0;
  return Msg.FLength;
}

int BuildCommandModeRequest(TMsg& Msg, std::uint8_t Seq) {
  // Raw, with no data, and no reply pair is set, so none is awaited.
  return TRequest(0x20, 0x20).Raw().Into(Msg, Seq);
}

int BuildPasswordRequest(TMsg& Msg, std::uint8_t Seq, const QString& Password) {
  TRequest request(0x20, 0x22);
  request.Chars(Password);
  // Only a password of at most 14 bytes gets a terminating 00; a longer one is sent without it. L
  // goes as 0 regardless, and Raw leaves any DLE in the password undoubled.
  if (request.DataCount() <= 14) request.Byte(kNul);
  return request.Length(0).Raw().Reply(0x20, 0x23).Into(Msg, Seq);
}

int BuildUnitCommandModeRequest(TMsg& Msg, std::uint8_t Seq, int Unit) {
  // Any Unit other than 1 selects the second text.
  const QString text = Unit == 1 ? QStringLiteral("ZOLT no. 1 go in Command mode")
                                 : QStringLiteral("ZOLT no. 2 go in Command mode");
  // The text is followed by two blanks and CR, and it is sent raw with no terminator.
  return TRequest(0x20, 0x4C).Chars(text + QStringLiteral("  \r")).Raw().Into(Msg, Seq);
}

int BuildReadStatusLevel(TMsg& Msg, std::uint8_t Seq) {
  return TRequest(0x25, 0x20).Raw().Reply(0x25, 0x21).Into(Msg, Seq);
}

int BuildSetStatusLevel(TMsg& Msg, std::uint8_t Seq, std::uint8_t Level) {
  return TRequest(0x25, 0x22).Byte(Level).Raw().Reply(0x25, 0x23).Into(Msg, Seq);
}

// ---------------------------------------------------------------------------
// System
// ---------------------------------------------------------------------------

int BuildSetSubscriptionMode(TMsg& Msg, std::uint8_t Seq, QChar Mode) {
  // The QChar goes as one cp1252 byte; no reply pair is set.
  return TRequest(0x24, 0x20).Byte(plat::CharToCp1252(Mode)).Raw().Into(Msg, Seq);
}

int BuildReadExchangeCode(TMsg& Msg, std::uint8_t Seq) {
  return Bare(Msg, Seq, 0x24, 0x21, 0x24, 0x22);
}

int BuildWriteExchangeCode(TMsg& Msg, std::uint8_t Seq, const QString& Code) {
  TRequest request(0x24, 0x23);
  request.Reply(0x24, 0x24);
  // An empty code sends no data and L 0.
  if (Code.isEmpty()) return request.Length(0).Into(Msg, Seq);
  // Example: a three-character code gives 4 data bytes, its 00 included, and L 6, while the frame
  // carries only the 4.
  request.Text(Code);
  // The controller expects two more than the data bytes here.
  return request.Length(request.DataCount() + 2).Into(Msg, Seq);
}

int BuildReadRingingMode(TMsg& Msg, std::uint8_t Seq) {
  return Bare(Msg, Seq, 0x24, 0x25, 0x24, 0x26);
}

int BuildWriteRingingMode(TMsg& Msg, std::uint8_t Seq, const QString& Text) {
  // Set here because the refusal path returns before Into, which is where FSeq would otherwise be
  // set.
  Msg.FSeq = Seq;
  if (Text.isEmpty()) return Refuse(Msg);
  // Only the first character is sent, as one cp1252 byte.
  return OneByte(Msg, Seq, 0x24, 0x27, plat::CharToCp1252(Text.front()), 0x24, 0x28);
}

int BuildFlashDownloadRequest(TMsg& Msg, std::uint8_t Seq) {
  // Raw, with no data and no reply awaited; the EEPROM restore request below is built the same
  // way.
  return TRequest(0x24, 0x2C).Raw().Into(Msg, Seq);
}

int BuildEepromRestoreRequest(TMsg& Msg, std::uint8_t Seq) {
  return TRequest(0x24, 0x2B).Raw().Into(Msg, Seq);
}

int BuildReadDateTime(TMsg& Msg, std::uint8_t Seq) { return Bare(Msg, Seq, 0x24, 0x2D, 0x24, 0x2E); }

int BuildWriteDateTime(TMsg& Msg, std::uint8_t Seq, std::uint8_t Day, std::uint8_t Month,
                       std::uint8_t Hour, std::uint8_t Minute) {
  return TRequest(0x24, 0x2F)
      .Byte(Day)
      .Byte(Month)
      .Byte(Hour)
      .Byte(Minute)
      .Reply(0x24, 0x30)
      .Into(Msg, Seq);
}

// Reply pair 0 0: no reply is awaited.
int BuildRestartSystem(TMsg& Msg, std::uint8_t Seq) { return Bare(Msg, Seq, 0x24, 0x31, 0, 0); }

int BuildReadSystemInfo(TMsg& Msg, std::uint8_t Seq) {
  return Bare(Msg, Seq, 0x24, 0x32, 0x24, 0x33);
}

int BuildMeasureAllCableDelays(TMsg& Msg, std::uint8_t Seq) {
  return Bare(Msg, Seq, 0x24, 0x34, 0xFF, 0xFF);
}

int BuildReadStationStatus(TMsg& Msg, std::uint8_t Seq) {
  return Bare(Msg, Seq, 0x24, 0x36, 0x24, 0x37);
}

int BuildChangePassword(TMsg& Msg, std::uint8_t Seq, const QString& NewPassword,
                        const QString& Retyped, const QString& OldPassword) {
  // Each password goes with its 00. TRequest's destructor wipes its own copy once the frame is
  // built, but Msg keeps the frame.
  return TRequest(0x24, 0x3A)
      .Text(NewPassword)
      .Text(Retyped)
      .Text(OldPassword)
      .Reply(0x24, 0x3B)
      .Into(Msg, Seq);
}

int BuildReadSlaveStationStatus(TMsg& Msg, std::uint8_t Seq) {
  return Bare(Msg, Seq, 0x24, 0x3C, 0x24, 0x3D);
}

int BuildReadSubscriptionMode(TMsg& Msg, std::uint8_t Seq) {
  return Bare(Msg, Seq, 0x24, 0x3E, 0x24, 0x3F);
}

int BuildAssignLinkSystem(TMsg& Msg, std::uint8_t Seq, std::uint8_t N) {
  return OneByte(Msg, Seq, 0x24, 0x40, N, 0x24, 0x41);
}

int BuildReadEepromHeader(TMsg& Msg, std::uint8_t Seq) {
  TRequest request(0x24, 0x42);
  // Nine zero data bytes, sent raw.
  for (int i = 0; i < 9; ++i) request.Byte(0);
  return request.Raw().Reply(0x24, 0x43).Into(Msg, Seq);
}

int BuildReadEepromBlock(TMsg& Msg, std::uint8_t Seq, std::uint8_t Block, std::uint8_t Extra,
                         bool AwaitReply) {
  TRequest request(0x24, 0x44);
  // Block, three zero bytes, then Extra. The reply pair 24 43 is the one the EEPROM header read
  // awaits; without AwaitReply the pair stays 0 0.
  request.Byte(Block).Byte(0).Byte(0).Byte(0).Byte(Extra);
  if (AwaitReply) request.Reply(0x24, 0x43);
  return request.Into(Msg, Seq);
}

int BuildReadNewCallsState(TMsg& Msg, std::uint8_t Seq) {
  return Bare(Msg, Seq, 0x24, 0x4C, 0x24, 0x4D);
}

int BuildSetNewCallsState(TMsg& Msg, std::uint8_t Seq, std::uint8_t Value) {
  // Uses the same command 24 4C as the read, told apart only by its one data byte, and awaits the
  // same reply 24 4D.
  return OneByte(Msg, Seq, 0x24, 0x4C, Value, 0x24, 0x4D);
}

int BuildMeasureCableDelays(TMsg& Msg, std::uint8_t Seq, const std::array<std::uint8_t, 8>& Masks) {
  // Eight mask bytes with sequence byte 00.
  return TRequest(0x24, 0x4E).Bytes(Masks).SeqZero().Reply(0xFF, 0xFF).Into(Msg, Seq);
}

int BuildReadImpedance(TMsg& Msg, std::uint8_t Seq) { return Bare(Msg, Seq, 0x24, 0x54, 0x24, 0x55); }

int BuildWriteImpedance(TMsg& Msg, std::uint8_t Seq, std::uint8_t Mask) {
  return OneByte(Msg, Seq, 0x24, 0x56, Mask, 0x24, 0x57);
}

int BuildWriteClip(TMsg& Msg, std::uint8_t Seq, std::uint8_t Value) {
  return OneByte(Msg, Seq, 0x24, 0x68, Value, 0x24, 0x69);
}

int BuildReadClip(TMsg& Msg, std::uint8_t Seq) { return Bare(Msg, Seq, 0x24, 0x6A, 0x24, 0x6B); }

// ---------------------------------------------------------------------------
// IWU cards
// ---------------------------------------------------------------------------

int BuildReadIwuVersions(TMsg& Msg, std::uint8_t Seq, int Card) {
  // Takes the card number and converts it: card 9 goes as 0x89, card 2 as 0x32.
  return OneByte(Msg, Seq, 0x23, 0x20, CardLineCode(Card), 0x23, 0x21);
}

int BuildWriteIwuCodes(TMsg& Msg, std::uint8_t Seq, std::uint8_t CardCode,
                       const std::array<std::uint8_t, 10>& Values) {
  // Data: card code, FF, 03 and the ten values, 13 bytes in all.
  return TRequest(0x23, 0x22)
      .Byte(CardCode)
      .Byte(0xFF)
      .Byte(0x03)
      .Bytes(Values)
      .Reply(0x23, 0x23)
      .Into(Msg, Seq);
}

// ---------------------------------------------------------------------------
// IWU lines
// ---------------------------------------------------------------------------

int BuildWriteIwuLine(TMsg& Msg, std::uint8_t Seq, std::uint8_t CardCode, std::uint8_t LineCode,
                      const QString& SerialNo, const QString& LocalNo, const QString& Name,
                      const QString& StandbyText, const QString& PresentationText,
                      const QString& AcNo) {
  // Two codes and six terminated texts. This frame's L is what MaxReached tests: 86 data bytes
  // give the flagged 93.
  TRequest request(0x22, 0x20);
  request.Byte(CardCode)
      .Byte(LineCode)
      .Text(SerialNo)
      .Text(LocalNo)
      .Text(Name)
      .Text(StandbyText)
      .Text(PresentationText)
      .Text(AcNo)
      .Reply(0x22, 0x21);
  return request.Into(Msg, Seq);
}

int BuildReadIwuLine(TMsg& Msg, std::uint8_t Seq, std::uint8_t CardCode, std::uint8_t LineCode) {
  return TRequest(0x22, 0x22).Byte(CardCode).Byte(LineCode).Reply(0x22, 0x23).Into(Msg, Seq);
}

int BuildUpdateIwuLine(TMsg& Msg, std::uint8_t Seq, std::uint8_t CardCode, std::uint8_t LineCode,
                       const QString& LocalNo, const QString& Name, const QString& StandbyText,
                       const QString& PresentationText, const QString& AcNo) {
  TRequest request(0x22, 0x24);
  request.Byte(CardCode).Byte(LineCode);
  // Each of the five texts goes with its 00, and an empty one goes as 20 00.
  for (const QString* text : {&LocalNo, &Name, &StandbyText, &PresentationText, &AcNo})
    BlankIfEmpty(request, *text);
  return request.Reply(0x22, 0x25).Into(Msg, Seq);
}

int BuildMoveIwuLine(TMsg& Msg, std::uint8_t Seq, std::uint8_t FromCardCode,
                     std::uint8_t FromLineCode, std::uint8_t ToCardCode, std::uint8_t ToLineCode) {
  return TRequest(0x22, 0x26)
      .Byte(FromCardCode)
      .Byte(FromLineCode)
      .Byte(ToCardCode)
      .Byte(ToLineCode)
      .Reply(0x22, 0x27)
      .Into(Msg, Seq);
}

int BuildDeleteIwuLine(TMsg& Msg, std::uint8_t Seq, std::uint8_t CardCode, std::uint8_t LineCode) {
  return TRequest(0x22, 0x28).Byte(CardCode).Byte(LineCode).Reply(0x22, 0x29).Into(Msg, Seq);
}

int BuildReadUserOnLocalNo(TMsg& Msg, std::uint8_t Seq, const QString& LocalNo) {
  // Awaits 22 23, the same reply as BuildReadIwuLine.
  return TRequest(0x22, 0x2A).Text(LocalNo).Reply(0x22, 0x23).Into(Msg, Seq);
}

int BuildReadPpData(TMsg& Msg, std::uint8_t Seq, std::uint8_t CardCode, std::uint8_t Line) {
  return TRequest(0x22, 0x42).Byte(CardCode).Byte(Line).Reply(0x22, 0x43).Into(Msg, Seq);
}

int BuildReadNicCardStatus(TMsg& Msg, std::uint8_t Seq) {
  return Bare(Msg, Seq, 0x22, 0x45, 0x22, 0x46);
}

// ---------------------------------------------------------------------------
// QDV
// ---------------------------------------------------------------------------

int BuildQdvHeader(TMsg& Msg, std::uint8_t Seq, std::uint8_t Code, const QString& Text1,
                   const QString& Text2, const QString& Text3) {
  // The code byte, then three terminated texts, with sequence byte 00.
  return TRequest(0x21, 0x20)
      .Byte(Code)
      .Text(Text1)
      .Text(Text2)
      .Text(Text3)
      .SeqZero()
      .Reply(0xFF, 0xFF)
      .Into(Msg, Seq);
}

int BuildQdvTextPart(TMsg& Msg, std::uint8_t Seq, std::uint8_t Position, const QString& LocalNo,
                     const QString& Piece) {
  // Piece's terminator is followed by one more 00, so the part ends in 00 00; no reply pair is
  // set.
  return TRequest(0x21, 0x21)
      .Byte(Position)
      .Text(LocalNo)
      .Text(Piece)
      .Byte(kNul)
      .SeqZero()
      .Into(Msg, Seq);
}

int BuildReleaseQdv(TMsg& Msg, std::uint8_t Seq, const QString& LocalNo, std::uint8_t Code) {
  // The code byte follows the local number's terminator.
  return TRequest(0x21, 0x23).Text(LocalNo).Byte(Code).SeqZero().Reply(0xFF, 0xFF).Into(Msg, Seq);
}

// ---------------------------------------------------------------------------
// Diagnostic logs and statistics
// ---------------------------------------------------------------------------

int BuildStartDiagLog(TMsg& Msg, std::uint8_t Seq, std::uint8_t Location, std::uint16_t Hours,
                      std::uint8_t Kind) {
  // Location, Hours low byte first, Kind and four zero bytes make 8 data bytes; Hours 24 goes as
  // 18 00.
  return TRequest(0x27, 0x20)
      .Byte(Location)
      .Word(Hours)
      .Byte(Kind)
      .DWord(0)
      .Reply(0x27, 0x21)
      .Into(Msg, Seq);
}

int BuildReadStatistics(TMsg& Msg, std::uint8_t Seq, std::uint8_t Kind) {
  // Awaits 27 24, a command number below the request's 27 25.
  return OneByte(Msg, Seq, 0x27, 0x25, Kind, 0x27, 0x24);
}

int BuildReadDiagLogStatus(TMsg& Msg, std::uint8_t Seq) {
  return Bare(Msg, Seq, 0x27, 0x26, 0x27, 0x27);
}

int BuildStopDiagLog(TMsg& Msg, std::uint8_t Seq) { return Bare(Msg, Seq, 0x27, 0x28, 0x27, 0x29); }

int BuildRequestLogUpload(TMsg& Msg, std::uint8_t Seq, std::uint8_t Kind) {
  return OneByte(Msg, Seq, 0x27, 0x30, Kind, 0x10, 0x10);
}

int BuildResetStatistics(TMsg& Msg, std::uint8_t Seq, std::uint8_t Kind) {
  return OneByte(Msg, Seq, 0x27, 0x32, Kind, 0x27, 0x33);
}

// ---------------------------------------------------------------------------
// Radio fixed parts
// ---------------------------------------------------------------------------

int BuildReadRfpEvent(TMsg& Msg, std::uint8_t Seq, bool Kind, std::uint8_t Rfp,
                      std::uint8_t Count, std::uint32_t Event) {
  // Kind true gives command 20 with reply 21, false gives 24 with reply 25; Event goes low byte
  // first.
  const std::uint8_t cmd = Kind ? 0x20 : 0x24;
  return TRequest(0x28, cmd).Byte(Rfp).Byte(Count).DWord(Event).Reply(0x28, cmd + 1).Into(Msg, Seq);
}

int BuildWriteRfpEvent(TMsg& Msg, std::uint8_t Seq, bool Kind, std::uint8_t Rfp,
                       std::uint8_t Count, std::uint32_t Event,
                       std::span<const std::uint8_t> Values) {
  // Set before the refusal path, which returns before Into would set it.
  Msg.FSeq = Seq;
  if (Values.size() < Count) return Refuse(Msg);
  const std::uint8_t cmd = Kind ? 0x22 : 0x26;
  TRequest request(0x28, cmd);
  // Data: Rfp, Count, Event (4 bytes) and the first Count values, 6 + Count bytes in all; Count 3
  // gives 9 data bytes and L 10, and a longer Values is cut to Count.
  request.Byte(Rfp).Byte(Count).DWord(Event).Bytes(Values.first(Count));
  // The controller expects one more than the data bytes here.
  return request.Length(request.DataCount() + 1).Reply(0x28, cmd + 1).Into(Msg, Seq);
}

int BuildReadRfpData(TMsg& Msg, std::uint8_t Seq, std::uint8_t Rfp) {
  return OneByte(Msg, Seq, 0x28, 0x28, Rfp, 0x28, 0x29);
}

int BuildRfpFlashLoadRequest(TMsg& Msg, std::uint8_t Seq, const std::array<std::uint8_t, 8>& Masks) {
  // Same layout as BuildMeasureCableDelays, under 28 2A.
  return TRequest(0x28, 0x2A).Bytes(Masks).SeqZero().Reply(0xFF, 0xFF).Into(Msg, Seq);
}

// ---------------------------------------------------------------------------
// Phone book
// ---------------------------------------------------------------------------

int BuildWritePhoneBookEntry(TMsg& Msg, std::uint8_t Seq, const QString& Name, const QString& Firm,
                             const QString& Number) {
  // A 00 byte comes before the three terminated texts; the sequence byte is 00.
  return TRequest(0x29, 0x20)
      .Byte(kNul)
      .Text(Name)
      .Text(Firm)
      .Text(Number)
      .SeqZero()
      .Reply(0x29, 0x21)
      .Into(Msg, Seq);
}

int BuildReadPhoneBook(TMsg& Msg, std::uint8_t Seq) {
  // Two zero data bytes; awaits FF FF.
  return TRequest(0x29, 0x22).Byte(0).Byte(0).Reply(0xFF, 0xFF).Into(Msg, Seq);
}

int BuildDeletePhoneBookEntry(TMsg& Msg, std::uint8_t Seq, std::uint8_t Slot) {
  return TRequest(0x29, 0x24).Byte(0).Byte(0).Byte(Slot).Reply(0x29, 0x25).Into(Msg, Seq);
}

// ---------------------------------------------------------------------------
// ISDN/VoIP users
// ---------------------------------------------------------------------------

int BuildCreateNicUser(TMsg& Msg, std::uint8_t Seq, const QString& Ipei, const QString& LocalNo,
                       const QString& StandbyText, const QString& AcNo, std::uint8_t Slot,
                       std::uint16_t Number) {
  TRequest request(0x2D, 0x20);
  // The wire order differs from the parameter order: Number low byte first, local no, 02, Slot,
  // then IPEI, standby text and AC number, each text terminated. MaxReached flags this frame above
  // 93 bytes.
  request.Word(Number)
      .Text(LocalNo)
      .Byte(0x02)
      .Byte(Slot)
      .Text(Ipei)
      .Text(StandbyText)
      .Text(AcNo)
      .Reply(0x2D, 0x21);
  return request.Into(Msg, Seq);
}

int BuildReadNicUser(TMsg& Msg, std::uint8_t Seq, int Mode, std::uint16_t Index,
                     const QString& LocalNo, const QString& Ipei) {
  TRequest request(0x2D, 0x22);
  // Mode goes as its low byte after two zero bytes; any mode other than 1, 2 or 3 is followed by
  // no key.
  request.Byte(0).Byte(0).Byte(static_cast<std::uint8_t>(Mode));
  switch (Mode) {
    case 1: request.Text(LocalNo); break;
    case 2: request.Word(Index).Byte(kNul); break;
    case 3: request.Text(Ipei); break;
    default: break;
  }
  return request.Reply(0x2D, 0x23).Into(Msg, Seq);
}

int BuildEditNicUser(TMsg& Msg, std::uint8_t Seq, const QString& LocalNo,
                     const QString& NewLocalNo, const QString& StandbyText, const QString& AcNo,
                     std::uint8_t Slot, const QString& SelStandby, const QString& SelAcNo) {
  TRequest request(0x2D, 0x24);
  // Local no names the user to edit and new local no its replacement; both go as plain texts. Only
  // the two fields after them use the unchanged or cleared coding.
  request.Byte(0).Byte(0).Text(LocalNo).Byte(0x02).Byte(Slot).Text(NewLocalNo);
  EditedField(request, StandbyText, SelStandby);
  EditedField(request, AcNo, SelAcNo);
  request.Reply(0x2D, 0x25);
  return request.Into(Msg, Seq);
}

int BuildDeleteNicUser(TMsg& Msg, std::uint8_t Seq, const QString& LocalNo, std::uint16_t Index,
                       const QString& Ipei) {
  TRequest request(0x2D, 0x28);
  request.Byte(0).Byte(0);
  // Only one key is sent: local no first, then IPEI, then Index, with mode bytes 01, 03 and 02
  // matching BuildReadNicUser's. With both texts empty, Index is sent even when it is 0.
  if (!LocalNo.isEmpty())
    request.Byte(0x01).Text(LocalNo);
  else if (!Ipei.isEmpty())
    request.Byte(0x03).Text(Ipei);
  else
    request.Byte(0x02).Word(Index).Byte(kNul);
  return request.Reply(0x2D, 0x29).Into(Msg, Seq);
}
