// The Diagnostic page of the Preferences form: the RFP diagnostics and PCS
// versions that the controller gives in its text command mode, and the line
// handler that shows that text in the diagnostic window.
#include "device/flows/Comm_diagnostic.h"
#include "frame/DialogSupport.h"
#include "mainwin/GUI.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"
#include "service/Diag_Old.h"
#include "service/GUI2.h"
#include "service/ZOLT_Com.h"

void TForm2::BuildDiagnosticPage() {
  Button23 = plat::PlacedButton(TabSheet7, "Button23", "RFP Diagnostic [0-15]", 8, 8, 240);
  Button24 = plat::PlacedButton(TabSheet7, "Button24", "RFP Diagnostic [16-31]", 8, 40, 240);
  Button25 = plat::PlacedButton(TabSheet7, "Button25", "RFP PCS Version", 8, 72, 240);
  lblNoCommandMode = plat::HiddenLabel(this, "lblNoCommandMode",
                                       "The ZOLT did not enter its command mode. The function was not carried out.");
  Button23->OnClick = [this] { Button23Click(); };
  Button24->OnClick = [this] { Button24Click(); };
  Button25->OnClick = [this] { Button25Click(); };
}

void TForm2::Button23Click() { RunDiagnostic(TDiagnostic::RfpMaster); }

void TForm2::Button24Click() { RunDiagnostic(TDiagnostic::RfpSlave); }

void TForm2::Button25Click() { RunDiagnostic(TDiagnostic::PcsVersions); }

void TForm2::RunDiagnostic(TDiagnostic Which) {
  TCommandModeResult result;
  {
    const THourglass busy;
    result = StartDiagnostic(
        Which, AppendDiagnosticText, [this](int Ms) { WaitElapsed(Ms); },
        [] {
          if (Form10) Form10->Memo1->Clear();
        });
  }
  Timer1->SetInterval(5000);
  switch (result) {
    case TCommandModeResult::Answered:
      // The controller's answer comes into the window line by line.
      if (Form10) ShowAbove(*Form10);
      return;
    case TCommandModeResult::Busy:
      ShowLinkBusy();
      return;
    case TCommandModeResult::WriteFailed:
      ShowRequestFailed(Form2Text1->Caption());
      return;
    default:
      ShowRequestFailed(lblNoCommandMode->Caption());
      return;
  }
}

void AppendDiagnosticText(const QString& Line) {
  if (Form10) AppendCommandPiece(Form10->Memo1->Lines(), Line);
}
