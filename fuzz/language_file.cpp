// Reads arbitrary bytes as a language file and applies it to a few windows at
// both entry points; then saves a window's texts into it and checks that the
// saved caption and texts are what the file applies afterwards.
#include <QApplication>
#include <QtGlobal>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "frame/LanguageFile.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

namespace {

// Two forms with a few named controls. Each control is created with its form, or the group box, as
// parent, so it lives as long as that parent.
struct TWindows {
  TForm settings{QStringLiteral("Form6")};
  TForm welcome{QStringLiteral("Form3")};
  TButton* ok = new TButton(&settings, QStringLiteral("Button1"), QStringLiteral("OK"));
  TLabel* port = new TLabel(&settings, QStringLiteral("Label1"), QStringLiteral("Port"));
  TComboBox* combo = new TComboBox(&settings, QStringLiteral("ComboBox1"));
  TGroupBox* group = new TGroupBox(&welcome, QStringLiteral("GroupBox1"), QStringLiteral("Group"));
  TCheckBox* check = new TCheckBox(group, QStringLiteral("CheckBox1"), QStringLiteral("Check"));
  // Maps a window key from the language file to a form. The settings form answers to "Form", not
  // its object name "Form6". Any other key gives null.
  TForm* Of(const QString& key) {
    if (key == QLatin1String("Form")) return &settings;
    if (key == QLatin1String("Form3")) return &welcome;
    return nullptr;
  }
};

// The platform variable is set before the application exists, so no display is needed. The
// application and the windows are built once and reused by every input, so texts applied by one
// input stay for the next.
TWindows& Windows() {
  static int argc = 1;
  static char name[] = "fuzz_language_file";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  (void)app;
  static TWindows windows;
  return windows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TWindows& w = Windows();
  const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto windowOf = [&w](const QString& key) { return w.Of(key); };
  const auto file = lang::ReadLanguageText(text);
  lang::ApplyLanguage(file, lang::TApplyScope::WelcomeWindow, windowOf);
  lang::ApplyLanguage(file, lang::TApplyScope::OtherWindows, windowOf);

  // The file is rewritten with the settings form's caption and texts for two controls. After
  // applying it, Button1 must read "Fine" and Label1 "Port".
  const QByteArray saved =
      lang::WithWindowTexts(text, QStringLiteral("Form"), QStringLiteral("Saved caption"),
                            {QStringLiteral("Button1;OK#Fine"), QStringLiteral("Label1;Port")});
  lang::ApplyLanguage(lang::ReadLanguageText(saved), lang::TApplyScope::OtherWindows, windowOf);
  // The windows keep what earlier inputs applied, so only texts the saved file sets can pass this
  // check.
  if (w.settings.Caption() != QLatin1String("Saved caption") || w.ok->Caption() != QLatin1String("Fine") ||
      w.port->Caption() != QLatin1String("Port"))
    std::abort();
  return 0;
}
