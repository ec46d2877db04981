#pragma once
// Internals shared by the link (Comm_unit.cpp) and the receive engine
// (Comm_engine.cpp). Not for other units.
#include <QString>
#include <cstdint>

enum class TRxFrameKind;
enum class TWorkingWindows;

namespace comm {

// Writes to the port; -1 when there is no open port or the write fails. A
// failed write (or a closed port) marks the port lost; a write that succeeds
// lets "Communication Error" show again.
int WritePort(const std::uint8_t* bytes, int count);
// The port went away; the first cause is kept.
void MarkPortLost(const QString& reason);

// What the link tells on its own (Comm_notices.cpp).
// A port the system took away while no wait runs (none will end on it) is
// told once the handler that noticed it has returned, unless it was told
// meanwhile.
void TellPortLost();
// A poll went out: the silence watch runs unless it already does. When the
// controller sends nothing for the reply time from then on, outside the
// states that expect its silence and while no wait runs, the silence notice
// is shown (once, until the controller is heard again).
void PollWritten();
// The controller sent something: the polls so far are answered.
void ControllerHeard();
// The port is opened or closed: the watch stops, nothing is known or queued.
void ResetNotices();

// A protocol-log line: to "Wheeee.txt" and, as traceText, to the trace
// window. Only while LogEnabled. A failed write is kept and shown once (the
// engine shows it after it has handled the whole read; elsewhere it is shown
// at once); later failures of the same log are not shown again.
void LogLine(const QString& fileText, const QString& traceText);
// A log or capture file that could not be written: the message (it names
// the file's full path) is kept and shown like a failed protocol-log write,
// after the read is handled (at once outside the engine). The caller has
// switched that file off, so each failure comes once.
void FileWriteFailed(const QString& message);
// Text with the secrets that TLoggedSecret holds masked.
QString MaskLoggedSecrets(QString text);
// Shows the kept file failures that were not shown yet.
void ReportLogError();
// The receive engine is handling a read.
bool InEngine();
// A trace-window line of its own (always offered to the trace window).
void TraceLine(const QString& text);

// "1 36 34 " - every byte in decimal followed by a blank; and the same in hex.
QString DecBytes(const std::uint8_t* bytes, int count);
QString HexBytes(const std::uint8_t* bytes, int count);

// The engine's state (the unread bytes of an unfinished unit, the frame
// being handed to a consumer, the settle and log-block watches) starts
// afresh, with the link's state, from a fresh object.
void ResetEngine();
// The engine holds nothing of an earlier read (as after ResetEngine).
bool EngineAtRest();
// A unit of the controller is still arriving: an unfinished unit waits for
// its rest (or its settle time), or a log block for its end. A start of
// command-mode text that waits to settle is none.
bool UnitArriving();
// Shows text in a message box once the engine has returned and handles no
// unit until it is closed. With ackAfterClose the frame being handed to its
// consumer is acknowledged only when the box has been closed, so that the
// controller waits for the user; otherwise it has been acknowledged already.
void ShowHoldingLink(const QString& text, bool ackAfterClose);

// Waits: a reply wait runs (frames are matched against LinkMsg only then).
bool ReplyWaitActive();

// The device model is released now, or when the link is no longer busy.
void ReleaseDeviceModelWhenFree();

// The System Message window after a restart or a carrier change: "Connection
// Established to ZOLT", "Awaiting Restart Command !".
void ShowSystemMessage();

// Closes the working windows through the installed link events, with
// LinkClosingWindows() set meanwhile.
void CloseWorkingWindows(TWorkingWindows Which);

// The standard consumers of the engine (Comm_streams.cpp).
int StandardDialerText(const std::uint8_t* bytes, int count);
int StandardCommandText(const std::uint8_t* bytes, int count);
int StandardCapture(const std::uint8_t* bytes, int count);
void StandardUnsolicited(TRxFrameKind kind);
// Back to the start: an open capture file is closed, held text state dropped.
void ResetStreams();

}  // namespace comm
