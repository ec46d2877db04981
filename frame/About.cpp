#include "frame/About.h"

TForm17* Form17 = nullptr;

TForm17::TForm17()
    : TForm("Form17") {
  SetCaption("About");
}
