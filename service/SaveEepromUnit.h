#pragma once
// The progress window of the EEPROM backup: always on top, no close button.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TSaveEepromForm : public TForm {
  Q_OBJECT
 public:
  TSaveEepromForm();

  TLabel* lblFile;
  TLabel* lblProgress;
  TGauge* GaugeQzm;  // 0 to 100

 protected:
  void closeEvent(QCloseEvent* e) override;
};

extern TSaveEepromForm* SaveEepromForm;
