/*
 * Reads a language file's INI text into named sections of idents, applies them to the program's
 * forms, and writes a window's texts back into a file. Reading goes from bytes through SplitLines
 * (Windows-1252 decoding, LF or CR LF line ends), then HeaderOf and IdentOf, into TLanguageSection
 * values. ApplyLanguage gets each form from the caller's lookup and applies captions first, then
 * per-window sections whose components are matched by case-folded name. WithWindowTexts splits
 * lines with the same helpers, so a saved file divides into sections the way it is read back.
 * EditorialIdent and TranslationFault hold texts to the rules of that reader.
 */
#include "frame/LanguageFile.h"

#include <QHash>
#include <QSet>

#include "platform/Controls.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Forms.h"

namespace lang {

namespace {

// Decoding comes before splitting. A final line feed would leave one empty string, which is
// dropped, so "a\r\nb\r\n" gives "a" and "b". Blank lines inside the text stay, and one "\r" is
// chopped from each line.
QStringList SplitLines(const QByteArray& text) {
  QStringList lines = plat::FromCp1252(text).split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  for (QString& line : lines)
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  return lines;
}

// "[name]" (the closing bracket may be missing); the name is trimmed.
bool HeaderOf(const QString& line, QString* name) {
  const QString t = line.trimmed();
  if (!t.startsWith(QLatin1Char('['))) return false;
  // Text after the first "]" is ignored: "[ Form1 ] x" names "Form1", and "[Form1" also names
  // "Form1".
  const qsizetype close = t.indexOf(QLatin1Char(']'));
  *name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
  return true;
}

// The ident of a line: the trimmed text before its first "=".
bool IdentOf(const QString& line, QString* ident) {
  const QString t = line.trimmed();
  // Blank lines, comment lines and header lines hold no ident, even when they contain a "=".
  if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('['))) return false;
  const qsizetype eq = t.indexOf(QLatin1Char('='));
  // -1 means the line has no "=", and 0 means nothing comes before it; both are refused.
  if (eq <= 0) return false;
  *ident = t.left(eq).trimmed();
  return !ident->isEmpty();
}

// A caption ident: the key before the first blank, the caption after it.
bool SplitCaptionIdent(const QString& ident, QString* key, QString* caption) {
  const qsizetype blank = ident.indexOf(QLatin1Char(' '));
  // Only the first blank splits. "Form1 My Window" gives key "Form1" and caption "My Window",
  // while "Form1" alone has no caption and is refused.
  if (blank <= 0) return false;
  *key = ident.left(blank);
  *caption = ident.mid(blank + 1);
  return true;
}

// The match is exact, case included. When two sections share a name, only the first is found.
const TLanguageSection* FirstNamed(const std::vector<TLanguageSection>& file, const QString& name) {
  for (const TLanguageSection& s : file)
    if (s.Name == name) return &s;
  return nullptr;
}

// Only the first FormCaption section is read. With onlyKey empty, every window key is applied. A
// key listed twice sets its caption in file order, so the later caption is the one that remains.
void ApplyCaptions(const std::vector<TLanguageSection>& file, const QString& onlyKey, const TWindowOfKey& windowOf) {
  const TLanguageSection* section = FirstNamed(file, QString::fromLatin1(CaptionSection));
  if (!section) return;
  QString key, caption;
  for (const QString& ident : section->Idents) {
    if (!SplitCaptionIdent(ident, &key, &caption) || !IsWindowKey(key)) continue;
    if (!onlyKey.isEmpty() && key != onlyKey) continue;
    // A null form from the lookup skips that caption.
    if (TForm* form = windowOf(key)) form->SetCaption(caption);
  }
}

void ApplySection(const TLanguageSection& section, TForm& form) {
  // The window's components by name (case ignored; the first of a name, as
  // TForm::FindComponent finds it), looked up once per ident.
  QHash<QString, QObject*> byName;
  for (QObject* component : form.Components()) {
    const QString folded = component->objectName().toCaseFolded();
    if (!byName.contains(folded)) byName.insert(folded, component);
  }
  QString name, text;
  for (const QString& ident : section.Idents) {
    if (!SplitComponentIdent(ident, &name, &text)) continue;
    // Unknown component names are skipped. A component named twice is set twice, and the later
    // text wins.
    if (QObject* component = byName.value(name.toCaseFolded())) plat::SetCaptionOf(component, text);
  }
}

