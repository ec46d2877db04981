#include "frame/LocalNO_Search.h"

TForm18* Form18 = nullptr;

TForm18::TForm18()
    : TForm("Form18") {
  SetCaption("User Search");
}
