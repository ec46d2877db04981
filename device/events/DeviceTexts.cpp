/*
 * Maps each device text id to its label name and designed text through a table built from the same
 * list as the enum, so row order matches the id values; the shown text comes from the installed
 * events interface.
 */
#include "device/events/DeviceTexts.h"

#include <array>

#include "device/events/LinkEvents.h"

namespace {

struct TTextRow {
  const char* name;
  const char* text;
};

constexpr std::array<TTextRow, DeviceTextCount> Rows = {{
#define ZOLT_DEVICE_TEXT_ROW(name, text) {#name, text},
    ZOLT_DEVICE_TEXTS(ZOLT_DEVICE_TEXT_ROW)
#undef ZOLT_DEVICE_TEXT_ROW
}};

int Index(TDeviceText Id) { return static_cast<int>(Id); }

}  // namespace

QString DeviceText(TDeviceText Id) { return Events().DeviceText(Id); }

QString DesignedDeviceText(TDeviceText Id) { return QString::fromLatin1(Rows[Index(Id)].text); }

QString DeviceTextLabelName(TDeviceText Id) { return QString::fromLatin1(Rows[Index(Id)].name); }
