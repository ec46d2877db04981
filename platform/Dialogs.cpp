/*
 * Routes every message box, file dialog and scripted modal form either to a real Qt dialog or,
 * while a ScriptedDialogs object exists, to its queue of answers. Scripts form a stack linked
 * through Impl::previous with gScript on top, and only the top one answers. Each scripted dialog
 * appends a DialogRecord before it takes its answer, and WrongAnswer throws std::logic_error for
 * an answer that does not fit. Real message boxes and file dialogs run through RunModalDialog
 * inside WithActivationReturned.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QRegularExpression>
#include <deque>
#include <stdexcept>

#include "platform/Forms.h"
#include "platform/MessageDialog.h"
#include "platform/Paths.h"
#include "platform/Pump.h"

namespace plat {

namespace {

// One queued answer. kind selects the field that is used: result for Result, text for Button and
// File, form for Form, run for Run.
struct Answer {
  enum class Kind { Result, Button, File, CancelFile, Form, Run } kind;
  int result = 0;
  QString text;
  std::function<int(::TForm&)> form;
  std::function<void()> run;
};

const char* KindName(Answer::Kind kind) {
  switch (kind) {
    case Answer::Kind::Result: return "a result";
    case Answer::Kind::Button: return "a button";
    case Answer::Kind::File: return "a file";
    case Answer::Kind::CancelFile: return "a file cancel";
    case Answer::Kind::Form: return "a form function";
    case Answer::Kind::Run: return "a run function";
  }
  // Reached only for a value outside the enumerators, which makes the message read "got an
  // answer".
  return "an";
}

[[noreturn]] void WrongAnswer(const char* dialog, const QString& caption, const QString& why) {
  throw std::logic_error(QStringLiteral("ScriptedDialogs: %1 \"%2\": %3").arg(QLatin1String(dialog), caption, why).toStdString());
}

}  // namespace

// answers are consumed from the front in the order they were queued. previous is the script that
// was on top before this one was installed.
struct ScriptedDialogs::Impl {
  Impl* previous = nullptr;
  std::deque<Answer> answers;
  std::vector<DialogRecord> records;

  // An empty queue yields nullopt, and each dialog then takes its escape or cancel path.
  std::optional<Answer> Next() {
    if (answers.empty()) return std::nullopt;
    Answer a = std::move(answers.front());
    answers.pop_front();
    return a;
  }
};

namespace {

// Null means real dialogs are shown.
ScriptedDialogs::Impl* gScript = nullptr;
std::function<void(bool)> gMessageObserver;

// Observed reports open on entry and closed on every exit, including when WrongAnswer throws.
int ScriptedMessage(ScriptedDialogs::Impl& script, const MessageBoxRequest& request) {
  struct Observed {
    Observed() {
      if (gMessageObserver) gMessageObserver(true);
    }
    ~Observed() {
      if (gMessageObserver) gMessageObserver(false);
    }
  } observed;
  // The recorded result starts at escapeResult, so an unanswered box returns and records that
  // value.
  DialogRecord record{DialogRecord::Kind::Message, request.caption, request.text, {}, {}, request.escapeResult, {}};
  for (const MessageButton& b : request.buttons) {
    record.buttons << b.caption;
    record.buttonNames << b.name;
  }
  script.records.push_back(record);
  // Only the Result and Button cases use this reference. They add no records before using it,
  // whereas a Run answer may add records and move the vector.
  DialogRecord& recorded = script.records.back();
  const auto answer = script.Next();
  if (!answer) return recorded.result;
  switch (answer->kind) {
    case Answer::Kind::Result: {
      // The escape result is accepted even if no button gives it, and buttons whose result is 0
      // never match. With buttons giving 6 and 7 and escape 2, the answers 2, 6 and 7 pass and 1
      // throws.
      bool known = answer->result == request.escapeResult;
      for (const MessageButton& b : request.buttons) known = known || (b.result != 0 && b.result == answer->result);
      if (!known) WrongAnswer("message box", request.caption, QStringLiteral("no button gives the result %1").arg(answer->result));
      return recorded.result = answer->result;
    }
    case Answer::Kind::Button:
      for (const MessageButton& b : request.buttons) {
        // The name is matched case-insensitively, and the first matching button decides.
        if (b.name.compare(answer->text, Qt::CaseInsensitive) != 0) continue;
        if (b.result == 0) WrongAnswer("message box", request.caption, QStringLiteral("the button %1 does not close the box").arg(b.name));
        return recorded.result = b.result;
      }
      // WrongAnswer throws, so control never falls into the Run case.
      WrongAnswer("message box", request.caption, QStringLiteral("it has no button named %1").arg(answer->text));
    case Answer::Kind::Run: {
      const std::size_t index = script.records.size() - 1;  // nested dialogs may add records meanwhile
      answer->run();
      // After run returns, the box closes as Escape does. The result is written through the saved
      // index because nested dialogs may have grown the vector.
      return script.records[index].result = request.escapeResult;
    }
    // File, CancelFile and Form answers do not fit a message box.
    default:
      WrongAnswer("message box", request.caption, QStringLiteral("got %1 answer").arg(QLatin1String(KindName(answer->kind))));
  }
}

// No answer, or a CancelFile answer, returns nullopt and leaves the record's file empty.
std::optional<QString> ScriptedFile(ScriptedDialogs::Impl& script, const FileDialogRequest& request) {
  script.records.push_back(DialogRecord{request.save ? DialogRecord::Kind::SaveFile : DialogRecord::Kind::OpenFile,
                                        request.title, {}, {}, {}, 0, std::nullopt});
  DialogRecord& recorded = script.records.back();
  const auto answer = script.Next();
  if (!answer || answer->kind == Answer::Kind::CancelFile) return std::nullopt;
  if (answer->kind != Answer::Kind::File)
    WrongAnswer("file dialog", request.title, QStringLiteral("got %1 answer").arg(QLatin1String(KindName(answer->kind))));
  recorded.file = answer->text;
  return answer->text;
}

// Removes one trailing parenthesised group that has no nested parentheses, so "Text files (*.txt)"
// becomes "Text files".
QString StripParenthetical(const QString& description) {
  static const QRegularExpression trailing(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  QString d = description;
  d.remove(trailing);
  return d.trimmed();
}

}  // namespace

// Installs itself on top of the stack, so dialogs are answered from this script until it is
// destroyed.
ScriptedDialogs::ScriptedDialogs() : FImpl(std::make_unique<Impl>()) {
  FImpl->previous = gScript;
  gScript = FImpl.get();
}

// Walks the link pointers rather than the scripts, so one in the middle of the stack is unlinked
// and the others stay chained.
ScriptedDialogs::~ScriptedDialogs() {
  // Unlink also when scripts end out of order.
  for (Impl** link = &gScript; *link; link = &(*link)->previous)
    if (*link == FImpl.get()) {
      *link = FImpl->previous;
      break;
    }
}

// One observer is shared by all scripts, and an empty function turns it off.
void SetScriptedMessageObserver(std::function<void(bool open)> observer) { gMessageObserver = std::move(observer); }

// Answers are appended, so they are used in the order they are queued, whatever their kinds.
void ScriptedDialogs::AnswerResult(int result) { FImpl->answers.push_back({Answer::Kind::Result, result, {}, {}, {}}); }
void ScriptedDialogs::AnswerButton(const QString& name) { FImpl->answers.push_back({Answer::Kind::Button, 0, name, {}, {}}); }
void ScriptedDialogs::AnswerFile(const QString& path) { FImpl->answers.push_back({Answer::Kind::File, 0, path, {}, {}}); }
void ScriptedDialogs::CancelFile() { FImpl->answers.push_back({Answer::Kind::CancelFile, 0, {}, {}, {}}); }
void ScriptedDialogs::AnswerForm(std::function<int(::TForm&)> f) {
  FImpl->answers.push_back({Answer::Kind::Form, 0, {}, std::move(f), {}});
}
void ScriptedDialogs::AnswerRunning(std::function<void()> f) {
  FImpl->answers.push_back({Answer::Kind::Run, 0, {}, {}, std::move(f)});
}

const std::vector<DialogRecord>& ScriptedDialogs::Records() const { return FImpl->records; }
void ScriptedDialogs::ClearRecords() { FImpl->records.clear(); }

// Returns false only when no script is installed. Otherwise the form is answered here and the
// record's result starts as mrCancel.
bool ScriptedModalForm(TForm& form, int& result) {
  if (!gScript) return false;
  ScriptedDialogs::Impl& script = *gScript;
  script.records.push_back(DialogRecord{DialogRecord::Kind::Form, form.Name(), {}, {}, {}, mrCancel, std::nullopt});
  const std::size_t index = script.records.size() - 1;  // nested dialogs may add records meanwhile
  const auto answer = script.Next();
  if (!answer) {
    result = mrCancel;
    return true;
  }
  if (answer->kind != Answer::Kind::Form)
    WrongAnswer("modal form", form.Name(), QStringLiteral("got %1 answer").arg(QLatin1String(KindName(answer->kind))));
  // The form is shown non-modally, so the answer function can work with it as with an open window.
  form.Show();
  result = answer->form(form);
  // The index is checked because the function may have called ClearRecords.
  if (index < script.records.size()) script.records[index].result = result;
  return true;
}

// A script comes first. After Terminated() the escape result is returned without showing anything.
int ShowMessageBox(const MessageBoxRequest& request) {
  return WithActivationReturned([&request] {
    if (gScript) return ScriptedMessage(*gScript, request);
    if (Terminated()) return request.escapeResult;
    MessageDialog dialog(request, OwnerWindow());
    return RunModalDialog(dialog, request.escapeResult);
  });
}

// The filter is read as description and pattern pairs, and an unpaired last part is ignored. "Text
// files (*.txt)|*.txt|All (*.*)|*.*" gives "Text files (*.txt)" and "All (*)".
QStringList QtNameFilters(const QString& filter) {
  QStringList filters;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    // Entries made only of blanks are empty after trimming and are dropped here. A pair left with
    // no pattern yields no filter.
    patterns.removeAll(QString());
    if (patterns.isEmpty()) continue;
    QString description = StripParenthetical(parts[i]);
    // When the description is empty, the patterns serve as the description, as in "*.log (*.log)".
    if (description.isEmpty()) description = patterns.join(QLatin1Char(' '));
    filters << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
  }
  return filters;
}

namespace {

std::optional<QString> RunFileDialog(const FileDialogRequest& request) {
  if (gScript) return ScriptedFile(*gScript, request);
  if (Terminated()) return std::nullopt;

  const QString title = !request.title.isEmpty() ? request.title
                        : request.save          ? QStringLiteral("Save As")
                                                : QStringLiteral("Open");
  const QString folder = request.initialDir.isEmpty() ? QDir::currentPath() : ResolvePath(request.initialDir);
  QFileDialog dialog(OwnerWindow(), title, folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = QtNameFilters(request.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filterIndex counts from 1. An index of 0 or one past the end selects the first filter.
    dialog.selectNameFilter(filters.value(request.filterIndex - 1, filters.first()));
  }
  if (!request.defaultExt.isEmpty()) dialog.setDefaultSuffix(request.defaultExt);
  if (request.save && !request.overwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.fileName.isEmpty()) {
    // A name with either separator is resolved as a path. A bare name is passed as is, so it is
    // taken within the folder.
    const bool hasFolder = request.fileName.contains(QLatin1Char('\\')) || request.fileName.contains(QLatin1Char('/'));
    dialog.selectFile(hasFolder ? ResolvePath(request.fileName) : request.fileName);
  }
  // Any result other than Accepted is treated as cancel.
  if (RunModalDialog(dialog, QDialog::Rejected) != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.first();
}

}  // namespace

std::optional<QString> ShowFileDialog(const FileDialogRequest& request) {
  return WithActivationReturned([&request] { return RunFileDialog(request); });
}


// The button width follows the font's height. With a height of 15, the four buttons take 4 × 23 =
// 92 px, and with the margins 116 px are added to the title's advance.
int TitleBarWidth(const QString& title) {
  // A title font a little larger than the usual 8-point bold one, so that a
  // theme with a wider face still shows the whole title.
  QFont font = QApplication::font();
  font.setPointSizeF(9.5);
  font.setBold(true);
  const QFontMetrics metrics(font);
  constexpr int Buttons = 4;  // the window icon and three buttons
  const int button = metrics.height() + 8;
  constexpr int Margins = 24;
  return metrics.horizontalAdvance(title) + Buttons * button + Margins;
}

void FitTitle(QWidget& window) {
  const int need = TitleBarWidth(window.windowTitle());
  if (window.width() >= need) return;
  // A window whose minimum and maximum widths are equal cannot be resized, so its fixed width is
  // raised instead.
  if (window.minimumWidth() == window.maximumWidth())
    window.setFixedWidth(need);
  else
    window.resize(need, window.height());
}

}  // namespace plat
