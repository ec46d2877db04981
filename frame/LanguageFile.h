#pragma once
// Language files: an INI text whose information is all in the idents (every
// value is "0"). Section "FormCaption" holds window captions ("<key> <caption>"),
// and one section per window key holds component texts
// ("<component>;<default text>[#<translation>]").
//
// Section names and keys are compared exactly (case included); component
// names are found without regard to case. Reading and applying need no
// window on the screen, only the forms of the keys.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class TForm;

namespace lang {

struct TLanguageSection {
  QString Name;        // as written between the brackets, trimmed
  QStringList Idents;  // in file order; an ident is the trimmed text before the first "="
};

// The sections of a language file's text (Windows-1252) in file order.
// Lines end LF or CR LF; blank lines, lines starting with ";" and lines
// without a "=" (or with nothing before it) hold no ident. An ident that
// comes again in its section (case ignored, as the INI lookup matches it) is
// the same key and kept once, at its first place.
std::vector<TLanguageSection> ReadLanguageText(const QByteArray& text);
// The same from a file; a missing, unreadable or too large file reads as
// empty (the reason in *error).
std::vector<TLanguageSection> ReadLanguageFile(const QString& path, QString* error = nullptr);

inline constexpr const char* CaptionSection = "FormCaption";

// The 22 window keys in the order of the language form's key list.
const QStringList& WindowKeys();
bool IsWindowKey(const QString& key);

// The window of a key, or null.
using TWindowOfKey = std::function<TForm*(const QString& key)>;

enum class TApplyScope {
  WelcomeWindow,  // the "Form3" captions and the first section named "Form3"
  OtherWindows,   // every caption, then every window section except "Form3"
};

// Sets the captions and component texts the file names. Only the eight
// caption kinds of plat::CaptionKind are changed; everything the file names
// that is not there is skipped. A section name that appears twice is applied
// from its first occurrence only.
void ApplyLanguage(const std::vector<TLanguageSection>& file, TApplyScope scope, const TWindowOfKey& windowOf);

// The text an ident gives its component: after the first "#", else after the
// first ";". False for an ident without ";".
bool SplitComponentIdent(const QString& ident, QString* component, QString* text);

// The ident that saves one line of the editor's list for a component: the
// line is DefaultText alone, or DefaultText, "#" and the translation. An ident
// ends at its first "=" and its ends are trimmed when read, and the text it
// gives starts after its first "#". So with a translation the default text,
// which is only a record, is cut before its first "=", "#" or line feed; and
// without one the default text is written only when it reads back whole (no
// "=", "#" or line feed, no blank at its end), else the ident is left out and
// the component keeps its built-in text (nullopt).
std::optional<QString> EditorialIdent(const QString& Component, const QString& DefaultText, const QString& Line);
// Why the file cannot hold a text whole as a translation: a "=" (the line's
// ident ends there), a blank at either end (the reader trims the ident, which
// would drop one at the end; one at the start is held to the same rule), a
// character that Windows-1252 lacks; None when it can.
enum class TTranslationFault { None, HoldsEquals, BlankAtEnd, Not1252 };
TTranslationFault TranslationFault(const QString& Text);

// The file text with a window's texts saved: every "FormCaption" ident of the
// key removed and "<key> <caption>" added; every section named exactly key
// removed and written anew at the end with the idents in order (each with the
// value "0"). The rest of the file stays as it was. Written Windows-1252, CR LF.
QByteArray WithWindowTexts(const QByteArray& oldText, const QString& key, const QString& caption,
                           const QStringList& idents);

}  // namespace lang
