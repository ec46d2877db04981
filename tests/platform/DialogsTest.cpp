// Message boxes and file dialogs: the real dialogs (driven from a timer while
// they run modally) and the scripted responder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <stdexcept>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/MessageDialog.h"
#include "platform/Pump.h"

namespace {

using plat::MessageBoxRequest;
using plat::MessageButton;

// Each button carries an object name, a shown caption and a result; Help's result is 0, and the
// tests below expect pressing it to leave the box up.
MessageBoxRequest YesNoCancelHelp() {
  MessageBoxRequest r;
  r.caption = QStringLiteral("Confirmation");
  // Mixes a CR-only break with CR LF, so the tests can check that both are shown as breaks while
  // ExactText keeps the text as given.
  r.text = QStringLiteral("Line one\rLine two\r\nLine three");
  r.icon = plat::MessageIcon::Question;
  r.buttons = {{QStringLiteral("Yes"), QStringLiteral("Ja"), 6},
               {QStringLiteral("No"), QStringLiteral("Nein"), 7},
               {QStringLiteral("Cancel"), QStringLiteral("Abbrechen"), 2},
               {QStringLiteral("Help"), QStringLiteral("Hilfe"), 0}};
  // 2 is also Cancel's result; Escape, the close box, Terminate and an empty script all give this
  // value in the tests below.
  r.escapeResult = 2;
  // Counted from zero in buttons, so index 1 is No, which the first test expects to be the default
  // button.
  r.defaultIndex = 1;
  return r;
}

// Runs f on the message box once it is up (from the event loop it runs in).
void WhenBoxShown(std::function<void(plat::MessageDialog&)> f) {
  // A zero-delay single shot fires only once an event loop turns, which here is the modal loop
  // inside ShowMessageBox, so the active modal widget is the box by then.
  QTimer::singleShot(0, [f] {
    auto* box = qobject_cast<plat::MessageDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr) << "no message box is up";
    f(*box);
  });
}

void Press(plat::MessageDialog& box, const QString& name) {
  // Looks the button up by its object name, the first field of each request button, not by its
  // caption.
  QPushButton* b = box.Button(name);
  ASSERT_NE(b, nullptr) << name.toStdString();
  b->click();
}

TEST(MessageBox, ShowsButtonsInOrderWithNamesAndCaptions) {
  QStringList names, captions;
  QString title, shown, exact, defaultName;
  WhenBoxShown([&](plat::MessageDialog& box) {
    // The order collected here is compared against the request's button order below.
    for (QPushButton* b : box.findChildren<QPushButton*>()) {
      names << b->objectName();
      captions << b->text();
      if (b->isDefault()) defaultName = b->objectName();
    }
    title = box.windowTitle();
    shown = box.findChild<QLabel*>(QStringLiteral("Message"))->text();
    exact = box.ExactText();
    Press(box, QStringLiteral("No"));
  });
  // ShowMessageBox returns only after the callback has pressed No, so every captured value is set
  // before the checks below read it.
  EXPECT_EQ(plat::ShowMessageBox(YesNoCancelHelp()), 7);
  EXPECT_EQ(names, QStringList({"Yes", "No", "Cancel", "Help"}));
  EXPECT_EQ(captions, QStringList({"Ja", "Nein", "Abbrechen", "Hilfe"}));
  EXPECT_EQ(defaultName, QStringLiteral("No"));
  EXPECT_EQ(title, QStringLiteral("Confirmation"));
  EXPECT_EQ(shown, QStringLiteral("Line one\nLine two\nLine three"));  // CR-only break shown as a break
  EXPECT_EQ(exact, YesNoCancelHelp().text);
}

TEST(MessageBox, EachButtonReturnsItsResult) {
  const struct {
    const char* button;
    int result;
  } cases[] = {{"Yes", 6}, {"No", 7}, {"Cancel", 2}};
  for (const auto& c : cases) {
    // The lambda runs inside this iteration's ShowMessageBox, so the reference to c still names
    // the current case.
    WhenBoxShown([&](plat::MessageDialog& box) { Press(box, QLatin1String(c.button)); });
    EXPECT_EQ(plat::ShowMessageBox(YesNoCancelHelp()), c.result) << c.button;
  }
}

