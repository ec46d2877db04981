/*
 * Declares the form that holds the standard dialogs' texts as sixteen public labels, and the
 * global pointer through which other code reaches it.
 */
#pragma once
#include "platform/Forms.h"
#include "platform/Controls.h"

class TDialogsForm : public TForm {
  Q_OBJECT
 public:
  TDialogsForm();

  TLabel* lblWarning;
  TLabel* lblError;
  TLabel* lblInformation;
  TLabel* lblConfirmation;
  TLabel* lblCustom;
  TLabel* lblYes;
  TLabel* lblNo;
  TLabel* lblOk;
  TLabel* lblCancel;
  TLabel* lblAbort;
  TLabel* lblRetry;
  TLabel* lblIgnore;
  TLabel* lblAll;
  TLabel* lblNoToAll;
  TLabel* lblYesToAll;
  TLabel* lblHelp;
};

extern TDialogsForm* DialogsForm;
