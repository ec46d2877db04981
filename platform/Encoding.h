#pragma once
// Windows-1252 is the one text encoding of the program: every byte to and from
// the controller and every INI, language, log and text file goes through here.
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace plat {

// Characters that Windows-1252 cannot hold become '?'.
QByteArray ToCp1252(const QString& text);
QString FromCp1252(const QByteArray& bytes);
QString FromCp1252(const std::uint8_t* bytes, std::size_t count);
// One character <-> one byte.
std::uint8_t CharToCp1252(QChar c);
QChar Cp1252ToChar(std::uint8_t b);

}  // namespace plat
