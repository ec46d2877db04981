#include "frame/Chg_Password_GUI.h"

TForm4* Form4 = nullptr;

TForm4::TForm4()
    : TForm("Form4") {
  SetCaption("Enter Password");
}
