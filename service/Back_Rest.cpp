#include "service/Back_Rest.h"

TForm7* Form7 = nullptr;

TForm7::TForm7()
    : TForm("Form7"),
      Timer2(new TTimer(this, 1000, false)) {
  SetCaption("Transferring data");
  SetPosition(TPosition::poScreenCenter);
  Timer2->setObjectName("Timer2");
}
