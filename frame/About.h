#pragma once
// The About box: the lines of the about text, filled by the main window.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm17 : public TForm {
  Q_OBJECT
 public:
  TForm17();

  TListBox* ListBox1;
  TButton* Button1;  // Done

  void Button1Click();
};

extern TForm17* Form17;
