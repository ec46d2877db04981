#pragma once
#include "platform/Forms.h"

class TForm3 : public TForm {
  Q_OBJECT
 public:
  TForm3();
};

extern TForm3* Form3;

// Link mode chosen at start: true on the modem road, false on the direct road.
extern bool ModemMode;
