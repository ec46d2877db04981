/*
 * Keeps, for each entry of the ZOLT_DEVICE_TEXTS list, its designed text and label name, plus a
 * weak pointer to a label that may override it. DeviceText reads the registered label's caption
 * while that label exists and falls back to the designed text otherwise.
 */
#include "device/DeviceTexts.h"

#include <QPointer>
#include <array>

#include "platform/Controls.h"

namespace {

struct TTextRow {
  const char* name;
  const char* text;
};

// Rows is indexed by the enumerator's integer value through Index; each name is the stringized
// list name.
constexpr std::array<TTextRow, DeviceTextCount> Rows = {{
#define ZOLT_DEVICE_TEXT_ROW(name, text) {#name, text},
    ZOLT_DEVICE_TEXTS(ZOLT_DEVICE_TEXT_ROW)
#undef ZOLT_DEVICE_TEXT_ROW
}};

// A label that goes with its window falls back to the designed text.
std::array<QPointer<TLabel>, DeviceTextCount> Labels;

int Index(TDeviceText Id) { return static_cast<int>(Id); }

}  // namespace

QString DeviceText(TDeviceText Id) {
  if (const TLabel* label = DeviceTextLabel(Id)) return label->Caption();
  return DesignedDeviceText(Id);
}

QString DesignedDeviceText(TDeviceText Id) { return QString::fromLatin1(Rows[Index(Id)].text); }

QString DeviceTextLabelName(TDeviceText Id) { return QString::fromLatin1(Rows[Index(Id)].name); }

void SetDeviceTextLabel(TDeviceText Id, const TLabel* Label) { Labels[Index(Id)] = const_cast<TLabel*>(Label); }

const TLabel* DeviceTextLabel(TDeviceText Id) { return Labels[Index(Id)].data(); }
