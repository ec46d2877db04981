#pragma once
// A stand-in for the windows' side of the link (device/events/LinkEvents.h): it
// records what the device layer asks of the windows. Installed for its
// lifetime; the previous implementation is put back afterwards. Message
// boxes and device texts are left to the previous implementation (else the
// program's translated boxes and the designed texts).
#include <QStringList>
#include <QStringListModel>
#include <functional>
#include <memory>

#include "device/events/LinkEvents.h"
#include "platform/Controls.h"
#include "platform/DialogsTranslation.h"
#include "platform/Exception.h"

namespace testsupport {

class TRecordingEvents : public ILinkEvents {
 public:
  TRecordingEvents() : FPrevious(LinkEvents) { LinkEvents = this; }
  ~TRecordingEvents() override { LinkEvents = FPrevious; }
  TRecordingEvents(const TRecordingEvents&) = delete;
  TRecordingEvents& operator=(const TRecordingEvents&) = delete;

  // Every call by name, in order.
  QStringList calls;
  // The last System Message window's lines and whether it was locked.
  QStringList systemMessage;
  bool systemMessageLocked = false;
  bool systemMessageVisible = false;
  bool restartTimerStarted = false;
  bool commandModeTimerStarted = false;
  QStringList qdvStatusLines, statusMessages, connectLog;
  int progressSteps = 0;
  bool withDialerList = false;  // DialerLines gives a list only when set
  // The clock the device layer reads (null: the previous implementation's)
  // and the receiver of phone-book entries (null: none).
  std::function<QDateTime()> clock;
  std::function<void(const std::uint8_t* Frame, int Count)> phoneBookEntry;

  QStringList DialerList() const { return FDialerModel.stringList(); }
  void SetDialerList(const QStringList& lines) { FDialerModel.setStringList(lines); }
  // Forgets everything recorded so far.
  void Clear() {
    calls.clear();
    systemMessage.clear();
    systemMessageLocked = systemMessageVisible = restartTimerStarted = commandModeTimerStarted = false;
    qdvStatusLines.clear();
    statusMessages.clear();
    connectLog.clear();
    progressSteps = 0;
    SetDialerList({});
  }
  int Count(const QString& call) const { return static_cast<int>(calls.count(call)); }

  void DeviceModelGone() override { calls << "DeviceModelGone"; }
  void StartRestartTimer() override {
    calls << "StartRestartTimer";
    restartTimerStarted = true;
  }
  void HideWelcomeWindow() override { calls << "HideWelcomeWindow"; }
  void CloseWorkingWindows(TWorkingWindows Which) override {
    calls << (Which == TWorkingWindows::RestartOrder ? "CloseWorkingWindows(restart)" : "CloseWorkingWindows(carrier)");
    systemMessageVisible = false;
  }
  void StopTransferTimer() override { calls << "StopTransferTimer"; }
  void ShowWelcomePage() override { calls << "ShowWelcomePage"; }
  void ResetIsdnPage() override { calls << "ResetIsdnPage"; }
  void ShowSystemMessage(const QString& Line1, const QString& Line2, const QString& Line3, bool Locked) override {
    calls << "ShowSystemMessage";
    systemMessage = {Line1, Line2, Line3};
    systemMessageLocked = Locked;
    systemMessageVisible = true;
  }
  bool SystemMessageVisible() const override { return systemMessageVisible; }
  void LinkReset() override { calls << "LinkReset"; }
  void ShowCommandModeWindow() override { calls << "ShowCommandModeWindow"; }
  void StartCommandModeTimer() override {
    calls << "StartCommandModeTimer";
    commandModeTimerStarted = true;
  }
  void ShowCommandModeProbeWindow() override { calls << "ShowCommandModeProbeWindow"; }
  void AddQdvStatusLine(const QString& Line) override { qdvStatusLines << Line; }
  void AddStatusMessage(const QString& Line) override { statusMessages << Line; }
  TItemList* DialerLines() override { return withDialerList ? &FDialerList : nullptr; }
  void PhoneBookEntry(const std::uint8_t* Frame, int Count) override {
    if (phoneBookEntry) phoneBookEntry(Frame, Count);
  }
  QDateTime Now() override {
    if (clock) return clock();
    return FPrevious ? FPrevious->Now() : QDateTime::currentDateTime();
  }
  void ConnectLog(const QString& Line) override { connectLog << Line; }
  void ConnectProgressStep() override { ++progressSteps; }
  void ChangePortSettings() override { calls << "ChangePortSettings"; }
  void AskPassword() override { calls << "AskPassword"; }
  void ClearCardList() override { calls << "ClearCardList"; }
  int MessageDlg(const QString& Msg, std::uint8_t DlgType, int Buttons) override {
    return FPrevious ? FPrevious->MessageDlg(Msg, DlgType, Buttons) : TranslatedMessageDlg(Msg, DlgType, Buttons);
  }
  void ShowError(const QString& Text) override {
    if (FPrevious)
      FPrevious->ShowError(Text);
    else
      plat::ShowException(plat::Exception(Text));
  }
  QString DeviceText(TDeviceText Id) override { return FPrevious ? FPrevious->DeviceText(Id) : DesignedDeviceText(Id); }

 private:
  ILinkEvents* FPrevious;
  QStringListModel FDialerModel;
  TItemList FDialerList{&FDialerModel};
};

}  // namespace testsupport
