#include "service/Debug.h"

TForm12* Form12 = nullptr;

TForm12::TForm12()
    : TForm("Form12") {
  SetCaption("Debug");
}
