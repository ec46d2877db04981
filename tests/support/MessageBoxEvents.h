#pragma once
// The windows' answer to the device layer's messages (device/events/LinkEvents.h)
// in a test program without windows: its message boxes are the program's
// translated boxes (answered by the scripted dialogs), its texts are the
// designed ones. Everything else does nothing, as with nothing installed.
#include "device/events/LinkEvents.h"
#include "platform/DialogsTranslation.h"
#include "platform/Exception.h"

namespace testsupport {

class TMessageBoxEvents : public ILinkEvents {
 public:
  int MessageDlg(const QString& Msg, std::uint8_t DlgType, int Buttons) override {
    return TranslatedMessageDlg(Msg, DlgType, Buttons);
  }
  void ShowError(const QString& Text) override { plat::ShowException(plat::Exception(Text)); }
};

}  // namespace testsupport
