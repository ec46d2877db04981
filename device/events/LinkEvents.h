#pragma once
// What the link, the receive engine, its consumers and the connect need of
// the windows. The device layer declares it here and calls it; the program
// block installs the windows' implementation at start (LinkEvents). With
// nothing installed (tests of the device layer, fuzzing) every call does
// nothing and the queries answer as a run without windows would.
#include <QDateTime>
#include <QString>
#include <cstdint>

#include "device/events/DeviceTexts.h"
#include "platform/MessageKinds.h"

class TItemList;

// Which working windows a restart or a carrier change closes.
enum class TWorkingWindows {
  RestartOrder,  // restart announcement: Preferences, Com Settings, diagnostic, phone book,
                 // Debug, search result, transfer and codes windows
  CarrierOrder,  // carrier change: Preferences, diagnostic, phone book, Debug, search
                 // result and the transfer form (its Timer1 stopped first)
};

struct ILinkEvents {
  virtual ~ILinkEvents() = default;

  // ---- Restart and carrier change ----
  // The device model was released: the working pages go off until the reconnect.
  virtual void DeviceModelGone() {}
  // The main window's reconnect timer starts.
  virtual void StartRestartTimer() {}
  // The welcome window is hidden when it is visible.
  virtual void HideWelcomeWindow() {}
  // Closes the visible working windows in the given order, then the
  // command-mode window (telling the application to terminate first) and
  // the System Message window.
  virtual void CloseWorkingWindows(TWorkingWindows /*Which*/) {}
  // The transfer form's Timer1 stops.
  virtual void StopTransferTimer() {}
  // The main window's Welcome page is made visible and enabled.
  virtual void ShowWelcomePage() {}
  // The ISDN/VoIP page sets itself up again when it is next shown.
  virtual void ResetIsdnPage() {}
  // The System Message window with its three lines; Locked: it takes no input.
  virtual void ShowSystemMessage(const QString& /*Line1*/, const QString& /*Line2*/, const QString& /*Line3*/,
                                 bool /*Locked*/) {}
  virtual bool SystemMessageVisible() const { return false; }
  // The port was opened (again) or closed: window state that belongs to the
  // earlier link is dropped (the IWU codes database is read again when next
  // needed).
  virtual void LinkReset() {}
  // The port went away (Link.PortLost is set). The waits of the link end on
  // it and their callers report it; a window that waits on the port without
  // a link wait (the modem dialler) says so itself.
  virtual void PortLost() {}

  // ---- Command mode ----
  // The keep-alive tick found the controller in text command mode.
  virtual void ShowCommandModeWindow() {}
  // A line start sequence (LF DLE x) came: the command-mode window's
  // 5-second timer starts.
  virtual void StartCommandModeTimer() {}
  // The connect found the controller in command mode: the command-mode
  // window in its small form (only its way back to default mode offered).
  virtual void ShowCommandModeProbeWindow() {}

  // ---- Streams ----
  // A line for the QDV Status page's memo.
  virtual void AddQdvStatusLine(const QString& /*Line*/) {}
  // The QDV Status list (device/link/Comm_qdv.h) changed.
  virtual void QdvStatusListChanged() {}
  // A status line for the Status Message page.
  virtual void AddStatusMessage(const QString& /*Line*/) {}
  // The dialler's list of modem lines, or null.
  virtual TItemList* DialerLines() { return nullptr; }
  // One phone-book entry for the phone book's window: the frame from its
  // sequence byte on (Count bytes). Without the window it is consumed (and
  // acknowledged) all the same.
  virtual void PhoneBookEntry(const std::uint8_t* /*Frame*/, int /*Count*/) {}
  // The time the QDV lines and durations are taken from.
  virtual QDateTime Now() { return QDateTime::currentDateTime(); }

  // ---- Connect ----
  // A line of the connect's log on the Welcome page, and a step of its progress.
  virtual void ConnectLog(const QString& /*Line*/) {}
  virtual void ConnectProgressStep() {}
  // The connect found no controller and the user chose to change the port:
  // Com Settings, shown modally.
  virtual void ChangePortSettings() {}
  // The login dialog, shown modally (it sets LoginCancelled).
  virtual void AskPassword() {}
  // The Setup page's card list is emptied before the cards are read.
  virtual void ClearCardList() {}

  // ---- Messages to the user ----
  // A message box of the program's translated kind (mt...) and buttons
  // (mb...), shown modally; returns the result of the button pressed (mr...).
  // Without windows nobody answers: the box's Escape result.
  virtual int MessageDlg(const QString& /*Msg*/, std::uint8_t /*DlgType*/, int Buttons) {
    return EscapeResult(Buttons);
  }
  // The plain message box with one OK button.
  void ShowMessage(const QString& Msg) { MessageDlg(Msg, mtCustom, mbOK); }
  // The error box captioned with the application title (a file of the link
  // could not be written).
  virtual void ShowError(const QString& /*Text*/) {}
  // A device text as the windows show it now (translated by a language
  // file); without windows the designed text.
  virtual QString DeviceText(TDeviceText Id) { return DesignedDeviceText(Id); }
};

// The installed windows' implementation, or null.
extern ILinkEvents* LinkEvents;

// The installed implementation, or one that does nothing.
ILinkEvents& Events();
