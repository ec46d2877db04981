#include "frame/Status_Sort.h"

TForm13* Form13 = nullptr;

TForm13::TForm13()
    : TForm("Form13") {
  SetCaption("Search Status");
}
