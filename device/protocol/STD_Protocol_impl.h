#pragma once
// Request frames: the frame format, DLE doubling, sums, control sequences and
// one builder per controller operation. Builders fill a TMsg; they never write.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

#include "device/protocol/Protocol.h"

// One request frame as it goes on the wire (after DLE doubling).
class TMsg {
 public:
  std::uint32_t FSeq = 0;
  std::array<std::uint8_t, proto::FrameSize> FFrame{};
  int FLength = 0;
  int FSendCount = 0;
  std::uint8_t FReplyClass = 0;
  std::uint8_t FReplyCmd = 0;
  QDateTime FSentTime;

  bool operator==(const TMsg&) const = default;
};

// ---------------------------------------------------------------------------
// Frame primitives
// ---------------------------------------------------------------------------

// Largest number of data bytes one frame carries (the length byte must hold it
// and seq, class, cmd, L, DLE, RS and sum must still fit the 256-byte frame).
inline constexpr int MaxFrameData = proto::FrameSize - proto::FrameOverhead;

// Card number 0-15 (or the smaller model's 48) -> the byte that names it on the
// wire: n <= 7 as '0' + n, otherwise n + 128 modulo 256. Lines use the same code.
std::uint8_t CardLineCode(int n);

// 8-bit sum (modulo 256) of the given bytes: a frame's class, command, L and
// data bytes, before DLE doubling.
std::uint8_t FrameSum(std::span<const std::uint8_t> Bytes);

// The number of the bytes once every 10 among them is doubled.
int DleDoubledSize(std::span<const std::uint8_t> Bytes);

// Doubles every 10 of Msg.FFrame[0 .. FLength) except the trailer's DLE (the
// byte three before the end) and returns the new FLength. When the doubled
// frame would not fit FFrame, the frame is wiped, FLength := 0 and -1 returned.
int DoubleDle(TMsg& Msg);

// The text a caller shows when a builder refused a request (result -1).
QString FrameTooLongText();

// The controller takes user requests only up to a length: the caller of the
// builder tells the user "Max reached !!!" (MaxReachedText) when MaxReached
// holds for the built request - an IWU line write whose frame is exactly
// MaxReachedLength bytes before DLE doubling, or the creation or the edit of
// an ISDN/VoIP user whose frame is longer. The request is sent all the same.
inline constexpr int MaxReachedLength = 93;
bool MaxReached(const TMsg& Msg);
QString MaxReachedText();

// ---------------------------------------------------------------------------
// Control sequences: written into the caller's buffer, never DLE-doubled.
// Each returns the number of bytes written (0 when Buf is too small).
// ---------------------------------------------------------------------------

int BuildEnq1(std::span<std::uint8_t> Buf);                    // 05 31  poll
int BuildEnq2(std::span<std::uint8_t> Buf);                    // 05 32  request pending
int BuildDleEtb(std::span<std::uint8_t> Buf);                  // 10 17 00  end of exchange
int BuildDleEsc(std::span<std::uint8_t> Buf);                  // 10 1B  data truncated
int BuildAck(std::span<std::uint8_t> Buf, std::uint8_t Seq);   // Seq 06

// ---------------------------------------------------------------------------
// Request builders. Every builder sets Msg.FSeq := Seq, fills FFrame and
// FLength, FSendCount := 0 and the awaited reply pair, and returns FLength.
// A request that would not fit one frame is refused: the result is -1 and
// Msg holds no frame (FLength 0). Card and line codes are CardLineCode values.
// ---------------------------------------------------------------------------

// Raw console texts and console / link mode.
int BuildDefaultModeText(TMsg& Msg, std::uint8_t Seq);
int BuildCommandModeRequest(TMsg& Msg, std::uint8_t Seq);
int BuildPasswordRequest(TMsg& Msg, std::uint8_t Seq, const QString& Password);
int BuildUnitCommandModeRequest(TMsg& Msg, std::uint8_t Seq, int Unit);
int BuildReadStatusLevel(TMsg& Msg, std::uint8_t Seq);
int BuildSetStatusLevel(TMsg& Msg, std::uint8_t Seq, std::uint8_t Level);

