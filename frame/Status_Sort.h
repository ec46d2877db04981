#pragma once
#include "platform/Forms.h"

class TForm13 : public TForm {
  Q_OBJECT
 public:
  TForm13();
};

extern TForm13* Form13;
