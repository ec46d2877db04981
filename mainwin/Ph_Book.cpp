#include "mainwin/Ph_Book.h"

TForm11* Form11 = nullptr;

TForm11::TForm11()
    : TForm("Form11") {
  SetCaption("Phone Book Administration");
}
