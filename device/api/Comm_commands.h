#pragma once
// The command API of unit Comm_unit for the console and link mode, the
// system (class '$'), the IWU cards (class '#') and the IWU lines (class 0x22).
//
// Every call is synchronous: it takes the link (one command at a time; a call
// made while another one waits returns its no-reply result at once and
// changes nothing), builds its request in LinkMsg, waits for the controller
// and decodes the reply. A missing, refused, short or malformed reply gives
// the call's no-reply result (-1, an empty text, ' ', 0 or an unchanged text)
// and shows no message. Decoders read only the data bytes that the reply's L
// gives, and texts end at their 00. The one exception raised is
// ENumberConvertingError from ReadDateTime for a byte that is not BCD.
//
// Two messages belong to building the request, before anything is written,
// and the API shows them itself (through Events()): a request that does not
// fit one frame after DLE doubling is refused with FrameTooLongText (the call
// then gives its no-reply result, which a caller cannot tell from a silent
// controller), and a user request at the controller's length limit shows
// MaxReachedText and is sent all the same (MaxReached, the request builders'
// notice). Every call that builds a request shows them the same way, so they
// are shown here once instead of by each of the calls' callers.
//
// Card and line numbers travel as codes (CardLineCode of STD_Protocol_impl):
// n <= 7 as '0' + n, n >= 8 as n + 128. The smaller model's card is card 48.
#include <QChar>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "device/model/ZOLT_Classes.h"

// The one receiver of command-mode lines, installed by the command-mode
// entries and the connect probe.
// It lives in the link's consumers (LinkConsumers.OnCmdLine).
using TCmdLineHandler = std::function<void(const QString& Line)>;
extern TCmdLineHandler& OnCmdLine;

// The one receiver of the controller's status frames (the frame from its
// sequence byte on and its byte count), installed by SetStatusMessageLevel.
using TEventFrameHandler = std::function<void(const std::uint8_t* Frame, int Count)>;
extern TEventFrameHandler& OnEventFrame;

// A reply as the waits hand it over: byte 0 the frame's length (L + 7),
// bytes 1 .. the frame (sequence, class, command, L, data, DLE, RS, sum).
using TReplyBuffer = std::array<std::uint8_t, 257>;

// The status field of a reply text (the characters up to its first ';') and
// the rest behind that ';'. False when the text has no ';' (no reply).
bool SplitReplyStatus(const QString& Text, QString& Status, QString& Rest);

// Bound of the connect probe's wait for the controller's end of exchange.
constexpr int ProbeStreamEndTimeout = 2000;
// The connect probe's silence interval.
constexpr int ProbeSilenceInterval = 7000;
// Bound of the card-status read's wait for the slave part.
constexpr int NicSlavePartTimeout = 10000;

// ---- Console and link mode ----

// 1 the controller answered the login; 0 it answered something else; -1 nothing came.
int CheckPassword(const QString& Password);
// 2 the controller is in text command mode, 1 protocol mode, -1 no answer,
// CTS off or the write failed.
int ProbeLinkMode(TCmdLineHandler LineHandler);
// 1 when the controller entered command mode: OnCmdLine := LineHandler and a
// lone CR is written; -1 when it refused, did not answer or the link was busy.
int EnterCommandMode(TCmdLineHandler LineHandler);
// As EnterCommandMode for unit 1 (master) or any other value (slave).
int EnterUnitCommandMode(TCmdLineHandler LineHandler, int Unit);
// 0 the controller accepted (raw block mode follows), else -1.
int RequestFlashDownload();
int RequestEepromRestore();
// The controller's status message level, -1.
int ReadStatusMessageLevel();
// 0 accepted, and OnEventFrame := Handler; -1 (the receiver is kept).
int SetStatusMessageLevel(int Level, TEventFrameHandler Handler);

// ---- System ----

