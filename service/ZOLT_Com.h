#pragma once
#include "platform/Forms.h"
#include "platform/Timer.h"

class TSio : public TForm {
  Q_OBJECT
 public:
  TSio();

  TTimer* Timer1;
};

extern TSio* Sio;

// Whether the last piece of command-mode text left its line open.
extern bool CmdLineOpen;
