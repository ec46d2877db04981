#pragma once
// Service exchanges of the link, for the Preferences form, the main window's
// ring-delay write, the transfer form, the command-mode window and the Debug
// form: their click handlers call these and show the outcome. Nothing here
// shows a message or throws; every wait has a deadline.
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

#include "device/api/Comm_commands.h"

// Pumps until the controller sends something (Link.DataReceived, which the
// caller cleared) or TimeoutMs pass; true when it did and the port is still
// there. Ends at once on a lost port, which the caller tells: the link is
// held meanwhile.
bool ControllerAnswers(int TimeoutMs);

// ---------------------------------------------------------------------------
// Text command mode

// How a command-mode exchange ended.
enum class TCommandModeResult {
  Answered,     // the controller is in command mode and sent its text
  NotEntered,   // the controller answered the request but stayed in the framed protocol
  TimedOut,     // nothing came within the deadline (also: the program is ending)
  WriteFailed,  // the port did not take the line, or the line is too long for it
  Busy,         // another exchange held the link: nothing was sent
};

// The controller's answer to the command-mode entry and to a command line is
// awaited at most this long.
constexpr int CommandAnswerTimeout = 10000;

// Puts the controller into its text command mode (EnterCommandMode, or
// EnterUnitCommandMode for unit 1, the master, or any other value, the
// slave) with LineHandler as the receiver of its text, then waits at most
// TimeoutMs for the controller to send something. Answered once it did.
TCommandModeResult EnterTextCommandMode(TCmdLineHandler LineHandler, int TimeoutMs);
TCommandModeResult EnterUnitTextCommandMode(TCmdLineHandler LineHandler, int Unit, int TimeoutMs);

// Writes Line and CR (SendLine) and waits at most TimeoutMs for the
// controller's first answer to it. The link is held meanwhile. A Secret line
// goes through SendSecretLine (its buffers are wiped once written).
enum class TLineSecrecy { Plain, Secret };
TCommandModeResult SendCommandLine(const QString& Line, int TimeoutMs, TLineSecrecy Secrecy = TLineSecrecy::Plain);

// Takes the controller from its text command mode back to the framed
// protocol: the default-mode text, the controller's first answer (waited for
// at most DefaultModeAnswerTimeout), then the PC leaves command mode and
// polls. False when the controller did not answer or the port went away
// (then the wait ends at once and nothing is polled). Settle, when given,
// runs after the answer (or its deadline) while the controller's text is
// still dropped, before the PC leaves command mode.
constexpr int DefaultModeAnswerTimeout = 10000;
bool ReturnToDefaultMode(const std::function<void()>& Settle = {});

// ---------------------------------------------------------------------------
// Raw-acknowledge block loop (flash download, EEPROM restore, RFP code load)

// A block goes out in raw pieces of this size while more than this remains;
// the last piece (1 to RawPieceSize bytes) goes through SendBlockWaitAck,
// whose ACK or NAK is the controller's verdict on the whole block.
constexpr int RawPieceSize = 200;
// A block that the controller refuses this many times in a row ends the
// transfer, so that a controller that never takes it does not hold the
// program for ever.
constexpr int MaxBlockRefusals = 10;

enum class TRawTransferResult {
  Acked,            // every block was acknowledged
  WriteFailed,      // the port did not take a piece
  TimedOut,         // no ACK or NAK within BlockAckTimeout (also: the program is ending)
  Busy,             // another exchange held the link: nothing was written
  RefusedTooOften,  // one block was refused MaxBlockRefusals times in a row
  PortLost,         // the port went away (PortLostText says how)
};

// Pauses of a transfer, in ms; 0 is none.
struct TRawPacing {
  int PieceGapMs = 0;     // after each raw piece before the last one
  int ResendDelayMs = 0;  // before a refused block goes out again
};

// The framed bytes of the next block, valid until the next call; an empty
// span when there are no more blocks.
using TRawBlockSource = std::function<std::span<const std::uint8_t>()>;

// Sends the blocks of NextBlock in order: a block the controller
// acknowledges is followed by the next one (OnBlockAcked runs first), a
// refused one is sent again. The link is held for the whole transfer; the
// caller puts the link in raw-acknowledge mode (RawAckMode) and takes it out.
TRawTransferResult SendRawBlocks(const TRawBlockSource& NextBlock, const std::function<void()>& OnBlockAcked,
                                 const TRawPacing& Pacing);
