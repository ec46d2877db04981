// Where the program's windows open on a real desktop (an X server with a
// window manager that frames them), connected to the controller emulator:
// the windows that open in the middle of the screen are centred on it, every other
// window and each message box opens centred over the window it belongs to,
// none at a screen corner and none partly off screen. Positions are those of
// the window manager's frames. Each window also asks the window manager for
// the title-bar buttons of its design.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMargins>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>
#ifdef ZOLT_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include "emulator/DeviceKinds.h"
#include "frame/About.h"
#include "frame/DialogsUnit.h"
#include "frame/LocalNO_Search.h"
#include "frame/ProgramBlock.h"
#include "frame/STDMesg.h"
#include "frame/Unit6.h"
#include "frame/Upstart.h"
#include "frame/language.h"
#include "mainwin/GUI.h"
#include "mainwin/Ph_Book.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/MessageDialog.h"
#include "service/Debug.h"
#include "service/GUI2.h"
#include "tests/desktop/Desktop.h"
#include "tests/mainwin/MainWindowFixture.h"
#include "tests/support/TextFit.h"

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

// The title-bar buttons a shown window asked its window manager for, as the
// X server holds them (its Motif hints).
struct TAskedButtons {
  bool read = false;  // the window has the hints
  bool close = false, minimize = false, maximize = false;
};

TAskedButtons AskedButtons(const QWidget& window) {
  TAskedButtons asked;
#ifdef ZOLT_HAVE_XCB
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return asked;
  xcb_connection_t* c = x11->connection();
  const QByteArray name("_MOTIF_WM_HINTS");
  const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, true, quint16(name.size()), name.constData()), nullptr), &std::free);
  if (!atom || atom->atom == XCB_ATOM_NONE) return asked;
  const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
      xcb_get_property_reply(c, xcb_get_property(c, false, xcb_window_t(window.winId()), atom->atom, XCB_ATOM_ANY, 0, 5),
                             nullptr),
      &std::free);
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 12) return asked;
  const auto* hints = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
  // flags: 1 functions given, 2 decorations given; bit 1 of either: all.
  const quint32 functions = (hints[0] & 1) ? hints[1] : 1, decorations = (hints[0] & 2) ? hints[2] : 1;
  const auto function = [&](quint32 bit) { return (functions & 1) ? !(functions & bit) : bool(functions & bit); };
  const auto decoration = [&](quint32 bit) { return (decorations & 1) ? !(decorations & bit) : bool(decorations & bit); };
  // A button is asked for when its function is allowed and it is among the decorations.
  asked = {true, function(0x20), function(0x08) && decoration(0x20), function(0x10) && decoration(0x40)};
#else
  (void)window;