// An absent or empty section changes nothing and does not ask the lookup for a form.
void ApplyWindowSection(const TLanguageSection* section, const TWindowOfKey& windowOf) {
  if (!section || section->Idents.isEmpty()) return;
  if (TForm* form = windowOf(section->Name)) ApplySection(*section, *form);
}

// Handled only under WelcomeWindow and skipped under OtherWindows, so the two scopes together
// cover each window once.
const QString WelcomeKey = QStringLiteral("Form3");

}  // namespace

std::vector<TLanguageSection> ReadLanguageText(const QByteArray& text) {
  std::vector<TLanguageSection> sections;
  // An ident that comes again (case ignored, as the INI lookup matches it) is
  // the same key: only its first occurrence is kept.
  QSet<QString> seen;
  QString name, ident;
  for (const QString& line : SplitLines(text)) {
    if (HeaderOf(line, &name)) {
      // Each header starts a fresh duplicate set, so one ident may appear in several sections. A
      // repeated section name gets its own entry.
      sections.push_back({name, {}});
      seen.clear();
    } else if (!sections.empty() && IdentOf(line, &ident)) {
      const QString folded = ident.toCaseFolded();
      if (seen.contains(folded)) continue;
      seen.insert(folded);
      sections.back().Idents.append(ident);
    }
  }
  return sections;
}

std::vector<TLanguageSection> ReadLanguageFile(const QString& path, QString* error) {
  QByteArray bytes;
  // An empty path gives no sections without reading anything, and *error is left as it was.
  if (path.isEmpty() || !plat::ReadWholeFile(path, bytes, error)) return {};
  return ReadLanguageText(bytes);
}

const QStringList& WindowKeys() {
  static const QStringList keys = {
      "Form",   "Form1",  "Form2",  "Form3",  "Form4",  "Form5",   "Form7",    "Form8",
      "Form9",  "Form10", "Form11", "Form12", "Form13", "Form14",  "Form15",   "Form16",
      "Form17", "Message", "Sio",   "STD_MESG", "Form18", "DialogsForm"};
  return keys;
}

// Case matters: "form1" is not a key.
bool IsWindowKey(const QString& key) { return WindowKeys().contains(key, Qt::CaseSensitive); }

bool SplitComponentIdent(const QString& ident, QString* component, QString* text) {
  const qsizetype semicolon = ident.indexOf(QLatin1Char(';'));
  if (semicolon < 0) return false;
  *component = ident.left(semicolon);
  // "#" is searched in the whole ident. "Btn;A#B" gives text "B" and "Btn;A" gives "A". The
  // component part is not trimmed.
  const qsizetype hash = ident.indexOf(QLatin1Char('#'));
  *text = hash >= 0 ? ident.mid(hash + 1) : ident.mid(semicolon + 1);
  return true;
}

void ApplyLanguage(const std::vector<TLanguageSection>& file, TApplyScope scope, const TWindowOfKey& windowOf) {
  // Without a lookup there is nothing to apply to.
  if (!windowOf) return;
  if (scope == TApplyScope::WelcomeWindow) {
    ApplyCaptions(file, WelcomeKey, windowOf);
    ApplyWindowSection(FirstNamed(file, WelcomeKey), windowOf);
    return;
  }
  // Captions come before component texts in both scopes.
  ApplyCaptions(file, QString(), windowOf);
  QSet<QString> seen;
  for (const TLanguageSection& section : file) {
    // Names are compared with case included, and only the first section of each name is applied,
    // as FirstNamed does for the welcome window.
    if (seen.contains(section.Name)) continue;
    seen.insert(section.Name);
    // Sections whose names are not window keys, FormCaption among them, are skipped.
    if (section.Name == WelcomeKey || !IsWindowKey(section.Name)) continue;
    ApplyWindowSection(&section, windowOf);
  }
}