// System (class '$').
int BuildSetSubscriptionMode(TMsg& Msg, std::uint8_t Seq, QChar Mode);
int BuildReadExchangeCode(TMsg& Msg, std::uint8_t Seq);
int BuildWriteExchangeCode(TMsg& Msg, std::uint8_t Seq, const QString& Code);
int BuildReadRingingMode(TMsg& Msg, std::uint8_t Seq);
// Sends the first character of Text; an empty Text is refused (-1).
int BuildWriteRingingMode(TMsg& Msg, std::uint8_t Seq, const QString& Text);
int BuildFlashDownloadRequest(TMsg& Msg, std::uint8_t Seq);
int BuildEepromRestoreRequest(TMsg& Msg, std::uint8_t Seq);
int BuildReadDateTime(TMsg& Msg, std::uint8_t Seq);
// The four bytes as sent (BCD: the caller converts "25" to 0x25 with HexToByte).
int BuildWriteDateTime(TMsg& Msg, std::uint8_t Seq, std::uint8_t Day, std::uint8_t Month,
                       std::uint8_t Hour, std::uint8_t Minute);
int BuildRestartSystem(TMsg& Msg, std::uint8_t Seq);
int BuildReadSystemInfo(TMsg& Msg, std::uint8_t Seq);
int BuildMeasureAllCableDelays(TMsg& Msg, std::uint8_t Seq);
int BuildReadStationStatus(TMsg& Msg, std::uint8_t Seq);
int BuildChangePassword(TMsg& Msg, std::uint8_t Seq, const QString& NewPassword,
                        const QString& Retyped, const QString& OldPassword);
int BuildReadSlaveStationStatus(TMsg& Msg, std::uint8_t Seq);
int BuildReadSubscriptionMode(TMsg& Msg, std::uint8_t Seq);
int BuildAssignLinkSystem(TMsg& Msg, std::uint8_t Seq, std::uint8_t N);
int BuildReadEepromHeader(TMsg& Msg, std::uint8_t Seq);
int BuildReadEepromBlock(TMsg& Msg, std::uint8_t Seq, std::uint8_t Block, std::uint8_t Extra,
                         bool AwaitReply);
int BuildReadNewCallsState(TMsg& Msg, std::uint8_t Seq);
int BuildSetNewCallsState(TMsg& Msg, std::uint8_t Seq, std::uint8_t Value);
int BuildMeasureCableDelays(TMsg& Msg, std::uint8_t Seq, const std::array<std::uint8_t, 8>& Masks);
int BuildReadImpedance(TMsg& Msg, std::uint8_t Seq);
int BuildWriteImpedance(TMsg& Msg, std::uint8_t Seq, std::uint8_t Mask);
int BuildWriteClip(TMsg& Msg, std::uint8_t Seq, std::uint8_t Value);
int BuildReadClip(TMsg& Msg, std::uint8_t Seq);

// IWU cards (class '#'). BuildReadIwuVersions takes the card number, not its code.
int BuildReadIwuVersions(TMsg& Msg, std::uint8_t Seq, int Card);
int BuildWriteIwuCodes(TMsg& Msg, std::uint8_t Seq, std::uint8_t CardCode,
                       const std::array<std::uint8_t, 10>& Values);

// IWU lines (class 0x22).
int BuildWriteIwuLine(TMsg& Msg, std::uint8_t Seq, std::uint8_t CardCode, std::uint8_t LineCode,
                      const QString& SerialNo, const QString& LocalNo, const QString& Name,
                      const QString& StandbyText, const QString& PresentationText,
                      const QString& AcNo);
int BuildReadIwuLine(TMsg& Msg, std::uint8_t Seq, std::uint8_t CardCode, std::uint8_t LineCode);
int BuildUpdateIwuLine(TMsg& Msg, std::uint8_t Seq, std::uint8_t CardCode, std::uint8_t LineCode,
                       const QString& LocalNo, const QString& Name, const QString& StandbyText,
                       const QString& PresentationText, const QString& AcNo);
int BuildMoveIwuLine(TMsg& Msg, std::uint8_t Seq, std::uint8_t FromCardCode,
                     std::uint8_t FromLineCode, std::uint8_t ToCardCode, std::uint8_t ToLineCode);
