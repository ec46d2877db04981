#pragma once
// One function shows every message box and one every open or save dialog.
// Tests install a scripted responder (ScriptedDialogs) that answers each
// dialog in turn and records it, so no test ever blocks.
#include "platform/WidgetPart.h"

#include <QString>
#include <QWidget>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TForm;  // platform/Forms.h

namespace plat {

enum class MessageIcon { Warning, Error, Information, Question, None };

struct MessageButton {
  QString name;     // object name: "Yes", "No", "OK", "Cancel", ... "Help"
  QString caption;  // shown text
  int result;       // modal result when pressed (0: does not close, e.g. Help)
};

struct MessageBoxRequest {
  QString caption;
  QString text;  // exact text; CR-only line breaks are shown as line breaks
  MessageIcon icon = MessageIcon::None;
  std::vector<MessageButton> buttons;  // shown in this order
  int escapeResult = 2;                // Escape / close box
  int defaultIndex = 0;                // index into buttons
};

// Shows the box modally (timers and serial events keep running) and returns
// the result of the button pressed.
int ShowMessageBox(const MessageBoxRequest& request);

struct FileDialogRequest {
  bool save = false;
  QString title;
  QString filter;      // framework style: "Text files (*.txt)|*.txt|All (*.*)|*.*"
  int filterIndex = 1;
  QString initialDir;
  QString defaultExt;  // without dot
  QString fileName;    // proposed name
  bool overwritePrompt = true;
};

// Returns the chosen path, or nothing when cancelled.
std::optional<QString> ShowFileDialog(const FileDialogRequest& request);

// The framework-style filter ("Desc|*.a;*.b|...") as Qt name filters
// ("Desc (*.a *.b)"); "*.*" means every file.
QStringList QtNameFilters(const QString& filter);

// What a test sees of each dialog.
struct DialogRecord {
  enum class Kind { Message, OpenFile, SaveFile, Form } kind;
  QString caption;       // message caption, dialog title, or form name
  QString text;          // message text (exact, CR kept)
  QStringList buttons;   // button captions in order
  QStringList buttonNames;
  int result = 0;        // message: the result returned
  std::optional<QString> file;  // file dialogs: what was returned
};

// Installs itself for its lifetime (the previous one is restored after).
// Answers are used in order; a dialog with no queued answer is answered with
// its escape result (a file dialog is cancelled, a modal form returns mrCancel
// without being shown) and still recorded. An answer of the wrong kind for the
// dialog, a button name the box does not have, or a result none of its
// buttons gives throws std::logic_error. A form answer shows the form (not
// modally) before running the function.
class ScriptedDialogs {
 public:
  ScriptedDialogs();
  ~ScriptedDialogs();
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  void AnswerResult(int result);              // next message box returns result
  void AnswerButton(const QString& name);     // next message box: press the named button
  void AnswerFile(const QString& path);       // next file dialog returns path
  void CancelFile();                          // next file dialog is cancelled
  // Next modal form: run f on it (fill fields, press buttons) and return its modal result.
  void AnswerForm(std::function<int(::TForm&)> f);
  // Next message box: run f while it is up (as events would), then close it
  // as Escape does.
  void AnswerRunning(std::function<void()> f);

  const std::vector<DialogRecord>& Records() const;
  void ClearRecords();

  struct Impl;
 private:
  std::unique_ptr<Impl> FImpl;
};

// Test programs: told when a scripted message box opens (true) and when it
// has been answered (false), so that a test's other parties can see it.
void SetScriptedMessageObserver(std::function<void(bool open)> observer);

// Used by TForm::ShowModal: when a script is installed, the form is answered
// by it instead of being shown. Returns true and sets result when answered.
bool ScriptedModalForm(::TForm& form, int& result);

// The width a window needs for its title under a window manager that draws
// its title bar with a bold font and, besides the title, a window icon and
// three buttons whatever the window asks for (openbox does).
int TitleBarWidth(const QString& title);
// Widens a window (also one of fixed size) that is narrower than its title
// needs; its contents keep their places.
void FitTitle(QWidget& window);

}  // namespace plat
