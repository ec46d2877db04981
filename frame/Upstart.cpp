#include "frame/Upstart.h"

TForm3* Form3 = nullptr;
bool ModemMode = false;

TForm3::TForm3()
    : TForm("Form3") {
  SetCaption("Welcome");
}
