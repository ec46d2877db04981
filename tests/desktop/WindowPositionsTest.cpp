// Where the program's windows open on a real desktop (an X server with a
// window manager that frames them), connected to the controller emulator:
// the windows their Parts centre on the screen are centred on it, every other
// window and each message box opens centred over the window it belongs to,
// none at a screen corner and none partly off screen. Positions are those of
// the window manager's frames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <functional>

#include "frame/About.h"
#include "frame/LocalNO_Search.h"
#include "frame/STDMesg.h"
#include "frame/Unit6.h"
#include "frame/Upstart.h"
#include "frame/language.h"
#include "mainwin/GUI.h"
#include "mainwin/Ph_Book.h"
#include "platform/Forms.h"
#include "platform/MessageDialog.h"
#include "service/Debug.h"
#include "service/GUI2.h"
#include "tests/desktop/Desktop.h"
#include "tests/mainwin/MainWindowFixture.h"

namespace {

// The frame of a shown window as the window manager placed it.
QMargins FrameOf(const QWidget& window) {
  return window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
}

// Runs the events until done() holds or 5 s of real time pass (whatever the
// scene's time scale); never a fixed pause.
bool Eventually(const std::function<bool()>& done) {
  const QDeadlineTimer deadline(5000);
  while (!done() && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, int(std::max<qint64>(1, deadline.remainingTime())));
  return done();
}

// The window manager has framed the shown window and it is on the screen.
bool Framed(const QWidget& window) {
  return Eventually([&] {
    return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed() &&
           !FrameOf(window).isNull();
  });
}

class DesktopWindowsTest : public mainwintest::MainWindowFixture {
 protected:
  void SetUp() override {
    if (!testsupport::DesktopSkipReason().isEmpty())
      GTEST_SKIP() << "no desktop: " << testsupport::DesktopSkipReason().toStdString();
    MainWindowFixture::SetUp();
    CheckTimer->SetEnabled(true);
    FScreen = QGuiApplication::primaryScreen()->availableGeometry();
  }
  void TearDown() override {
    if (!testsupport::DesktopSkipReason().isEmpty()) return;
    for (TForm* form : {static_cast<TForm*>(Form11), static_cast<TForm*>(Form2)}) form->Hide();
    MainWindowFixture::TearDown();
  }

  // The frame's centre lies on the centre of `over` to within a couple of
  // pixels (odd sizes round), also for a window shown while no other window
  // is up, which is placed before the window manager has framed it.
  void ExpectCentredOver(const QWidget& window, const QRect& over) const {
    const auto offset = [&] { return plat::FrameRect(window).center() - over.center(); };
    Eventually([&] { return std::abs(offset().x()) <= 2 && std::abs(offset().y()) <= 2; });
    const QRect frame = plat::FrameRect(window);
    const QPoint off = offset();
    EXPECT_LE(std::abs(off.x()), 2) << "frame at " << frame.x() << "," << frame.y();
    EXPECT_LE(std::abs(off.y()), 2) << "frame at " << frame.x() << "," << frame.y();
    EXPECT_TRUE(FScreen.contains(frame)) << "partly off screen at " << frame.x() << "," << frame.y();
    for (const QPoint corner : {FScreen.topLeft(), FScreen.topRight(), FScreen.bottomLeft(), FScreen.bottomRight()})
      EXPECT_FALSE(frame.contains(corner)) << "at a screen corner";
  }

  // Shows the main window as the start step does and checks that it is centred.
  void ShowMainWindow() {
    Form1->Show();
    ASSERT_TRUE(Framed(*Form1)) << "the main window was not framed";
    ExpectCentredOver(*Form1, FScreen);
  }

  QRect FScreen;
};

// The program's first window, the welcome window, opens while no window of
// the program is up, so nothing tells the size of the frame the window
// manager will put around it: once that frame is there, the window is
// centred on the screen.
TEST_F(DesktopWindowsTest, TheWelcomeWindowIsCentredOnTheScreen) {
  ASSERT_EQ(plat::OwnerWindow(), nullptr) << "a window is up already";
  Form3->setAttribute(Qt::WA_Moved, false);  // as at the program's start
  Form3->Show();
  Form3->Timer1->SetEnabled(false);  // the start step stays off
  ASSERT_TRUE(Framed(*Form3)) << "the welcome window was not framed";
  ExpectCentredOver(*Form3, FScreen);
  Form3->Hide();
}

TEST_F(DesktopWindowsTest, EachWindowOpensWhereItBelongs) {
  ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
  const QRect main = plat::FrameRect(*Form1);
  const struct {
    TForm* form;
    std::function<void()> open;  // as the program opens it (without its modal run)
    bool screenCentred;
  } windows[] = {
      {Form2, [] { Form2->Show(); }, true},
      {Form12, [] { Form12->Show(); }, false},
      {Form17, [] { Form17->Show(); }, false},
      {Form11, [] { Form1->Phone1Click(); }, false},
      {Form14, [] { Form14->Show(); }, false},
      {STD_Mesg, [] { STD_Mesg->Show(); }, false},
      {Form18, [] { Form18->Show(); }, false},
      {Form6, [] { Form6->Show(); }, false},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.form->Name().toStdString());
    w.open();
    ASSERT_TRUE(Framed(*w.form)) << "not framed";
    ExpectCentredOver(*w.form, w.screenCentred ? FScreen : main);
    w.form->Hide();
  }
}

// A message box opens centred over the window the user is on: the main
// window, and the Preferences form when that is open over it.
TEST_F(DesktopWindowsTest, AMessageBoxOpensCentredOverTheWindowItBelongsTo) {
  ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
  for (TForm* owner : {static_cast<TForm*>(Form1), static_cast<TForm*>(Form2)}) {
    SCOPED_TRACE(owner->Name().toStdString());
    owner->Show();
    ASSERT_TRUE(Framed(*owner));
    ASSERT_TRUE(Eventually([owner] { return QApplication::activeWindow() == owner; }))
        << "the window manager did not activate it";
    bool framed = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<plat::MessageDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr) << "no message box is up";
      framed = Framed(*box);
      if (framed) ExpectCentredOver(*box, plat::FrameRect(*owner));
      box->reject();
    });
    // The box as the message function builds it (the scene's script would
    // answer that function without a window).
    plat::MessageDialog box({QStringLiteral("Warning"), QStringLiteral("This will restart the ZOLT ! Sure you want to proceed ?"),
                             plat::MessageIcon::Warning,
                             {{QStringLiteral("Yes"), QStringLiteral("Yes"), mrYes}, {QStringLiteral("No"), QStringLiteral("No"), mrNo}},
                             mrNo, 0},
                            plat::OwnerWindow());
    plat::RunModalDialog(box, mrNo);
    EXPECT_TRUE(framed) << "the box was not framed";
  }
}

}  // namespace
