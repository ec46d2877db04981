#pragma once
#include "platform/Forms.h"

class TForm6 : public TForm {
  Q_OBJECT
 public:
  TForm6();
};

extern TForm6* Form6;
