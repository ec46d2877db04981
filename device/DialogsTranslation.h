#pragma once
// Every message box of the program, with translated captions and buttons.
#include <QString>
#include <cstdint>

#include "platform/Dialogs.h"

struct TDialogTexts {
  QString FWarning, FError, FInformation, FConfirmation, FCustom;
  QString FYes, FNo, FOk, FCancel, FAbort, FRetry, FIgnore, FAll, FNoToAll, FYesToAll, FHelp;
};

// Message kinds.
enum : std::uint8_t { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3, mtCustom = 4 };
// Button set bits.
enum : int {
  mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64,
  mbAll = 128, mbNoToAll = 256, mbYesToAll = 512, mbHelp = 1024
};
// Results are the TModalResult values of platform/Forms.h (mrOk 1 .. mrYesToAll 10).

extern TDialogTexts DialogTexts;

void SetDialogTexts(const TDialogTexts& Texts);
// The box TranslatedMessageDlg shows: caption and icon by kind, the set's buttons in
// their fixed order with the translated captions, Escape and default button.
plat::MessageBoxRequest TranslatedMessageRequest(const QString& Msg, std::uint8_t DlgType, int Buttons);
int TranslatedMessageDlg(const QString& Msg, std::uint8_t DlgType, int Buttons);
void TranslatedShowMessage(const QString& Msg);
