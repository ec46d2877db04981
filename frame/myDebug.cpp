#include "frame/myDebug.h"

TmyDebugForm* myDebugForm = nullptr;

TmyDebugForm::TmyDebugForm()
    : TForm("myDebugForm") {
  SetCaption("myDebugForm");
}
