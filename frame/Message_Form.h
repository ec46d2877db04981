#pragma once
// The progress window the main window shows while it reads or writes the
// users of all IWU cards: a step text, the card and the line.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TMessage : public TForm {
  Q_OBJECT
 public:
  TMessage();

  TLabel* Label1;  // step text
  TLabel* Label2;  // "Card No. :"
  TLabel* Label3;  // "CH No. :"
  TLabel* Label4;  // card number (or settings line position)
  TLabel* Label5;  // line number
  TGauge* Gauge1;
};

extern TMessage* Message;
