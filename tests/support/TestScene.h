#pragma once
// What a test of the link or of the windows starts from, put back when the
// scene ends: a fresh terminate flag, scaled time, scripted dialogs, the
// link's settings at their defaults (real ports, baud select 1, no protocol
// log) and, when asked, an empty scratch folder as the current folder and
// also as the program folder. The link is closed when the scene ends.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "device/link/Comm_unit.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/Pump.h"
#include "tests/support/TimeFactor.h"

namespace testsupport {

enum class SceneFolder { None, Current, CurrentAndProgram };

class TTestScene {
 public:
  TTestScene(double scale, SceneFolder folder) : FProgramFolder(folder == SceneFolder::CurrentAndProgram) {
    plat::ResetTerminated();
    plat::SetTimeScale(Stretched(scale));
    if (folder != SceneFolder::None) {
      FDir = std::make_unique<QTemporaryDir>();
      FOldCurrent = QDir::currentPath();
      QDir::setCurrent(FDir->path());
      if (FProgramFolder) plat::SetAppPath(FDir->path());
    }
    FDialogs = std::make_unique<plat::ScriptedDialogs>();
    LinkConsumers.PortOpener = nullptr;
    BaudSelect = 1;
    LogEnabled = false;
  }
  ~TTestScene() {
    CloseLink();
    LinkConsumers.PortOpener = nullptr;
    BaudSelect = 1;
    LogEnabled = false;
    FDialogs.reset();
    plat::SetTimeScale(1.0);
    plat::ResetTerminated();
    if (FProgramFolder) plat::SetAppPath(QString());
    if (FDir) QDir::setCurrent(FOldCurrent);
  }
  TTestScene(const TTestScene&) = delete;
  TTestScene& operator=(const TTestScene&) = delete;

  // False when the scratch folder could not be made.
  bool Valid() const { return !FDir || FDir->isValid(); }
  plat::ScriptedDialogs& Dialogs() { return *FDialogs; }
  // The texts of the message boxes shown so far.
  QStringList MessageTexts() const {
    QStringList texts;
    for (const plat::DialogRecord& r : FDialogs->Records())
      if (r.kind == plat::DialogRecord::Kind::Message) texts << r.text;
    return texts;
  }
  QString Folder() const { return FDir ? FDir->path() : QString(); }
  QString FilePath(const QString& name) const { return QDir(Folder()).filePath(name); }
  // A file of the scratch folder; empty when it is not there.
  QByteArray ReadFile(const QString& name) const {
    QFile f(FilePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

 private:
  bool FProgramFolder;
  std::unique_ptr<QTemporaryDir> FDir;
  QString FOldCurrent;
  std::unique_ptr<plat::ScriptedDialogs> FDialogs;
};

}  // namespace testsupport
