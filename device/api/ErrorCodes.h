#pragma once
// The message for the error flags of an ISDN/VoIP user request.
#include <cstdint>

// Shows "Error!!" and one line per set flag (01 first), with the texts of
// the main window's message labels; always returns true.
bool ShowIwuErrors(std::uint8_t Flags);
