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
  SetBorder(TBorderStyle::bsSingle, 0);
  setWindowFlag(Qt::WindowStaysOnTopHint);
  // The destination line may wrap over up to three lines.
  const int line = lblFile->fontMetrics().height();
  setFixedSize(420, 3 * line + 100);  // its controls keep their places: nothing to size
  lblFile->setWordWrap(true);
  lblFile->resize(388, 3 * line + 4);
  lblProgress->move(16, 16 + 3 * line + 12);
  lblProgress->resize(388, line + 4);
  GaugeQzm->setGeometry(16, lblProgress->y() + line + 16, 388, 22);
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
