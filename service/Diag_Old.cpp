/*
 * Shows the controller's command-mode text read-only. Closing calls EndDiagnostic under an
 * hourglass, brings a visible Preferences form back to its Diagnostic page, resets that form's
 * pause timer to 5000 ms and reports a missing answer.
 */
#include "service/Diag_Old.h"

#include "device/flows/Comm_diagnostic.h"
#include "device/link/Comm_unit.h"
#include "frame/DialogSupport.h"
#include "mainwin/GUI.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"
#include "service/GUI2.h"

TForm10* Form10 = nullptr;

TForm10::TForm10()
    : TForm("Form10"),
      Memo1(new TMemo(this, "Memo1")),
      Button1(plat::PlacedButton(this, "Button1", "Done", 290, 438, 85)),
      lblNoDefaultModeAnswer(plat::HiddenLabel(this, "lblNoDefaultModeAnswer",
                                               "The ZOLT did not answer the return to default mode.")) {
  SetCaption("Diagnostic");
  resize(665, 475);
  Memo1->setGeometry(8, 8, 649, 420);
  Memo1->SetReadOnly(true);
  Button1->OnClick = [this] { Button1Click(); };
}

void TForm10::Button1Click() { Close(); }

void TForm10::FormClose(TCloseAction& /*Action*/) {
  if (LinkClosingWindows()) return;
  bool answered;
  {
    // The hourglass ends with this block, so it is gone before any failure message is shown.
    const THourglass busy;
    answered = EndDiagnostic([] {
      // The pause callback waits 2500 ms while pumping messages; with no Form2 it returns at once.
      if (Form2) Form2->WaitElapsed(2500);
    });
  }
  if (Form2) {
    if (Form2->Visible()) {
      Form2->PageControl1->SetActivePage(Form2->TabSheet7);
      Form2->activateWindow();
    }
    Form2->Timer1->SetInterval(5000);
  }
  if (!answered) ShowRequestFailed(lblNoDefaultModeAnswer->Caption());
}