TEST(MessageBox, HelpDoesNotCloseAndEscapeAndCloseBoxGiveEscapeResult) {
  MessageBoxRequest r = YesNoCancelHelp();
  // 7 is No's result, not Cancel's 2, so a return of 7 from Escape shows it is escapeResult being
  // used, not the Cancel button.
  r.escapeResult = 7;
  bool stillUp = false;
  WhenBoxShown([&](plat::MessageDialog& box) {
    Press(box, QStringLiteral("Help"));
    // Read in the same callback right after the click, so a box that had closed on Help would
    // already report itself hidden.
    stillUp = box.isVisible();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key synchronously to the box, as if it were typed while the box is
    // up.
    QApplication::sendEvent(&box, &escape);
  });
  EXPECT_EQ(plat::ShowMessageBox(r), 7);
  EXPECT_TRUE(stillUp);

  // close() acts like the title-bar close box, which must give the escape result as well.
  WhenBoxShown([](plat::MessageDialog& box) { box.close(); });
  EXPECT_EQ(plat::ShowMessageBox(r), 7);
}

// The 1 ms timer keeps firing while the box's modal loop runs and presses Yes on the fifth tick,
// so a result of 6 with at least five ticks shows that other timers are serviced meanwhile.
TEST(MessageBox, TimersRunWhileItIsUp) {
  int ticks = 0;
  QTimer timer;
  timer.setInterval(1);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (++ticks == 5) Press(*qobject_cast<plat::MessageDialog*>(QApplication::activeModalWidget()), "Yes");
  });
  timer.start();
  EXPECT_EQ(plat::ShowMessageBox(YesNoCancelHelp()), 6);
  EXPECT_GE(ticks, 5);
}

TEST(MessageBox, TerminateEndsItWithTheEscapeResult) {
  QTimer::singleShot(0, [] { plat::Terminate(); });
  const int result = plat::ShowMessageBox(YesNoCancelHelp());
  // Captured before ResetTerminated, which clears the request so later tests start with no
  // termination pending.
  const bool left = QApplication::activeModalWidget() == nullptr;
  plat::ResetTerminated();
  EXPECT_EQ(result, 2);
  EXPECT_TRUE(left);
}

// A box opens centred over the window it belongs to (the one the user is on),
// as that window's dialog, and wholly on screen wherever that window stands.
TEST(MessageBox, OpensCentredOverItsOwnerAndOnScreen) {
  // Only the first position leaves room for a centred box; the corner case would spill off the
  // bottom-right and the third starts the owner partly off screen, yet every case expects the box
  // wholly inside the available geometry.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  TForm owner(QStringLiteral("Owner"));
  owner.resize(420, 300);
  const struct {
    const char* where;
    QPoint at;
    bool centred;  // the owner leaves room for a centred box
  } cases[] = {{"off centre", screen.topLeft() + QPoint(40, 30), true},
               {"bottom-right corner", screen.bottomRight() - QPoint(60, 40), false},
               {"above the top-left corner", screen.topLeft() - QPoint(300, 250), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    owner.move(c.at);
    owner.Show();
    QRect box;
    const QWindow* transientParent = nullptr;
    WhenBoxShown([&](plat::MessageDialog& shown) {
      box = shown.frameGeometry();
      // The owner's window handle as transient parent shows the box was opened as that window's
      // dialog.
      transientParent = shown.windowHandle()->transientParent();
      shown.reject();
    });
    plat::ShowMessageBox(YesNoCancelHelp());
    EXPECT_TRUE(screen.contains(box)) << box.x() << "," << box.y();
    EXPECT_EQ(transientParent, owner.windowHandle());
    if (c.centred) {
      // Allows one pixel between the two centres, which halving an odd width or height can
      // produce.
      EXPECT_LE((box.center() - owner.frameGeometry().center()).manhattanLength(), 1);
    }
    // Hidden between cases so the next case shows it again at its new position.
    owner.Hide();
  }
}

// A text wider than the screen allows wraps at word boundaries, so the box
// stays on the screen with every word shown; a short text keeps its lines.
TEST(MessageBox, ALongTextWrapsAndTheBoxStaysOnTheScreen) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char* name;
    QString text;
    bool wraps;
  } cases[] = {{"long", QStringLiteral("Cannot open /dev/ttyUSB0: ").repeated(40).trimmed(), true},
               {"short", QStringLiteral("Line one\rLine two"), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageBoxRequest r = YesNoCancelHelp();
    r.text = c.text;
    QRect box;
    bool wraps = false;
    QString shown;
    int lines = 0;
    WhenBoxShown([&](plat::MessageDialog& up) {
      box = up.frameGeometry();
      const auto* message = up.findChild<QLabel*>(QStringLiteral("Message"));
      wraps = message->wordWrap();
      shown = message->text();
      // Integer division of the label height by the line spacing counts the lines it shows, so a
      // wrapped long text and the two-line short text both reach at least 2.
      lines = message->height() / message->fontMetrics().lineSpacing();
      up.reject();
    });
    plat::ShowMessageBox(r);
    EXPECT_TRUE(screen.contains(box)) << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    EXPECT_EQ(wraps, c.wraps);
    // The label must show the text converted by DisplayText, e.g. the CR break turned into a line
    // break as in the first test.
    EXPECT_EQ(shown, plat::DisplayText(c.text));
    EXPECT_GE(lines, 2);
  }
}

