// The program on an X server of its own that goes away under it, with its
// main window or a modal one open (a message box, a file dialog, a modal
// form): the program ends with a clean exit status, without a crash or a
// sanitizer report, and writes no file on the way out.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>
#include <ostream>
#include <string>

#include "tests/desktop/Desktop.h"
#include "tests/desktop/ProgramFolder.h"
#include "tests/support/TimeFactor.h"

namespace {

struct TDisplayLossCase {
  const char* name;
  // The program with this window open: empty runs the program itself (this
  // tree's, or with `shipped` the optimised one the desktop tests start),
  // otherwise the program that opens that modal window once it has connected
  // (driver/ModalProgram.cpp).
  const char* modal;
  bool shipped;
  // The port of its settings file; empty: the emulator's.
  const char* port;
  // The title of the window that is up when the X server goes (a regular
  // expression, as xdotool takes it).
  const char* title;
};

const TDisplayLossCase DisplayLossCases[] = {
    {"TheMainWindowAndNoBox", "", false, "", "^ZOLT Administration Program$"},
    {"TheStartUpBox", "", false, "/nonexistent/zolt-port", "^Error$"},
    {"TheStartUpBoxOfTheShippedProgram", "", true, "/nonexistent/zolt-port", "^Error$"},
    {"AFileDialog", "file", false, "", "^Save As$"},
    {"PreferencesForm", "preferences", false, "", "^Preferences$"},
    {"TheTransferFormAndItsFileDialog", "transfer", false, "", "^Open$"},
};

void PrintTo(const TDisplayLossCase& c, std::ostream* out) { *out << c.name; }

class DisplayLoss : public ::testing::TestWithParam<TDisplayLossCase> {};

int Deadline(int ms) { return static_cast<int>(ms * testsupport::SuiteTimeFactor()); }

// The first line the process writes, or empty when it ends or the time is up.
QByteArray FirstLine(QProcess& process, int timeoutMs) {
  if (!process.waitForStarted(timeoutMs)) return QByteArray();
  while (!process.canReadLine()) {
    if (process.state() != QProcess::Running || !process.waitForReadyRead(timeoutMs)) return QByteArray();
  }
  return process.readLine().trimmed();
}

// Every file below the folder with its size, time of change and contents.
std::map<QString, QByteArray> FolderState(const QString& folder) {
  std::map<QString, QByteArray> state;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    QFile file(path);
    QByteArray contents;
    if (file.open(QIODevice::ReadOnly)) contents = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
    state[QDir(folder).relativeFilePath(path)] =
        QByteArray::number(info.size()) + ' ' +
        QByteArray::number(info.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch()) + ' ' + contents;
  }
  return state;
}

std::string Changes(const std::map<QString, QByteArray>& before, const std::map<QString, QByteArray>& after) {
  std::string out;
  for (const auto& [path, state] : after) {
    const auto old = before.find(path);
    if (old == before.end()) out += "new: " + path.toStdString() + "\n";
    else if (old->second != state) out += "changed: " + path.toStdString() + "\n";
  }
  for (const auto& [path, state] : before)
    if (!after.count(path)) out += "removed: " + path.toStdString() + "\n";
  return out;
}

TEST_P(DisplayLoss, TheProgramEndsCleanlyAndWritesNothingWhenItsXServerGoes) {
  const TDisplayLossCase& c = GetParam();
  ASSERT_TRUE(testsupport::DesktopSkipReason().isEmpty()) << testsupport::DesktopSkipReason().toStdString();
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  ASSERT_FALSE(xdotool.isEmpty()) << "xdotool is not installed";
  const QString programFolder = c.shipped ? QStringLiteral(ZOLT_SHIPPED_PROGRAM_DIR) : QStringLiteral(ZOLT_PROGRAM_DIR);
  const QString built = *c.modal ? QStringLiteral(ZOLT_MODAL_PROGRAM) : programFolder + QStringLiteral("/zolt-admin");
  ASSERT_TRUE(QFileInfo(built).isExecutable()) << "the program is not built: " << built.toStdString();

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(testsupport::CopyProgramFolder(programFolder, folder.path()));
  // The program finds its settings and data beside its executable.
  const QString program = folder.filePath(QFileInfo(built).fileName());
  if (*c.modal) {
    ASSERT_TRUE(QFile::copy(built, program));
  }
  QProcess emulator;
  QByteArray port = c.port;
  if (port.isEmpty()) {
    emulator.start(QStringLiteral(ZOLT_EMULATOR_EXE), {});
    port = FirstLine(emulator, Deadline(15000));
    ASSERT_FALSE(port.isEmpty()) << "the emulator did not start";
  }
  QFile settings(folder.filePath(QStringLiteral("ZOLT_Adm.ini")));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
  settings.write("[USER]\r\nPort=" + port + "\r\nMode=DIRECT\r\nLanguage=\r\n");
  settings.close();

  QProcess server;
  server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  const QByteArray display = FirstLine(server, Deadline(15000));
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  QProcess run;
  run.setProcessEnvironment(env);
  run.setWorkingDirectory(folder.path());
  run.setProcessChannelMode(QProcess::SeparateChannels);
  const QStringList args = *c.modal ? QStringList{QString::fromLatin1(c.modal)} : QStringList{};
  run.start(program, args);
  ASSERT_TRUE(run.waitForStarted(Deadline(15000)));

  // Until the window is up on that server.
  QProcess search;
  search.setProcessEnvironment(env);
  QStringList query{QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--all"), QStringLiteral("--pid"), QString::number(run.processId())};
  search.start(xdotool, query << QStringLiteral("--name") << QString::fromLatin1(c.title));
  const bool shown = search.waitForFinished(Deadline(60000)) && search.exitCode() == 0;
  if (!shown) search.kill();
  EXPECT_TRUE(shown) << "the window did not come up: " << c.title << "\n" << run.readAllStandardError().toStdString();
  const auto before = FolderState(folder.path());

  server.kill();
  server.waitForFinished(Deadline(15000));
  ASSERT_TRUE(run.waitForFinished(Deadline(60000))) << "the program did not end without its display";
  const QByteArray errors = run.readAllStandardError();
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << "the program crashed:\n" << errors.toStdString();
  EXPECT_LT(run.exitCode(), 128) << errors.toStdString();
  EXPECT_FALSE(errors.contains("Sanitizer") || errors.contains("runtime error:")) << errors.toStdString();
  EXPECT_EQ(Changes(before, FolderState(folder.path())), "") << "files written on the way out";
  if (emulator.state() != QProcess::NotRunning) {
    emulator.terminate();
    emulator.waitForFinished(Deadline(15000));
  }
}

INSTANTIATE_TEST_SUITE_P(, DisplayLoss, ::testing::ValuesIn(DisplayLossCases),
                         [](const ::testing::TestParamInfo<TDisplayLossCase>& info) { return info.param.name; });

}  // namespace