std::optional<QString> EditorialIdent(const QString& Component, const QString& DefaultText, const QString& Line) {
  const auto unsafeAt = [](const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i)
      if (text[i] == QLatin1Char('=') || text[i] == QLatin1Char('#') || text[i] == QLatin1Char('\n')) return i;
    return qsizetype(-1);
  };
  const QString head = DefaultText + QLatin1Char('#');
  // Example: DefaultText "Open=x" and Line "Open=x#Ouvrir" give "Btn;Open#Ouvrir", because the
  // default text is cut at index 4. The size test needs a non-empty translation, so a line of just
  // "Open=x#" falls to the plain case and gives nullopt.
  if (Line.size() > head.size() && Line.startsWith(head)) {
    const qsizetype cut = unsafeAt(DefaultText);
    return Component + QLatin1Char(';') + (cut < 0 ? DefaultText : DefaultText.left(cut)) + QLatin1Char('#') +
           Line.mid(head.size());
  }
  // An empty Line gives "Component;", whose text reads back as empty.
  if (unsafeAt(Line) >= 0 || (!Line.isEmpty() && Line.back().isSpace())) return std::nullopt;
  return Component + QLatin1Char(';') + Line;
}

TTranslationFault TranslationFault(const QString& Text) {
  // The checks run in this order, so a text holding both "=" and an end blank reports HoldsEquals.
  // An empty text reports None.
  if (Text.contains(QLatin1Char('='))) return TTranslationFault::HoldsEquals;
  if (!Text.isEmpty() && (Text.front().isSpace() || Text.back().isSpace())) return TTranslationFault::BlankAtEnd;
  if (plat::FromCp1252(plat::ToCp1252(Text)) != Text) return TTranslationFault::Not1252;
  return TTranslationFault::None;
}

QByteArray WithWindowTexts(const QByteArray& oldText, const QString& key, const QString& caption,
                           const QStringList& idents) {
  // The file as blocks: the lines before the first header, then one block per
  // section (its header line first).
  struct TBlock {
    QString Name;
    QStringList Lines;
  };
  // blocks[0] holds the lines before any header and may be empty. All lines are kept as written,
  // comments and blanks included.
  std::vector<TBlock> blocks(1);
  QString name;
  for (const QString& line : SplitLines(oldText)) {
    if (HeaderOf(line, &name)) blocks.push_back({name, {}});
    blocks.back().Lines.append(line);
  }
  const QString captionSection = QString::fromLatin1(CaptionSection);
  const QString captionLine = key + QLatin1Char(' ') + caption + QStringLiteral("=0");
  bool captionWritten = false;
  QStringList out = blocks.front().Lines;
  QString ident, identKey, identCaption;
  for (std::size_t b = 1; b < blocks.size(); ++b) {
    const TBlock& block = blocks[b];
    // Every block named exactly key is dropped wherever it stood; a fresh one is appended at the
    // end.
    if (block.Name == key) continue;
    if (block.Name != captionSection) {
      out += block.Lines;
      continue;
    }
    QStringList lines;
    // Drops each line whose caption key equals key, keeping the header, comments and other keys'
    // captions.
    for (const QString& line : block.Lines)
      if (!(IdentOf(line, &ident) && SplitCaptionIdent(ident, &identKey, &identCaption) && identKey == key))
        lines.append(line);
    // With several FormCaption blocks, the new caption goes only into the first, but the old
    // captions are removed from all of them.
    if (!captionWritten) {
      // After the section's last non-blank line.
      qsizetype at = lines.size();
      while (at > 1 && lines[at - 1].trimmed().isEmpty()) --at;
      lines.insert(at, captionLine);
      captionWritten = true;
    }
    out += lines;
  }
  // A file without FormCaption gets one appended before the window's own section.
  if (!captionWritten) out << QLatin1Char('[') + captionSection + QLatin1Char(']') << captionLine;
  // With no idents, the key's section is removed and not rewritten.
  if (!idents.isEmpty()) {
    out << QLatin1Char('[') + key + QLatin1Char(']');
    for (const QString& line : idents) out << line + QStringLiteral("=0");
  }
  QByteArray text;
  // Every line is re-encoded and ended with CR LF, so an LF file comes back CR LF, with a line end
  // after the last line.
  for (const QString& line : out) text += plat::ToCp1252(line) + "\r\n";
  return text;
}

}  // namespace lang
