#pragma once
// Search Status: the results of the main window's user search.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm13 : public TForm {
  Q_OBJECT
 public:
  TForm13();

  TMemo* Memo1;
  TButton* Button1;  // Close

  void Button1Click();
};

extern TForm13* Form13;
