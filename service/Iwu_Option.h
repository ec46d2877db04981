#pragma once
#include "platform/Forms.h"
#include "platform/Controls.h"

class TForm9 : public TForm {
  Q_OBJECT
 public:
  TForm9();

  TLabel* Form9Text2;
};

extern TForm9* Form9;

// Whether the IWU codes database file has been read; opening the port clears it.
extern bool IwuDatabaseLoaded;
