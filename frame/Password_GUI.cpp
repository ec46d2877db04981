#include "frame/Password_GUI.h"

TForm5* Form5 = nullptr;

TForm5::TForm5()
    : TForm("Form5") {
  SetCaption("Password required");
}
