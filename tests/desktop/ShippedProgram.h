#pragma once
// The shipped program as a user starts it: its own process on the desktop, in
// a scratch copy of its program folder, against an emulated controller.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "emulator/DeviceKinds.h"
#include "emulator/DeviceModel.h"
#include "emulator/Emulator.h"
#include "tests/desktop/ProgramFolder.h"

namespace testsupport {

// The program folder the desktop tests start the program from.
inline QString ShippedProgramFolder() { return QStringLiteral(ZOLT_SHIPPED_PROGRAM_DIR); }

inline bool ShippedProgramBuilt() { return QFileInfo(QDir(ShippedProgramFolder()).filePath("zolt-admin")).isExecutable(); }

// A controller of the kind on the emulator's pty, with `users` users on its
// first card.
struct TEmulatedController {
  TEmulatedController(zemu::DeviceKind kind, int users) {
    zemu::ApplyKind(model, kind);
    zemu::FillUsers(model, 0, users);
    model.Attach(emu);
    front.emplace(emu, model);
  }
  zemu::Emulator emu;
  zemu::DeviceModel model;
  std::optional<zemu::ControllerFront> front;
};

// Fills the scratch folder with a copy of the shipped program folder; false
// when it could not be made.
inline bool CopyShippedProgram(const QTemporaryDir& folder) {
  return folder.isValid() && CopyProgramFolder(ShippedProgramFolder(), folder.path());
}

// Starts the program of the folder on the desktop (its DISPLAY is inherited);
// false (see errorString()) when it did not start.
inline bool StartProgramIn(QProcess& program, const QString& folder) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "xcb");
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(folder);
  program.setProcessChannelMode(QProcess::MergedChannels);
  program.start(QDir(folder).filePath("zolt-admin"), {});
  return program.waitForStarted(10000);
}

// Whether the program asked the controller for the users of a card: it has
// connected.
inline bool AskedForUsers(const zemu::DeviceModel& model) {
  for (const zemu::Unit& u : model.Requests())
    if (u.cls == 0x22 && u.cmd == 0x22) return true;
  return false;
}

// The requests the controller answered, as "class command" in hex.
inline std::string Requests(const zemu::DeviceModel& model) {
  QStringList out;
  for (const zemu::Unit& u : model.Requests()) out << QString::asprintf("%02X %02X", u.cls, u.cmd);
  return out.join(", ").toStdString();
}

}  // namespace testsupport
