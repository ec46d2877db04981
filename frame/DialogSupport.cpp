/*
 * Implements the dialog helpers the frame shares: ending a dialog according to its modality, the
 * link-busy refusal, the request-failure box, and the checks of password text and port names.
 * Messages come from the language form's labels when that form exists, else from the designed
 * English texts, so the checks also work before the language form is built. The settings writer
 * puts port and mode into one update of the settings file.
 */
#include "frame/DialogSupport.h"

#include <cerrno>
#include <sys/stat.h>

#include <QRegularExpression>

#include "device/link/Comm_unit.h"
#include "frame/language.h"
#include "platform/DialogsTranslation.h"
#include "platform/Encoding.h"
#include "platform/Forms.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

void EndDialog(TForm& form, int result) {
  if (form.Modal())
    form.SetModalResult(result);
  else
    form.Close();
}

void ShowLinkBusy() {
  if (Form14) TranslatedShowMessage(Form14->lblLinkBusy->Caption());
}

bool RefusedWhileLinkBusy() {
  if (!LinkBusy()) return false;
  ShowLinkBusy();
  return true;
}

bool ShowRequestFailed(const QString& NoAnswer, std::uint8_t DlgType) {
  const QString text = RequestFailedText(NoAnswer);
  if (!text.isEmpty()) TranslatedMessageDlg(text, DlgType, mbOK);
  // No box appears when RequestFailedText gives an empty text; the return value only says whether
  // the port was lost, whether a box was shown or not.
  return Link.PortLost;
}

bool PasswordTextAcceptable(const QString& password) {
  if (password.size() > MaxPasswordLength) return false;
  for (const QChar c : password) {
    const char16_t u = c.unicode();
    // Refuses C0 controls, DEL and the C1 range 0x80 to 0x9F; below, a real '?' passes, while any
    // other character that the conversion turns into '?' is refused.
    if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) return false;
    // Only what Windows-1252 holds reaches the controller unchanged.
    if (u != '?' && plat::CharToCp1252(c) == '?') return false;
  }
  return true;
}

namespace {

// A message of the language form's labels, so that a language file reaches it.
QString Shared(TLabel* TForm14::*Label, const char* Designed) {
  return Form14 ? (Form14->*Label)->Caption() : QString::fromLatin1(Designed);
}

}  // namespace

QString PasswordRefusedText() {
  return Shared(&TForm14::lblPasswordRefused, SharedTextDesign::lblPasswordRefused).arg(MaxPasswordLength);
}

QString PortNameProblem(const QString& portName) {
  // Built once; for example COM1 and com255 match, while COM0 and COM1000 do not and go on to the
  // path checks.
  static const QRegularExpression comName(QStringLiteral("^COM[1-9][0-9]{0,2}$"),
                                          QRegularExpression::CaseInsensitiveOption);
  if (comName.match(portName).hasMatch()) return QString();
  const QString use = QLatin1Char(' ') + Shared(&TForm14::lblPortUse, SharedTextDesign::lblPortUse);
  const QString notSerial =
      Shared(&TForm14::lblPortNotSerial, SharedTextDesign::lblPortNotSerial).arg(portName) + use;
  // A name outside /dev, or one holding /../, is refused without touching the file system.
  if (!portName.startsWith(QLatin1String("/dev/")) || portName.contains(QLatin1String("/../")))
    return notSerial;
  struct stat info {};
  if (::stat(portName.toLocal8Bit().constData(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR)
      return Shared(&TForm14::lblPortMissing, SharedTextDesign::lblPortMissing).arg(portName) + use;
    // Anything else (no access to a folder on the way) is for the open to tell.
    return QString();
  }
  // An existing entry that is not a character device, such as a plain file or a folder, is not a
  // serial port.
  if (!S_ISCHR(info.st_mode)) return notSerial;
  return QString();
}

QString SettingsFileName() { return plat::ProgramFile(QStringLiteral("ZOLT_Adm.ini")); }

QString WriteComSettings(const QString& port, const QString& mode) {
  TIniFile ini(SettingsFileName());
  const QString section = QString::fromLatin1(SettingsSection);
  // Port and mode belong together: one replacement of the file holds both.
  bool ok = ini.BeginUpdate() && ini.WriteString(section, QStringLiteral("Port"), port) &&
            ini.WriteString(section, QStringLiteral("Mode"), mode);
  // CommitUpdate runs even when a write failed, so a begun update is always ended; ok stays false
  // if any step failed.
  ok = ini.CommitUpdate() && ok;
  if (ok) return QString();
  return Shared(&TForm14::lblSettingsNotSaved, SharedTextDesign::lblSettingsNotSaved)
      .arg(ini.FileName(), ini.LastError());
}
