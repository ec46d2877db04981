// The program as it is installed, on an X server of its own that goes away
// under it: the program ends without a crash and without a sanitizer report,
// at once or with a clean exit status.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/desktop/Desktop.h"
#include "tests/desktop/ProgramFolder.h"

namespace {

// The first line the process writes, or empty when it ends or the time is up.
QByteArray FirstLine(QProcess& process, int timeoutMs) {
  while (!process.canReadLine()) {
    if (process.state() != QProcess::Running || !process.waitForReadyRead(timeoutMs)) return QByteArray();
  }
  return process.readLine().trimmed();
}

TEST(DisplayLoss, TheProgramEndsCleanlyWhenItsXServerGoes) {
  ASSERT_TRUE(testsupport::DesktopSkipReason().isEmpty()) << testsupport::DesktopSkipReason().toStdString();
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
  const QString program = QStringLiteral(ZOLT_PROGRAM_DIR "/zolt-admin");
  ASSERT_FALSE(xdotool.isEmpty()) << "xdotool is not installed";
  ASSERT_TRUE(QFileInfo(program).isExecutable()) << "the program is not built: " << program.toStdString();

  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  ASSERT_TRUE(testsupport::CopyProgramFolder(QStringLiteral(ZOLT_PROGRAM_DIR), folder.path()));

  QProcess server;
  server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
  ASSERT_TRUE(server.waitForStarted(15000));
  const QByteArray display = FirstLine(server, 15000);
  ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  QProcess run;
  run.setProcessEnvironment(env);
  run.setWorkingDirectory(folder.path());
  run.setProcessChannelMode(QProcess::SeparateChannels);
  run.start(folder.path() + QStringLiteral("/zolt-admin"), {});
  ASSERT_TRUE(run.waitForStarted(15000));

  // Until the program shows a window on that server.
  QProcess search;
  search.setProcessEnvironment(env);
  search.start(xdotool, {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--pid"), QString::number(run.processId())});
  const bool shown = search.waitForFinished(60000) && search.exitCode() == 0;
  if (!shown) search.kill();
  EXPECT_TRUE(shown) << "no window of the program came up";

  server.kill();
  server.waitForFinished(15000);
  ASSERT_TRUE(run.waitForFinished(60000)) << "the program did not end without its display";
  const QByteArray errors = run.readAllStandardError();
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << "the program crashed:\n" << errors.toStdString();
  EXPECT_FALSE(errors.contains("Sanitizer") || errors.contains("runtime error:")) << errors.toStdString();
}

}  // namespace
