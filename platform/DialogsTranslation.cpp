/*
 * Builds message boxes from a message kind, a bit set of buttons and the global DialogTexts, then
 * shows them through plat::ShowMessageBox. Captions and the icon follow the kind, buttons follow a
 * fixed table order, and the Escape and default buttons are chosen from the set. SetDialogTexts
 * replaces every text at once; only requests built afterwards see the new captions.
 */
#include "platform/DialogsTranslation.h"

#include <array>

#include "platform/Dialogs.h"
#include "platform/MessageKinds.h"

// English texts, used until SetDialogTexts replaces them.
TDialogTexts DialogTexts = {
    "Warning", "Error", "Information", "Confirmation", "Info",
    "Yes", "No", "OK", "Cancel", "Abort", "Retry", "Ignore", "All", "No to All", "Yes to All", "Help",
};

void SetDialogTexts(const TDialogTexts& Texts) { DialogTexts = Texts; }

namespace {

// Links a button bit in Buttons to the button's object name, a pointer to its caption in
// TDialogTexts, and the result it returns.
struct TButtonKind {
  int bit;
  const char* name;
  QString TDialogTexts::*caption;
  int result;
};

// The buttons in the order they are shown.
const std::array<TButtonKind, 11> ButtonKinds = {{
    {mbYes, "Yes", &TDialogTexts::FYes, mrYes},
    {mbNo, "No", &TDialogTexts::FNo, mrNo},
    {mbOK, "OK", &TDialogTexts::FOk, mrOk},
    {mbCancel, "Cancel", &TDialogTexts::FCancel, mrCancel},
    {mbAbort, "Abort", &TDialogTexts::FAbort, mrAbort},
    {mbRetry, "Retry", &TDialogTexts::FRetry, mrRetry},
    {mbIgnore, "Ignore", &TDialogTexts::FIgnore, mrIgnore},
    {mbAll, "All", &TDialogTexts::FAll, mrAll},
    {mbNoToAll, "NoToAll", &TDialogTexts::FNoToAll, mrNoToAll},
    {mbYesToAll, "YesToAll", &TDialogTexts::FYesToAll, mrYesToAll},
    {mbHelp, "Help", &TDialogTexts::FHelp, mrNone},  // Help does not close the box
}};

// Any kind other than the four listed gets the custom caption.
QString CaptionOfKind(std::uint8_t DlgType) {
  switch (DlgType) {
    case mtWarning: return DialogTexts.FWarning;
    case mtError: return DialogTexts.FError;
    case mtInformation: return DialogTexts.FInformation;
    case mtConfirmation: return DialogTexts.FConfirmation;
    default: return DialogTexts.FCustom;
  }
}

plat::MessageIcon IconOfKind(std::uint8_t DlgType) {
  switch (DlgType) {
    case mtWarning: return plat::MessageIcon::Warning;
    case mtError: return plat::MessageIcon::Error;
    case mtInformation: return plat::MessageIcon::Information;
    case mtConfirmation: return plat::MessageIcon::Question;
    default: return plat::MessageIcon::None;
  }
}

// Returns the index of the first button with that result, or -1 when none has it.
int IndexOfResult(const std::vector<plat::MessageButton>& buttons, int result) {
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].result == result) return static_cast<int>(i);
  return -1;
}

}  // namespace

// Bits with no entry in ButtonKinds are ignored. Buttons appear in table order whatever the bit
// order, so Cancel|Yes|No shows Yes, No, Cancel.
plat::MessageBoxRequest TranslatedMessageRequest(const QString& Msg, std::uint8_t DlgType, int Buttons) {
  plat::MessageBoxRequest request;
  request.caption = CaptionOfKind(DlgType);
  request.text = Msg;
  request.icon = IconOfKind(DlgType);
  for (const TButtonKind& kind : ButtonKinds)
    if (Buttons & kind.bit) request.buttons.push_back({kind.name, DialogTexts.*kind.caption, kind.result});

  // Escape answers Cancel, else No, else OK, else the first button that closes the box.
  request.escapeResult = EscapeResult(Buttons);

  // The default button is OK, else Yes, else the first.
  request.defaultIndex = 0;
  // OK is tried before Yes. If neither is present, index 0 stays, even when the set has no
  // buttons.
  for (int result : {mrOk, mrYes}) {
    const int index = IndexOfResult(request.buttons, result);
    if (index >= 0) {
      request.defaultIndex = index;
      break;
    }
  }
  return request;
}

int TranslatedMessageDlg(const QString& Msg, std::uint8_t DlgType, int Buttons) {
  return plat::ShowMessageBox(TranslatedMessageRequest(Msg, DlgType, Buttons));
}

// Shows a plain box with the custom caption, no icon and a single OK button.
void TranslatedShowMessage(const QString& Msg) { TranslatedMessageDlg(Msg, mtCustom, mbOK); }
