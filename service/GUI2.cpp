#include "service/GUI2.h"

TForm2* Form2 = nullptr;

TForm2::TForm2()
    : TForm("Form2"),
      Form2Text2(new TLabel(this, "Form2Text2", "Subscription", false)),
      Form2Text3(new TLabel(this, "Form2Text3", "Allowed", false)),
      Form2Text4(new TLabel(this, "Form2Text4", "Disallowed", false)),
      Form2Text16(new TLabel(this, "Form2Text16", "Connection Established to ZOLT", false)),
      Form2Text17(new TLabel(this, "Form2Text17", "Awaiting Restart Command !", false)) {
  SetCaption("Preferences");
}
