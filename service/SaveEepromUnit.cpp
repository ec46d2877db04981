#include "service/SaveEepromUnit.h"

TSaveEepromForm* SaveEepromForm = nullptr;

TSaveEepromForm::TSaveEepromForm()
    : TForm("SaveEepromForm") {
  SetCaption("EEPROM Backup");
}
