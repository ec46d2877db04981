#pragma once
#include "platform/Forms.h"
#include "platform/Controls.h"

class TSTD_Mesg : public TForm {
  Q_OBJECT
 public:
  TSTD_Mesg();

  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
};

extern TSTD_Mesg* STD_Mesg;