int BuildDeleteIwuLine(TMsg& Msg, std::uint8_t Seq, std::uint8_t CardCode, std::uint8_t LineCode);
int BuildReadUserOnLocalNo(TMsg& Msg, std::uint8_t Seq, const QString& LocalNo);
// Line is the plain line number 0-7, not a line code.
int BuildReadPpData(TMsg& Msg, std::uint8_t Seq, std::uint8_t CardCode, std::uint8_t Line);
int BuildReadNicCardStatus(TMsg& Msg, std::uint8_t Seq);

// QDV (class '!'); the frame's sequence byte is always 00.
int BuildQdvHeader(TMsg& Msg, std::uint8_t Seq, std::uint8_t Code, const QString& Text1,
                   const QString& Text2, const QString& Text3);
int BuildQdvTextPart(TMsg& Msg, std::uint8_t Seq, std::uint8_t Position, const QString& LocalNo,
                     const QString& Piece);
int BuildReleaseQdv(TMsg& Msg, std::uint8_t Seq, const QString& LocalNo, std::uint8_t Code);

// Diagnostic logs and statistics (class 0x27).
int BuildStartDiagLog(TMsg& Msg, std::uint8_t Seq, std::uint8_t Location, std::uint16_t Hours,
                      std::uint8_t Kind);
int BuildReadStatistics(TMsg& Msg, std::uint8_t Seq, std::uint8_t Kind);
int BuildReadDiagLogStatus(TMsg& Msg, std::uint8_t Seq);
int BuildStopDiagLog(TMsg& Msg, std::uint8_t Seq);
int BuildRequestLogUpload(TMsg& Msg, std::uint8_t Seq, std::uint8_t Kind);
int BuildResetStatistics(TMsg& Msg, std::uint8_t Seq, std::uint8_t Kind);

// Radio fixed parts (class '('). Kind true selects 28 20 / 28 22, false 28 24 / 28 26.
// Count is the record's value count; the write sends Values[0 .. Count) and is
// refused when Values holds fewer bytes.
int BuildReadRfpEvent(TMsg& Msg, std::uint8_t Seq, bool Kind, std::uint8_t Rfp,
                      std::uint8_t Count, std::uint32_t Event);
int BuildWriteRfpEvent(TMsg& Msg, std::uint8_t Seq, bool Kind, std::uint8_t Rfp,
                       std::uint8_t Count, std::uint32_t Event,
                       std::span<const std::uint8_t> Values);
int BuildReadRfpData(TMsg& Msg, std::uint8_t Seq, std::uint8_t Rfp);
int BuildRfpFlashLoadRequest(TMsg& Msg, std::uint8_t Seq, const std::array<std::uint8_t, 8>& Masks);

// Phone book (class ')').
int BuildWritePhoneBookEntry(TMsg& Msg, std::uint8_t Seq, const QString& Name, const QString& Firm,
                             const QString& Number);
int BuildReadPhoneBook(TMsg& Msg, std::uint8_t Seq);
int BuildDeletePhoneBookEntry(TMsg& Msg, std::uint8_t Seq, std::uint8_t Slot);

// ISDN/VoIP users (class '-'). Slot is the card base: 0 master or solo, 8 slave.
int BuildCreateNicUser(TMsg& Msg, std::uint8_t Seq, const QString& Ipei, const QString& LocalNo,
                       const QString& StandbyText, const QString& AcNo, std::uint8_t Slot,
                       std::uint16_t Number);
int BuildReadNicUser(TMsg& Msg, std::uint8_t Seq, int Mode, std::uint16_t Index,
                     const QString& LocalNo, const QString& Ipei);
// SelStandby / SelAcNo: the values remembered for the selected user; a text
// equal to them is sent as "unchanged", an emptied one as one blank (cleared).
int BuildEditNicUser(TMsg& Msg, std::uint8_t Seq, const QString& LocalNo,
                     const QString& NewLocalNo, const QString& StandbyText, const QString& AcNo,
                     std::uint8_t Slot, const QString& SelStandby, const QString& SelAcNo);
int BuildDeleteNicUser(TMsg& Msg, std::uint8_t Seq, const QString& LocalNo, std::uint16_t Index,
                       const QString& Ipei);
