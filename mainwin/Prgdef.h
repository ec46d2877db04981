#pragma once
// The program definition file "SYSTEM\prgdef.ini": per installation, which
// pages, tabs and menus the program offers, the value lists of the IWU card
// settings, ringing modes, QDV alarm types and call statistics, the version
// texts and the modem dial prefixes. The program only reads it, opening it
// anew at every use.
#include <QString>
#include <QStringList>

class TIniFile;
class TComboBox;

// The file's path under the program folder.
QString ProgramDefinitionPath();

// A switch is on only when its (trimmed) value is exactly "ON".
bool SwitchOn(const TIniFile& Ini, const QString& Key);

// A card code: "HH" or "HH=E" (the code byte in one or two hexadecimal digits,
// and the lowest IWU card edition that accepts it). Edition is -1 without a
// limit; only the first three characters of E count.
struct TCardCode {
  int Code = 0;
  int Edition = -1;
};
bool ParseCardCode(const QString& Value, TCardCode& Code);

// The lines of a value-list section as "name=value" items, in file order.
// With CardCodes, an item whose value is no card code is left out and its
// line ("[section] line") added to Rejected.
QStringList ReadValueList(const TIniFile& Ini, const QString& Section, bool CardCodes,
                          QStringList* Rejected = nullptr);
// Empties the combo box, fills it with the section's items and selects the first.
void FillValueList(TComboBox& Combo, const TIniFile& Ini, const QString& Section, bool CardCodes,
                   QStringList* Rejected = nullptr);

// The value of the item Name ("name=value", names compared without regard to
// case) of a value list, or an empty text.
QString ValueOf(const QStringList& Items, const QString& Name);

// The text file's lines (Windows-1252; CR LF, LF or CR breaks). False when it
// cannot be read (the reason in *Error).
bool ReadTextLines(const QString& Path, QStringList& Lines, QString* Error = nullptr);

// Applies the program definition after a successful connect: the link-setup
// text, the switches of section "System" (which also set FirstPage anew), the
// value lists, the version texts, the identity labels of the Preferences
// form and the card lists, from the device model and the device-kind flags.
// A missing file is reported with its path (every switch then reads off); an
// item whose card code is not hexadecimal is reported and left out.
void ApplyProgramDefinition();