// Answers are used one per box in queue order: Yes by name gives 6, the raw result gives 7, and
// the empty queue falls back to the escape result. Every box is recorded, including the one
// nothing answered.
TEST(ScriptedDialogsTest, AnswersInOrderAndRecordsEachBox) {
  plat::ScriptedDialogs script;
  script.AnswerButton(QStringLiteral("Yes"));
  script.AnswerResult(7);
  EXPECT_EQ(plat::ShowMessageBox(YesNoCancelHelp()), 6);
  EXPECT_EQ(plat::ShowMessageBox(YesNoCancelHelp()), 7);
  EXPECT_EQ(plat::ShowMessageBox(YesNoCancelHelp()), 2);  // nothing queued: the escape result
  ASSERT_EQ(script.Records().size(), 3u);
  const plat::DialogRecord& first = script.Records()[0];
  EXPECT_EQ(first.kind, plat::DialogRecord::Kind::Message);
  EXPECT_EQ(first.caption, QStringLiteral("Confirmation"));
  EXPECT_EQ(first.text, YesNoCancelHelp().text);
  EXPECT_EQ(first.buttons, QStringList({"Ja", "Nein", "Abbrechen", "Hilfe"}));
  EXPECT_EQ(first.buttonNames, QStringList({"Yes", "No", "Cancel", "Help"}));
  EXPECT_EQ(first.result, 6);
  EXPECT_EQ(script.Records()[2].result, 2);
  script.ClearRecords();
  EXPECT_TRUE(script.Records().empty());
}

TEST(ScriptedDialogsTest, WrongAnswersFailLoudly) {
  // Each answer cannot apply to this box: a file answer for a message box, a name not on it, Help
  // which does not close, a result no button gives, and a form answer; each must throw instead of
  // falling back to the escape result.
  const std::function<void(plat::ScriptedDialogs&)> wrong[] = {
      [](plat::ScriptedDialogs& s) { s.AnswerFile(QStringLiteral("/tmp/x")); },
      [](plat::ScriptedDialogs& s) { s.AnswerButton(QStringLiteral("Abort")); },  // not on the box
      [](plat::ScriptedDialogs& s) { s.AnswerButton(QStringLiteral("Help")); },   // does not close
      [](plat::ScriptedDialogs& s) { s.AnswerResult(8); },                        // no button gives it
      [](plat::ScriptedDialogs& s) { s.AnswerForm([](TForm&) { return 1; }); },
  };
  for (const auto& queue : wrong) {
    plat::ScriptedDialogs script;
    queue(script);
    EXPECT_THROW(plat::ShowMessageBox(YesNoCancelHelp()), std::logic_error);
  }
  plat::ScriptedDialogs script;
  script.AnswerResult(1);
  // The reverse mismatch: a message result queued for a file dialog.
  EXPECT_THROW(plat::ShowFileDialog({}), std::logic_error);
}

