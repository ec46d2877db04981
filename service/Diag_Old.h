#pragma once
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm10 : public TForm {
  Q_OBJECT
 public:
  TForm10();

  // The controller's command-mode text (AppendDiagnosticText writes it).
  TMemo* Memo1;
};

extern TForm10* Form10;
