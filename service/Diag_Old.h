#pragma once
#include "platform/Controls.h"
#include "platform/Forms.h"

// The diagnostic window: the controller's command-mode text of the
// Preferences form's diagnostics. Closing it takes the controller back to
// the framed protocol.
class TForm10 : public TForm {
  Q_OBJECT
 public:
  TForm10();

  // The controller's command-mode text (AppendDiagnosticText writes it).
  TMemo* Memo1;
  TButton* Button1;  // Done
  TLabel* lblNoDefaultModeAnswer;
  void Button1Click();
  // Back to the default mode and to the Preferences form's Diagnostic page;
  // when the link's restart or carrier handling closes the window, the link
  // is left to it.
  void FormClose(TCloseAction& Action) override;
};

extern TForm10* Form10;
