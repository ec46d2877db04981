// The Preferences form's shell: the pages, the pause timer and the message
// labels the pages share.
#include "service/GUI2.h"


#include "device/model/ZOLT_Classes.h"
#include "platform/Placement.h"
#include "platform/Pump.h"

TForm2* Form2 = nullptr;

TForm2::TForm2()
    : TForm("Form2"),
      Form2Text1(new TLabel(this, "Form2Text1", "Error writing to the ZOLT, Try again !", false)),
      Form2Text2(new TLabel(this, "Form2Text2", "Subscription", false)),
      Form2Text3(new TLabel(this, "Form2Text3", "Allowed", false)),
      Form2Text4(new TLabel(this, "Form2Text4", "Disallowed", false)),
      Form2Text16(new TLabel(this, "Form2Text16", "Connection Established to ZOLT", false)),
      Form2Text17(new TLabel(this, "Form2Text17", "Awaiting Restart Command !", false)),
      lblRemovePowerToReset(
          new TLabel(this, "lblRemovePowerToReset", "Disconnect the Power for 10 seconds to Reset the Device !", false)),
      Timer1(new TTimer(this, 5000, false)),
      PageControl1(new TPageControl(this, "PageControl1")),
      TabSheet1(new TTabSheet(PageControl1, "TabSheet1", "Advanced Options")),
      TabSheet2(new TTabSheet(PageControl1, "TabSheet2", "IWU Versions")),
      TabSheet3(new TTabSheet(PageControl1, "TabSheet3", "Base Station Status")),
      TabSheet4(new TTabSheet(PageControl1, "TabSheet4", "PC/ZOLT Versions")),
      TabSheet5(new TTabSheet(PageControl1, "TabSheet5", "System Statistics")),
      TabSheet6(new TTabSheet(PageControl1, "TabSheet6", "Call Statistic")),
      TabSheet7(new TTabSheet(PageControl1, "TabSheet7", "Diagnostic")),
      TabSheet8(new TTabSheet(PageControl1, "TabSheet8", "Link Setup")),
      tsClipFromPbxDecodeSetup(new TTabSheet(PageControl1, "tsClipFromPbxDecodeSetup", "Clip from Pbx Decode Setup")),
      tsFreqHop(new TTabSheet(PageControl1, "tsFreqHop", "Frequency Hopping (2G4)")),
      tsRfpMan(new TTabSheet(PageControl1, "tsRfpMan", "RFP Management")) {
  // The builders run only after the initializer list has made every sheet and shared label,
  // because they place their controls on those sheets.
  BuildAdvancedPage();
  BuildIwuVersionsPage();
  BuildBaseStationPage();
  BuildVersionsPage();
  BuildCallStatisticPage();
  BuildSystemStatisticsPage();
  BuildDiagnosticPage();
  BuildLinkSetupPage();
  BuildEepromClear();
  BuildTransferButtons();
  BuildClipPage();
  BuildFreqHopPage();
  BuildRfpManagementPage();
  BuildDateTimeGroup();
  SetCaption("Preferences");
  SetPosition(TPosition::poScreenCenter);
  setFixedSize(715, 525);
  SetBorder(TBorderStyle::bsDialog);
  PageControl1->setGeometry(0, 0, 715, 485);
  Button7 = plat::PlacedButton(this, "Button7", "Close", 620, 492, 85);
  Button7->OnClick = [this] { Button7Click(); };
  Timer1->OnTimer = [this] { Timer1Timer(); };
}

void TForm2::setVisible(bool visible) {
  // Only when a hidden form is being shown; setVisible(true) on a form already visible keeps the
  // page the user is on.
  if (visible && !isVisible()) {
    // Chosen before the form shows, so that only the page it opens on runs its show handler.
    for (int i = 0; i < PageControl1->PageCount(); ++i)
      if (PageControl1->Pages(i)->TabVisible()) {
        PageControl1->SetActivePage(PageControl1->Pages(i));
        break;
      }
  }
  TForm::setVisible(visible);
}

void TForm2::FormShow() {
  // On a SmallSystem both tabs are hidden on every show and this form never shows them again, so
  // FormActivate moves off either one if it was the active page.
  if (SmallSystem) {
    tsFreqHop->SetTabVisible(false);
    tsRfpMan->SetTabVisible(false);
  }
  ShowDateTimeGroup();
}

void TForm2::FormActivate() {
  // The slave EEPROM clear is offered only while a ZoltSlave exists, checked again on each
  // activation.
  Button29->SetVisible(ZoltSlave != nullptr);
  const TTabSheet* active = PageControl1->ActivePage();
  if (active && active->TabVisible()) return;
  for (int i = 0; i < PageControl1->PageCount(); ++i)
    if (PageControl1->Pages(i)->TabVisible()) {
      PageControl1->SetActivePage(PageControl1->Pages(i));
      return;
    }
}

void TForm2::FormClose(TCloseAction& /*Action*/) {
  // Each window that ShowAbove made application-modal goes back to non-modal; one already
  // destroyed is null in its QPointer and is skipped.
  for (const QPointer<TForm>& window : FAbove) {
    if (!window) continue;
    // A shown window is hidden around the change and shown again, so the user keeps seeing it.
    const bool shown = window->isVisible();
    if (shown) window->hide();
    window->setWindowModality(Qt::NonModal);
    if (shown) window->show();
  }
  // Emptied so that the next modal session records its windows afresh.
  FAbove.clear();
}

void TForm2::ShowAbove(TForm& Window) {
  // Nothing changes unless this form runs modally. A window already application-modal is neither
  // hidden nor recorded, so FAbove gets no duplicate entry and FormClose never resets a modality
  // it did not set.
  if (Modal() && Window.windowModality() != Qt::ApplicationModal) {
    // A window's modality changes only while it is hidden.
    if (Window.isVisible()) Window.hide();
    Window.setWindowModality(Qt::ApplicationModal);
    FAbove.emplace_back(&Window);
  }
  // The window is shown in every case.
  Window.Show();
}

void TForm2::Button7Click() { Close(); }

void TForm2::Timer1Timer() {
  // One-shot: the timer stops on its first tick, and FWaitElapsed stays set until a wait or
  // another caller clears it.
  Timer1->SetEnabled(false);
  FWaitElapsed = true;
}

void TForm2::WaitElapsed(int Ms) {
  // Cleared for the wait and set again at its end even when the deadline cut it short, so code
  // polling the flag sees each wait finish.
  FWaitElapsed = false;
  bool elapsed = false;
  // A timer of its own rather than Timer1. With Ms = 2500 the tick ends the wait at 2500 ms, and
  // WaitUntil gives up at 3500 ms at the latest.
  TTimer timer(nullptr, Ms, false);
  timer.OnTimer = [&timer, &elapsed] {
    timer.SetEnabled(false);
    elapsed = true;
  };
  timer.SetEnabled(true);
  // The tick ends the wait; the deadline only guards against a stopped timer.
  plat::WaitUntil([&elapsed] { return elapsed; }, Ms + 1000);
  FWaitElapsed = true;
}
