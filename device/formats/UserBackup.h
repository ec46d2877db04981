#pragma once
// The user backup files: INI files of the classic systems ([IWU] the card
// settings, [Users] the user record of every line) and of the ISDN/VoIP
// system ([User Backup] the rows of the user grid, each field ended by the
// byte A7). Reading checks the file; writing replaces the backup's sections
// whole in one write through a temporary file (every other line stays as it
// was). A file that is there and cannot be read, or is no text, is never
// written over.
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "device/flows/NicUserFlows.h"
#include "device/model/ZOLT_Classes.h"

class TIniFile;

inline const QString NicBackupSection = QStringLiteral("User Backup");
inline const QString IwuBackupSection = QStringLiteral("IWU");
inline const QString UsersBackupSection = QStringLiteral("Users");
// Ends each field of an ISDN/VoIP backup value (the section sign of code page 1252).
inline constexpr QChar NicBackupSeparator = QChar(0xA7);

// One section's lines "key=value", in order.
using TIniSection = std::pair<QString, QStringList>;
// Writes the file with these sections in place of any of the same name; the
// file's other lines stay byte for byte. False with the reason (and the old
// file intact) when the file could not be written, or when it exists and
// cannot be read whole (too large, a folder, no access) or holds no text.
bool WriteIniSections(const QString& Path, const std::vector<TIniSection>& Sections, QString* Error = nullptr);

// ---- ISDN/VoIP ----

// The eight cells, each followed by A7.
QString NicBackupValue(const TNicUserRow& Cells);
// The fields up to each A7; text after the last A7 enters no field.
TNicUserRow ParseNicBackupValue(const QString& Value);
// The section of the grid rows 0 to the last (row 0: the headings); rows
// whose cells are all empty are left out.
TIniSection NicBackupSectionOf(const std::vector<TNicUserRow>& Rows);
// Rows 1 to Rows of the file (a missing key: an empty row). nullopt when the
// file has no [User Backup] section.
std::optional<std::vector<TNicUserRow>> ReadNicBackup(const TIniFile& Ini, int Rows);

// ---- Classic systems ----

struct TClassicBackupUser {
  int Card = 0, Line = 0;
  TUserTexts Texts;
};
struct TClassicBackup {
  std::vector<std::pair<int, TIwuValues>> Cards;  // [IWU] in file order
  std::vector<TClassicBackupUser> Users;          // [Users] in file order
};
// "v1,v2,...,v10," in wire order.
QString ClassicCardValue(const TIwuValues& Values);
// A [Users] value: card, line code, name, local number, standby text,
// presentation text, serial number, AC number, each ended by ';' (a missing
// field is empty).
TUserTexts ParseClassicUserValue(const QString& Value);
// nullopt when the file is no classic backup: neither an [IWU] nor a [Users]
// section, a key that is not "n" ([IWU]) or "n n" ([Users]) in decimal, or
// a setting that is not a number 0-255.
std::optional<TClassicBackup> ReadClassicBackup(const TIniFile& Ini);
