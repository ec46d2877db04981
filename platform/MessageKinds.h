#pragma once
// The words of a message box that callers on both sides of the widget part
// use: modal results, message kinds and button sets. Part of the platform's
// core, so the device layer can ask for a box (through its own interface)
// without seeing one.
#include <cstdint>

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
                    mrYes = 6, mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10 };

// Message kinds.
enum : std::uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };
// Button set bits.
enum : int {
  mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64,
  mbAll = 128, mbNoToAll = 256, mbYesToAll = 512, mbHelp = 1024
};

// The result Escape (or the close box) gives for a button set: Cancel, else
// No, else OK, else the first button that closes the box.
int EscapeResult(int Buttons);
