#pragma once
// The controller's phone-book entry frames (class ')', command '#'): name,
// firm and number, each ended by a zero byte, then the entry's slot and one
// final byte. Five zero data bytes mark the end of the book.
#include <QString>
#include <cstdint>
#include <optional>

struct TPhoneBookFrame {
  bool EndOfBook = false;
  int Slot = 0;
  QString Name, Firm, Number;
};

// Decodes an entry frame as the receive engine hands it over: sequence,
// class, command, data length, the data, DLE RS and the sum (Count bytes).
// The fields are split at the zero bytes, so a ';' stays in its text; the
// texts are single-byte characters (Windows-1252). A frame that is shorter
// than its data length says, or that holds fewer than five data bytes, gives
// nothing (with a trace line).
std::optional<TPhoneBookFrame> DecodePhoneBookFrame(const std::uint8_t* Frame, int Count);