// Creating inner takes over from outer, so the first box gets inner's empty queue and the escape
// result while outer's 6 waits; after inner is destroyed outer answers again, and each script
// records only its own box.
TEST(ScriptedDialogsTest, NestedScriptRestoresThePreviousOne) {
  plat::ScriptedDialogs outer;
  outer.AnswerResult(6);
  {
    plat::ScriptedDialogs inner;
    EXPECT_EQ(plat::ShowMessageBox(YesNoCancelHelp()), 2);
    EXPECT_EQ(inner.Records().size(), 1u);
  }
  EXPECT_EQ(plat::ShowMessageBox(YesNoCancelHelp()), 6);
  EXPECT_EQ(outer.Records().size(), 1u);
}

TEST(ScriptedDialogsTest, FileDialogs) {
  plat::ScriptedDialogs script;
  script.AnswerFile(QStringLiteral("/tmp/a.qdv"));
  // Queues a cancel, which the second save dialog returns as nullopt.
  script.CancelFile();
  plat::FileDialogRequest save;
  save.save = true;
  save.title = QStringLiteral("Save messages");
  EXPECT_EQ(plat::ShowFileDialog(save), std::optional<QString>(QStringLiteral("/tmp/a.qdv")));
  EXPECT_EQ(plat::ShowFileDialog(save), std::nullopt);
  // A default request is an open dialog, recorded with the OpenFile kind.
  EXPECT_EQ(plat::ShowFileDialog({}), std::nullopt);  // nothing queued: cancelled
  ASSERT_EQ(script.Records().size(), 3u);
  EXPECT_EQ(script.Records()[0].kind, plat::DialogRecord::Kind::SaveFile);
  EXPECT_EQ(script.Records()[0].caption, QStringLiteral("Save messages"));
  EXPECT_EQ(script.Records()[0].file, std::optional<QString>(QStringLiteral("/tmp/a.qdv")));
  EXPECT_EQ(script.Records()[2].kind, plat::DialogRecord::Kind::OpenFile);
}

// Filters are description|pattern pairs joined by '|'; ';' between patterns becomes a space, *.*
// becomes *, a description already ending in its pattern list is kept as is, an empty description
// takes the pattern, and an empty filter gives no entries.
TEST(FileDialog, FilterConversion) {
  const struct {
    const char* filter;
    QStringList expected;
  } cases[] = {
      {"", {}},
      {"Message files|*.qdv", {"Message files (*.qdv)"}},
      {"Text files (*.txt)|*.txt|All (*.*)|*.*", {"Text files (*.txt)", "All (*)"}},
      {"Pictures|*.bmp;*.ico", {"Pictures (*.bmp *.ico)"}},
      {"|*.dat", {"*.dat (*.dat)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(plat::QtNameFilters(QLatin1String(c.filter)), c.expected) << c.filter;
}

// Drives the real QFileDialog through its fileNameEdit child: typing "backup" in the temporary
// directory with default extension dat must give backup.dat there.
TEST(FileDialog, SaveAppendsTheDefaultExtensionAndCancelGivesNothing) {
  QTemporaryDir dir;
  plat::FileDialogRequest r;
  r.save = true;
  r.filter = QStringLiteral("Backup files|*.dat");
  r.initialDir = dir.path();
  r.defaultExt = QStringLiteral("dat");
  QTimer::singleShot(0, [] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("backup"));
    // Calls the dialog's accept slot by name, as if the user had confirmed the typed name.
    QMetaObject::invokeMethod(d, "accept");
  });
  EXPECT_EQ(plat::ShowFileDialog(r), std::optional<QString>(QDir(dir.path()).filePath(QStringLiteral("backup.dat"))));

  // The same request again, now rejected, must give no file.
  QTimer::singleShot(0, [] { qobject_cast<QFileDialog*>(QApplication::activeModalWidget())->reject(); });
  EXPECT_EQ(plat::ShowFileDialog(r), std::nullopt);
}

}  // namespace
