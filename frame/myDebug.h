#pragma once
#include "platform/Forms.h"

class TmyDebugForm : public TForm {
  Q_OBJECT
 public:
  TmyDebugForm();
};

extern TmyDebugForm* myDebugForm;
