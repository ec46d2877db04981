#include "service/ZOLT_Com.h"

TSio* Sio = nullptr;

TSio::TSio()
    : TForm("Sio"),
      Timer1(new TTimer(this, 5000, false)) {
  SetCaption("Commandmode");
  Timer1->setObjectName("Timer1");
}
