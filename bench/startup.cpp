// The start as the program block runs it, on a direct link to the controller
// emulator (answering after the answer delay, ms, default 0): the times from
// the process start to the first picture of the welcome window, to the first
// picture of the main window and to the end of its connect, and the main
// window's time after the welcome window (the welcome window stays at least
// 3 s after its 0.5 s start timer). Targets: the welcome window within
// 0.15 s of the process start, the main window within 3.5 s after it. The
// process start is the kernel's (in its clock ticks). On the headless
// platform unless another one is asked for. "bare" in place of the delay
// shows a bare Qt window instead, the floor of the first figure. Run by hand:
//   bench_startup [answer delay | bare]
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "bench/BenchSupport.h"
#include "emulator/DeviceKinds.h"
#include "emulator/DeviceModel.h"
#include "frame/ProgramBlock.h"
#include "frame/Upstart.h"
#include "mainwin/GUI.h"
#include "platform/Application.h"
#include "platform/Paths.h"
#include "platform/Pump.h"

namespace {

// Seconds from the process start (the kernel's start time) to now.
double SinceProcessStart() {
  QFile stat(QStringLiteral("/proc/self/stat"));
  if (!stat.open(QIODevice::ReadOnly)) return -1;
  const QByteArray text = stat.readAll();
  // The fields after the command name, which ends at the last ')': field 22 is the start time.
  const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
  if (fields.size() < 20) return -1;
  const double startS = fields[19].toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 - startS;
}

// Notes the time of each window's first paint.
class FirstPaints : public QObject {
 public:
  double welcome = -1, main = -1, bare = -1, mainShown = -1;
  QObject* bareWindow = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show && Form1 && watched == Form1 && mainShown < 0) mainShown = SinceProcessStart();
    if (e->type() == QEvent::Paint) {
      if (watched == bareWindow && bare < 0) bare = SinceProcessStart();
      // A window's picture on the screen (not one drawn while it is hidden).
      if (watched == Form3 && Form3->isVisible() && welcome < 0) welcome = SinceProcessStart();
      if (Form1 && watched == Form1 && Form1->isVisible() && main < 0) main = SinceProcessStart();
    }
    return false;
  }
};

bool CopyFolder(const QString& from, const QString& to) {
  QDir().mkpath(to);
  const QDir source(from);
  for (const QFileInfo& info : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString target = to + QLatin1Char('/') + info.fileName();
    if (info.isDir() ? !CopyFolder(info.filePath(), target) : !QFile::copy(info.filePath(), target)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const double atMain = SinceProcessStart();
  bench::HeadlessApp app(argc, argv);
  const double afterQt = SinceProcessStart();
  FirstPaints paints;
  qApp->installEventFilter(&paints);  // the application's filter sees every widget's events
  if (argc > 1 && QByteArray(argv[1]) == "bare") {
    QWidget window;
    window.resize(420, 330);
    paints.bareWindow = &window;
    window.show();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&paints] {
      if (paints.bare >= 0) plat::Terminate();
    });
    watch.start(1);
    TApplication::exec();
    std::printf("bare Qt window painted %.3f s after the process start (main at %.3f s, Qt up at %.3f s)\n",
                paints.bare, atMain, afterQt);
    return 0;
  }
  const int answerDelayMs = bench::AnswerDelayArg(argc, argv, 1);

  bench::EmulatorThread controller([](zemu::Emulator& emulator, const std::function<void()>& serve) {
    zemu::DeviceModel model;
    zemu::ApplyKind(model, zemu::DeviceKind::Solo);
    model.Attach(emulator);
    serve();
  });
  controller.SetAnswerDelayMs(answerDelayMs);
  controller.start();
  const QString pty = controller.WaitForPath();

  // The shipped program folder, with the emulator's pty as the port.
  QTemporaryDir dir;
  const QString folder = dir.filePath(QStringLiteral("zolt-admin"));
  if (!CopyFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../zolt-admin"), folder)) return 1;
  QFile settings(folder + QStringLiteral("/ZOLT_Adm.ini"));
  if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  settings.write("[USER]\r\nPort=" + pty.toLocal8Bit() + "\r\nMode=DIRECT\r\nLanguage=\r\n");
  settings.close();
  plat::SetAppPath(folder);

  // As the program block does it.
  const double beforeWindows = SinceProcessStart();
  CreateWelcomeForm();
  double startStep = -1;
  Form3->Timer1->OnTimer = [&startStep, step = Form3->Timer1->OnTimer] {
    if (startStep < 0) startStep = SinceProcessStart();
    step();
  };
  Form3->Show();
  double connected = -1;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (connected < 0 && Form1 && Form1->Visible() && !Form1->ConnectLoopRunning() && paints.main >= 0 &&
        Form1->isEnabled()) {
      connected = SinceProcessStart();
      plat::Terminate();
    }
  });
  watch.start();
  QTimer::singleShot(30000, [] { plat::Terminate(); });
  TApplication::exec();
  CloseLink();
  controller.quit();
  controller.wait();

  std::printf("answer delay %d ms; main at %.3f s, Qt up at %.3f s, emulator and program folder ready at %.3f s\n",
              answerDelayMs, atMain, afterQt, beforeWindows);
  // The emulator's start and the copy of the program folder are the
  // benchmark's own; the program starts its welcome window right after Qt.
  const double own = beforeWindows - afterQt;
  std::printf("welcome window painted %.3f s after the process start, %.3f s without the benchmark's own setup "
              "(target at most 0.15 s)\n",
              paints.welcome, paints.welcome - own);
  std::printf("main window painted %.3f s after the process start, %.3f s after the welcome window (target at most 3.5 s)\n",
              paints.main, paints.main - paints.welcome);
  std::printf("start step at %.3f s, main window shown at %.3f s, connected %.3f s after the process start\n",
              startStep, paints.mainShown, connected);
  const bool ok = paints.welcome >= 0 && paints.main >= 0 && connected >= 0;
  if (!ok) std::printf("the start did not reach a connected main window\n");
  FreeForms();
  return ok && paints.welcome - own <= 0.15 && paints.main - paints.welcome <= 3.5 ? 0 : 1;
}
