#pragma once
#include "platform/Forms.h"

class TForm5 : public TForm {
  Q_OBJECT
 public:
  TForm5();
};

extern TForm5* Form5;
