#pragma once
#include "platform/Forms.h"
#include "platform/Controls.h"

class TForm12 : public TForm {
  Q_OBJECT
 public:
  TForm12();

  // Pages, switched by the program definition and by the device kind.
  TPageControl* PageControl1;
  TTabSheet* TabSheet1;  // View PP PCS
  TTabSheet* TabSheet2;  // View RFP Data
  TTabSheet* TabSheet3;  // RFP Load Flash
  TTabSheet* TabSheet4;  // Load Menu in PP
};

extern TForm12* Form12;
