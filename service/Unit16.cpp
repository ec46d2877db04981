#include "service/Unit16.h"

TForm16* Form16 = nullptr;

TForm16::TForm16()
    : TForm("Form16") {
  SetCaption("Impedance Setup:");
}