int SetSubscriptionMode(QChar Mode);  // 'A' allow, 'D' disallow: 1 accepted, -1
void ReadExchangeCode(QString& S);    // "" without reply
int WriteExchangeCode(const QString& S);
void ReadRingingMode(QString& S);     // one character, "" without reply
int WriteRingingMode(const QString& S);
void ReadDateTimeHex(QString& S);     // "DD;MM;HH;MM;" as hexadecimal, "" without reply
// Day + month * 2^8 + hour * 2^16 + minute * 2^24 (decimal values); 0 without
// reply; raises ENumberConvertingError for a byte that is not BCD.
int ReadDateTime();
// Each text is sent as the byte its digits give read as hexadecimal ("25" -> 0x25).
int WriteDateTime(const QString& Day, const QString& Month, const QString& Hour, const QString& Minute);
// RestartExpected is set before the request goes out and cleared again when
// the controller refuses it or does not answer. 1 accepted, -1.
int RestartSystem();
void ReadSystemInfo(QString& S);  // the identity list, fields each + ";"; unchanged without reply
int MeasureAllCableDelays();      // 1 accepted, -1
int MeasureCableDelays(std::uint8_t M1, std::uint8_t M2, std::uint8_t M3, std::uint8_t M4,
                       std::uint8_t M5, std::uint8_t M6, std::uint8_t M7, std::uint8_t M8);
void ReadStationStatus(QString& S);       // per RFP: link flag;cdv high;cdv low; ... or ""
void ReadSlaveStationStatus(QString& S);
int ChangePassword(const QString& NewPassword, const QString& Retyped, const QString& OldPassword);
QChar ReadSubscriptionMode();  // 'A' / 'D', ' ' without reply
// Data byte 1 of the reply, -1. RestartExpected as for RestartSystem.
int AssignLinkSystem(int N);
int ReadNewCallsState();  // 1 blocked, 0 allowed, -1
int SetNewCallsState(int Value);  // 0 accepted, -1
// Data byte 0, and the whole reply in Buf; -1 without reply (Buf untouched).
int ReadEepromHeader(TReplyBuffer& Buf);
// With AwaitReply: data byte 0 and the reply (block Block + 1) in Buf;
// otherwise (the last block) 0 once the controller accepted, else -1, and Buf
// is not written.
int ReadEepromBlock(TReplyBuffer& Buf, std::uint8_t Block, std::uint8_t Extra, bool AwaitReply);
int WriteImpedance(int Value);
int ReadImpedance();

// ---- IWU cards ----

// The card version text "status;card;type;v1;...;", "" without reply. On the
// smaller model the request names card 48 whatever Card is.
void ReadIwuVersions(int Card, QString& S);
// The ten settings in wire order. Data byte 1 of the reply (0 = written), -1.
int WriteIwuCodes(int Card, const TIwuValues& Values);

// ---- IWU lines ----

// The user result code of the reply (0 done .. 7 data invalid), -1.
int WriteIwuLine(int Card, int Line, const TUserTexts& Texts);
// The line reply text "status;card;linecode;name;local;standby;presentation;serial;ac;"
// with status 0 (user present) or 1 (none); "" without a valid reply.
void ReadIwuLine(int Card, int Line, QString& S);
void ReadUserOnLocalNo(const QString& LocalNo, QString& S);
// As WriteIwuLine; the request carries every text but the serial number.
int UpdateIwuLine(int Card, int Line, const TUserTexts& Texts);
int DeleteIwuLine(int Card, int Line);
int MoveIwuLine(int Card, int Line, int NewCard, int NewLine);
// "card;line;partno;pcs;" or "card;line;Data not present" (translated), "" without reply.
void ReadPpData(int Card, int N, QString& S);
// 1 the card status is stored in NicCardStatus (both parts on a master; the
// record is cleared before the request goes out), -1 no reply or the slave
// part did not come within NicSlavePartTimeout (the master part is kept).
int ReadNicCardStatus();
