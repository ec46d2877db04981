#include "frame/Unit15.h"

TForm15* Form15 = nullptr;

TForm15::TForm15()
    : TForm("Form15") {
  SetCaption("Form15");
}
