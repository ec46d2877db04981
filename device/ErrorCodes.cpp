/*
 * Collects the error heading and, for each set bit of an IWU error byte, that bit's label caption,
 * each followed by a CR, and shows them in one translated message box.
 */
#include "device/ErrorCodes.h"

#include <array>
#include <utility>

#include "device/DialogsTranslation.h"
#include "mainwin/GUI.h"

bool ShowIwuErrors(std::uint8_t Flags) {
  const std::array<std::pair<std::uint8_t, TLabel*>, 8> flagLabels = {{
      {0x01, Form1->Form1lbl_ISDN_IWU_Error_01},
      {0x02, Form1->Form1lbl_ISDN_IWU_Error_02},
      {0x04, Form1->Form1lbl_ISDN_IWU_Error_04},
      {0x08, Form1->Form1lbl_ISDN_IWU_Error_08},
      {0x10, Form1->Form1lbl_ISDN_IWU_Error_10},
      {0x20, Form1->Form1lbl_ISDN_IWU_Error_20},
      {0x40, Form1->Form1lbl_ISDN_IWU_Error_40},
      {0x80, Form1->Form1lbl_ISDN_IWU_Error_80},
  }};
  const QChar cr(u'\r');
  QString text = Form1->Form1lblError->Caption() + cr;
  // Bits are tested from 0x01 upward, so Flags 0x05 adds the 01 and 04 captions in that order; 0
  // shows the heading alone.
  for (const auto& [bit, label] : flagLabels)
    if (Flags & bit) text += label->Caption() + cr;
  TranslatedShowMessage(text);
  return true;
}
