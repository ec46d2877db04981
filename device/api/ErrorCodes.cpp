/*
 * Builds one message-box text from an 8-bit error flag byte and shows it: the error heading, then
 * one line per set bit, each taken from its translatable device text and ended by a carriage
 * return.
 */
#include "device/api/ErrorCodes.h"

#include <array>
#include <utility>

#include "device/events/DeviceTexts.h"
#include "device/events/LinkEvents.h"

bool ShowIwuErrors(std::uint8_t Flags) {
  const std::array<std::pair<std::uint8_t, TDeviceText>, 8> flagTexts = {{
      {0x01, TDeviceText::Form1lbl_ISDN_IWU_Error_01},
      {0x02, TDeviceText::Form1lbl_ISDN_IWU_Error_02},
      {0x04, TDeviceText::Form1lbl_ISDN_IWU_Error_04},
      {0x08, TDeviceText::Form1lbl_ISDN_IWU_Error_08},
      {0x10, TDeviceText::Form1lbl_ISDN_IWU_Error_10},
      {0x20, TDeviceText::Form1lbl_ISDN_IWU_Error_20},
      {0x40, TDeviceText::Form1lbl_ISDN_IWU_Error_40},
      {0x80, TDeviceText::Form1lbl_ISDN_IWU_Error_80},
  }};
  const QChar cr(u'\r');
  QString text = DeviceText(TDeviceText::Form1lblError) + cr;
  // Bits are tested from 0x01 upward, so Flags 0x41 gives the heading, then the 0x01 line, then
  // the 0x40 line; Flags 0 shows the heading alone.
  for (const auto& [bit, id] : flagTexts)
    if (Flags & bit) text += DeviceText(id) + cr;
  Events().ShowMessage(text);
  return true;
}
