#pragma once
#include "platform/Forms.h"
#include "platform/Timer.h"

class TForm7 : public TForm {
  Q_OBJECT
 public:
  TForm7();

  TTimer* Timer2;
};

extern TForm7* Form7;
