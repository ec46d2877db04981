#pragma once
#include "platform/Forms.h"

class TForm8 : public TForm {
  Q_OBJECT
 public:
  TForm8();
};

extern TForm8* Form8;
