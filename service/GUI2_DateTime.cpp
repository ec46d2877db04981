// The Date and Time group of the Preferences form's Advanced Options page:
// the controller's date and time on an ISDN/VoIP system. The controller keeps
// day, month, hour and minute; the year shown is the PC's.
#include "device/api/Comm_commands.h"
#include "device/model/ZOLT_Classes.h"
#include "device/util/NumberConverting.h"
#include "frame/DialogSupport.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"
#include "service/GUI2.h"

void TForm2::BuildDateTimeGroup() {
  gbDateTime = new TGroupBox(TabSheet1, "gbDateTime", " Date and Time ");
  gbDateTime->setGeometry(240, 210, 300, 100);
  dtpDate = new TDateTimePicker(gbDateTime, "dtpDate", TDateTimeKind::dtkDate);
  dtpDate->setGeometry(12, 26, 130, 24);
  dtpTime = new TDateTimePicker(gbDateTime, "dtpTime", TDateTimeKind::dtkTime);
  dtpTime->setGeometry(158, 26, 130, 24);
  btnReadDateTime = plat::PlacedButton(gbDateTime, "btnReadDateTime", "Read", 12, 62, 130);
  btnWriteDateTime = plat::PlacedButton(gbDateTime, "btnWriteDateTime", "Write", 158, 62, 130);
  gbDateTime->SetVisible(false);

  lblReadError = plat::HiddenLabel(this, "lblReadError", "Read Error!");
  lblWriteError = plat::HiddenLabel(this, "lblWriteError", "Write Error!");

  btnReadDateTime->OnClick = [this] { btnReadDateTimeClick(); };
  btnWriteDateTime->OnClick = [this] { btnWriteDateTimeClick(); };
}

void TForm2::ShowDateTimeGroup() {
  gbDateTime->SetVisible(IsdnVoipSystem);
  if (!IsdnVoipSystem) return;
  const QDateTime now = PcClock();
  for (TDateTimePicker* picker : {dtpDate, dtpTime}) {
    picker->SetDate(now.date());
    picker->SetTime(now.time());
  }
}

void TForm2::btnReadDateTimeClick() {
  if (RefusedWhileLinkBusy()) return;
  int packed = 0;
  try {
    packed = ReadDateTime();
  } catch (const ENumberConvertingError&) {
    packed = 0;  // a byte that is no BCD: no date
  }
  const int day = packed & 0xFF, month = (packed >> 8) & 0xFF, hour = (packed >> 16) & 0xFF,
            minute = (packed >> 24) & 0xFF;
  // No reply gives all zeros, which is no date either.
  const QDate date(PcClock().date().year(), month, day);
  const QTime time(hour, minute, 0);
  if (!date.isValid() || !time.isValid()) {
    ShowRequestFailed(lblReadError->Caption(), mtError);
    return;
  }
  for (TDateTimePicker* picker : {dtpDate, dtpTime}) {
    picker->SetDate(date);
    picker->SetTime(time);
  }
}

void TForm2::btnWriteDateTimeClick() {
  if (RefusedWhileLinkBusy()) return;
  const QDate date = dtpDate->Date();
  const QTime time = dtpTime->Time();
  // Each number goes as its decimal digits, which the call sends as one BCD byte.
  const int result = WriteDateTime(QString::number(date.day()), QString::number(date.month()),
                                   QString::number(time.hour()), QString::number(time.minute()));
  // 0: the controller set it; -1 no reply; anything else it refused.
  if (result != 0) ShowRequestFailed(lblWriteError->Caption(), mtError);
}
