#pragma once
#include "platform/Forms.h"
#include "platform/Controls.h"

class TForm2 : public TForm {
  Q_OBJECT
 public:
  TForm2();

  TLabel* Form2Text2;
  TLabel* Form2Text3;
  TLabel* Form2Text4;
  TLabel* Form2Text16;
  TLabel* Form2Text17;

  // Set when the form's pause timer has elapsed (shared with the transfer form).
  bool FWaitElapsed = false;
};

extern TForm2* Form2;
