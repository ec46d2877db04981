#include "service/Diag_Old.h"

TForm10* Form10 = nullptr;

TForm10::TForm10()
    : TForm("Form10") {
  SetCaption("Diagnostic");
}