#endif
  return asked;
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
// window, and the Preferences form when that is open over it; with no window
// up (a settings error while the program starts), centred on the screen.
TEST_F(DesktopWindowsTest, AMessageBoxOpensCentredOverTheWindowItBelongsTo) {
  ASSERT_EQ(plat::OwnerWindow(), nullptr) << "a window is up already";
  for (TForm* owner : {static_cast<TForm*>(nullptr), static_cast<TForm*>(Form1), static_cast<TForm*>(Form2)}) {
    SCOPED_TRACE(owner ? owner->Name().toStdString() : "no window");
    if (owner == Form1) {
      ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
    }
    if (owner) {
      owner->Show();
      ASSERT_TRUE(Framed(*owner));
      ASSERT_TRUE(Eventually([owner] { return QApplication::activeWindow() == owner; }))
          << "the window manager did not activate it";
    }
    bool framed = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<plat::MessageDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr) << "no message box is up";
      framed = Framed(*box);
      if (framed) ExpectCentredOver(*box, owner ? plat::FrameRect(*owner) : FScreen);
      EXPECT_GE(box->width(), plat::TitleBarWidth(box->windowTitle())) << "too narrow for its title";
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

// Each window asks the window manager for the title-bar buttons of its
// design, and a window whose design names none for every button. (Some
// window managers, openbox among them, draw their own set whatever a window
// asks; others follow the request.)
TEST_F(DesktopWindowsTest, EachWindowAsksTheWindowManagerForTheButtonsOfItsDesign) {
#ifndef ZOLT_HAVE_XCB
  GTEST_SKIP() << "built without the xcb headers: the window manager's hints cannot be read";
#else
  ASSERT_NO_FATAL_FAILURE(ShowMainWindow());
  const struct {
    TForm* form;
    bool close, minimize, maximize;
  } windows[] = {
      {Form1, true, true, false},      {Form3, true, false, false},     {Form6, true, false, false},
      {Form2, true, false, false},     {STD_Mesg, false, false, false}, {Form17, true, true, true},
  };
  for (const auto& w : windows) {
    SCOPED_TRACE(w.form->Name().toStdString());
    w.form->Show();
    if (w.form == Form3) Form3->Timer1->SetEnabled(false);  // the start step stays off
    ASSERT_TRUE(Framed(*w.form)) << "not framed";
    const TAskedButtons asked = AskedButtons(*w.form);
    ASSERT_TRUE(asked.read) << "no Motif hints on the window";
    EXPECT_EQ(asked.close, w.close);
    EXPECT_EQ(asked.minimize, w.minimize);
    EXPECT_EQ(asked.maximize, w.maximize);
    if (w.form != Form1) w.form->Hide();
  }
#endif
}

// Every window the program builds, connected as a user meets it, opens wholly
// on the screen and away from its corners, each page of the paged windows
// shown. With ZOLT_SCREENSHOT_DIR set, each is also saved there as a picture
// of its frame, to be looked at for clipped texts.
TEST_F(DesktopWindowsTest, EveryWindowOpensWhollyOnTheScreen) {
  const QString shots = qEnvironmentVariable("ZOLT_SCREENSHOT_DIR");
  if (!shots.isEmpty()) QDir().mkpath(shots);
  int taken = 0;
  const auto look = [&](QWidget& window, const QString& name) {
    ASSERT_TRUE(Framed(window)) << "not framed";
    QCoreApplication::sendPostedEvents();
    window.repaint();
    const QRect frame = plat::FrameRect(window);
    EXPECT_TRUE(FScreen.contains(frame)) << "partly off screen at " << frame.x() << "," << frame.y();
    for (const QPoint corner : {FScreen.topLeft(), FScreen.topRight(), FScreen.bottomLeft(), FScreen.bottomRight()})
      EXPECT_FALSE(frame.contains(corner)) << "at a screen corner";
    // Its texts fit their controls, and its title fits the window manager's title bar.
    const QStringList clipped = testsupport::ClippedTexts(&window);
    EXPECT_TRUE(clipped.isEmpty()) << clipped.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(window.width(), plat::TitleBarWidth(window.windowTitle())) << window.windowTitle().toStdString();
    if (shots.isEmpty()) return;
    // The window manager paints its frame on its own time: wait a moment of real time.
    QDeadlineTimer settle(300);
    while (!settle.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QPixmap shot = window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    EXPECT_TRUE(shot.save(QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(++taken, 2, 10, QLatin1Char('0')).arg(name))));
  };
  const auto lookAtPages = [&](TForm& form, TPageControl& pages) {
    for (int i = 0; i < pages.PageCount(); ++i) {
      TTabSheet* page = pages.Pages(i);
      if (!page->TabVisible()) continue;
      SCOPED_TRACE(page->objectName().toStdString());
      pages.SetActivePage(page);
      look(form, form.Name() + QLatin1Char('-') + page->objectName());
    }
  };

  // The welcome window as the program starts.
  Form3->setAttribute(Qt::WA_Moved, false);
  Form3->Show();
  Form3->Timer1->SetEnabled(false);  // the start step stays off
  look(*Form3, QStringLiteral("Form3"));
  // The main window as the start step shows it, on its Welcome page.
  Form3->Hide();
  Form1->Show();
  look(*Form1, QStringLiteral("Form1-TabSheet1"));

  zemu::FillUsers(Model, 0);
  Model.phoneBook[1] = {"Service Desk", "ZOLT Systems", "0049301234567"};
  Model.phoneBook[2] = {"Reception", "Head Office", "100"};
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  {
    SCOPED_TRACE("Form1");
    lookAtPages(*Form1, *Form1->PageControl1);
    Form1->PageControl1->SetActivePage(Form1->Registration);
  }
  for (TForm* form : ProgramForms()) {
    if (form == Form1 || form == Form3 || form == DialogsForm) continue;  // the dialog texts' holder is never shown
    SCOPED_TRACE(form->Name().toStdString());
    if (form == Form11) {
      Form1->Phone1Click();  // reads the controller's phone book
      EXPECT_TRUE(Eventually([] { return Form11->Phone_Book_Grid->Cells(0, 2) == QLatin1String("Reception"); }));
    } else
      form->Show();
    if (form == Form2)
      lookAtPages(*Form2, *Form2->PageControl1);
    else if (form == Form12)
      lookAtPages(*Form12, *Form12->PageControl1);
    else
      look(*form, form->Name());
    form->Hide();
  }
}

}  // namespace
