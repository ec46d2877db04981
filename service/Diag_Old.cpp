#include "service/Diag_Old.h"

TForm10* Form10 = nullptr;

TForm10::TForm10() : TForm("Form10"), Memo1(new TMemo(this, "Memo1")) {
  SetCaption("Diagnostic");
  resize(665, 475);
  Memo1->setGeometry(8, 8, 649, 420);
  Memo1->SetReadOnly(true);
}
