#include "service/Iwu_Option.h"

TForm9* Form9 = nullptr;
bool IwuDatabaseLoaded = false;

TForm9::TForm9()
    : TForm("Form9"),
      Form9Text2(new TLabel(this, "Form9Text2", "The settings for IWU card No.", false)) {
  SetCaption("Database for IWU Codes");
}
