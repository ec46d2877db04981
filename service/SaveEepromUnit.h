#pragma once
#include "platform/Forms.h"

class TSaveEepromForm : public TForm {
  Q_OBJECT
 public:
  TSaveEepromForm();
};

extern TSaveEepromForm* SaveEepromForm;
