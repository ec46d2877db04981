#pragma once
// Delays that keep the message loop running: timers, the receive engine and
// user input are handled while they wait. They block in the event loop until
// their time has passed (never spinning), wait at least Ms milliseconds
// (scaled by the time-scale seam) and end early only when the program terminates.

// At least Ms on the millisecond tick count; Ms <= 0: one pass of the pending messages.
void TickDelay(int Ms);
// Handles input as it arrives for Ms; Ms <= 0 returns at once.
void DelayProcessMessages(int Ms);
// At least Ms on the high-resolution counter (the tick count when there is
// none); Ms <= 0: one pass of the pending messages.
void PreciseDelay(int Ms);
