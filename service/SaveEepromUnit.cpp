#include "service/SaveEepromUnit.h"

#include <QCloseEvent>

#include "platform/Placement.h"

TSaveEepromForm* SaveEepromForm = nullptr;

TSaveEepromForm::TSaveEepromForm()
    : TForm("SaveEepromForm"),
      lblFile(plat::PlacedLabel(this, "lblFile", QString(), 16, 16)),
      lblProgress(plat::PlacedLabel(this, "lblProgress", QString(), 16, 48)),
      GaugeQzm(new TGauge(this, "GaugeQzm")) {
  SetCaption("EEPROM Backup");
  setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  resize(420, 120);
  lblFile->resize(388, lblFile->sizeHint().height());
  lblFile->setWordWrap(true);
  lblProgress->resize(388, lblProgress->sizeHint().height());
  GaugeQzm->setGeometry(16, 80, 388, 22);
  GaugeQzm->SetMinValue(0);
  GaugeQzm->SetMaxValue(100);
}

void TSaveEepromForm::closeEvent(QCloseEvent* e) {
  // Only the backup closes it.
  if (e->spontaneous()) {
    e->ignore();
    return;
  }
  TForm::closeEvent(e);
}
