#include "service/Debug.h"

TForm12* Form12 = nullptr;

TForm12::TForm12()
    : TForm("Form12"),
      PageControl1(new TPageControl(this, "PageControl1")),
      TabSheet1(new TTabSheet(PageControl1, "TabSheet1", "View PP PCS")),
      TabSheet2(new TTabSheet(PageControl1, "TabSheet2", "View RFP Data")),
      TabSheet3(new TTabSheet(PageControl1, "TabSheet3", "RFP Load Flash")),
      TabSheet4(new TTabSheet(PageControl1, "TabSheet4", "Load Menu in PP")) {
  SetCaption("Debug");
  resize(717, 525);
  PageControl1->setGeometry(0, 0, 717, 525);
}
