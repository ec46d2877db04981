#pragma once
// BCD and hexadecimal conversions.
#include <QString>
#include <cstdint>

#include "platform/Exception.h"

class ENumberConvertingError : public plat::Exception {
 public:
  using plat::Exception::Exception;
};

// The decimal value of a BCD byte; raises ENumberConvertingError when a
// nibble is no decimal digit.
std::uint8_t ByteBCDToByteDec(std::uint8_t B);
// Mode 0: only 0-9, A-F, a-f; mode 1: the blank too; other modes: any text.
// An empty text is never hexadecimal.
bool IsHex(const QString& S, std::uint8_t Mode);
// The value of a hexadecimal text; raises ENumberConvertingError when S is no
// hexadecimal number or its value does not fit in a byte.
std::uint8_t Hex2Dec(const QString& S);
// S := the two upper-case hexadecimal digits of B.
void Dec2Hex(std::uint8_t B, QString& S);
