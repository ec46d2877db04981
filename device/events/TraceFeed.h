#pragma once
// The feed of the debug trace window. The link hands every protocol-log line
// to DebugMonitorLine (device/link/Comm_unit.h); the trace window implements this
// interface and installs itself as TraceSink while it exists.
#include <QString>

struct ITraceSink {
  virtual ~ITraceSink() = default;
  // The window is visible and not on hold: only then are pieces collected.
  virtual bool TraceActive() const = 0;
  // One finished line: the line count in decimal, a TAB and the line's text.
  virtual void AddTraceLine(const QString& line) = 0;
};

// The installed trace window, or null.
extern ITraceSink* TraceSink;

// The line being collected and the number of lines added so far.
// (Kept in the link unit's state, device/link/Comm_unit.h.)
extern QString& DebugPendingLine;
extern int& DebugLineCount;
