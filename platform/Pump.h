#pragma once
// The message pump, waits with deadlines, termination, clocks and the
// time-scale seam. Everything runs on the one GUI thread.
#include <cstdint>
#include <functional>

namespace plat {

// Runs the pending events once and returns (never blocks).
void ProcessMessages();

// Blocks in the event loop until done() is true, the deadline passes or the
// program is terminating; nothing spins. timeoutMs < 0 means no deadline
// (callers in this program always give one). The deadline is given in real
// milliseconds of the program (it is scaled by the time-scale seam).
// Returns done() at the end.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs);

// Pumps messages for ms milliseconds (scaled); for ms <= 0 it runs one
// ProcessMessages pass and returns.
void WaitFor(int ms);

// Blocks until any event arrives or ms (scaled) pass; then returns whether it
// was woken by an event (false at once for ms <= 0 or while terminating).
// Used by the delays that wait "for any input".
bool WaitForInput(int ms);

// Ends the program: sets the terminating flag, closes open modal dialogs and
// forms, and every wait returns. The program ends when its outermost loop returns.
void Terminate();
bool Terminated();
// Tests reset the flag between cases.
void ResetTerminated();
// The widget part's share of Terminate (platform/Application.h installs it):
// closeWindows ends the open modal forms and dialogs before the modal loops
// quit, endMainLoop ends the main loop after them. Null: nothing to do.
void SetTerminateHandlers(void (*closeWindows)(), void (*endMainLoop)());

// 32-bit millisecond tick count (wraps modulo 2^32), from a steady clock.
std::uint32_t GetTickCount();
// High-resolution counter.
std::int64_t PerformanceCounter();
std::int64_t PerformanceFrequency();

// Time-scale seam: every timer interval and wait deadline of the program is
// multiplied by the scale (default 1.0). Tests set e.g. 0.01 so a 10 s reply
// time-out takes 100 ms.
void SetTimeScale(double scale);
double TimeScale();
// ms scaled; a positive interval never becomes 0.
int ScaledMs(int ms);

// Sleeps ms (scaled) without handling any message: for pauses on the line
// that nothing may run into. ms <= 0 returns at once.
void SleepScaled(int ms);

}  // namespace plat
