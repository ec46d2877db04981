#pragma once
// Reading a NUL-terminated text out of a byte buffer.
#include <QString>
#include <cstdint>
#include <span>

#include "platform/Exception.h"

class EEndOfBuf : public plat::Exception {
 public:
  using plat::Exception::Exception;
};

// S := the Windows-1252 text from Buf[Pos] up to the next NUL; Pos then stands
// behind the NUL. Raises EEndOfBuf ("End of Buffer reached while searching for
// Null") when the text is longer than MaxLen characters or the buffer ends
// first (also when Pos is at or behind its end); Pos and S are then unchanged.
void ReadStringToNull(std::span<const std::uint8_t> Buf, std::uint16_t& Pos, std::uint16_t MaxLen, QString& S);
