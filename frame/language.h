#pragma once
#include "platform/Forms.h"
#include "platform/Controls.h"

class TForm14 : public TForm {
  Q_OBJECT
 public:
  TForm14();

  TLabel* CommText1;
  TLabel* CommText2;
  TLabel* CommText3;
  TLabel* CommText4;
  TLabel* CommText5;
  TLabel* CommText6;
  TLabel* CommText7;
  TLabel* CommText8;
  TLabel* CommText9;
  TLabel* CommText10;
  TLabel* CommText11;
  TLabel* CommText12;
  TLabel* CommText13;
  TLabel* CommText14;
  TLabel* CommText15;
  TLabel* CommText16;
  TLabel* CommText17;
  TLabel* CommText18;
  TLabel* CommText19;
  TLabel* CommText20;
  TLabel* CommText21;
  TLabel* CommText22;
  TLabel* CommText23;
  TLabel* CommText24;
  TLabel* CommText25;
  TLabel* CommText26;
  TLabel* CommText27;
  TLabel* CommText28;
  TLabel* CommText29;
  TLabel* CommText30;
  TLabel* CommText31;
  TLabel* FuncText1;
  TLabel* FuncText2;
  TLabel* FuncText3;
  TLabel* FuncText4;
  TLabel* FuncText5;
  TLabel* FuncText6;
  TLabel* FuncText7;
  TLabel* FuncText8;
  TLabel* FuncText9;
  TLabel* FuncText10;
  TLabel* FuncText11;
  TLabel* FuncText12;
  TLabel* FuncText13;
  TLabel* FuncText14;
  TLabel* FuncText15;
  TLabel* FuncText16;
  TLabel* FuncText17;
};

extern TForm14* Form14;
