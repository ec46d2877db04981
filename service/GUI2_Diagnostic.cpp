// The Diagnostic page of the Preferences form: the RFP diagnostics and PCS
// versions that the controller gives in its text command mode, and the line
// handler that shows that text in the diagnostic window.
#include "platform/Placement.h"
#include "service/Diag_Old.h"
#include "service/GUI2.h"
#include "service/ZOLT_Com.h"

void TForm2::BuildDiagnosticPage() {
  Button24 = plat::PlacedButton(TabSheet7, "Button24", "RFP Diagnostic [16-31]", 8, 8, 240);
  Button25 = plat::PlacedButton(TabSheet7, "Button25", "RFP PCS Version", 8, 40, 240);
}

void AppendDiagnosticText(const QString& Line) {
  if (Form10) AppendCommandPiece(Form10->Memo1->Lines(), Line);
}
