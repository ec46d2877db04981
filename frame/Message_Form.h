#pragma once
#include "platform/Forms.h"

class TMessage : public TForm {
  Q_OBJECT
 public:
  TMessage();
};

extern TMessage* Message;
