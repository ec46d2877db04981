#pragma once
#include "device/Comm_unit.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

class TSio : public TForm {
  Q_OBJECT
 public:
  TSio();

  TTimer* Timer1;
};

extern TSio* Sio;

