#pragma once
// Every message box of the program, with translated captions and buttons.
#include <QString>
#include <cstdint>

#include "platform/Dialogs.h"
#include "platform/MessageKinds.h"

struct TDialogTexts {
  QString FWarning, FError, FInformation, FConfirmation, FCustom;
  QString FYes, FNo, FOk, FCancel, FAbort, FRetry, FIgnore, FAll, FNoToAll, FYesToAll, FHelp;
};

// Message kinds (mt...), button sets (mb...) and results (mr...) are those
// of platform/MessageKinds.h.

extern TDialogTexts DialogTexts;

void SetDialogTexts(const TDialogTexts& Texts);
// The box TranslatedMessageDlg shows: caption and icon by kind, the set's buttons in
// their fixed order with the translated captions, Escape and default button.
plat::MessageBoxRequest TranslatedMessageRequest(const QString& Msg, std::uint8_t DlgType, int Buttons);
int TranslatedMessageDlg(const QString& Msg, std::uint8_t DlgType, int Buttons);
void TranslatedShowMessage(const QString& Msg);
