#pragma once
#include "platform/Forms.h"

class TForm10 : public TForm {
  Q_OBJECT
 public:
  TForm10();
};

extern TForm10* Form10;
