/*
 * Builds the form whose labels hold the texts of the standard dialogs: four dialog kinds, a custom
 * title and twelve button captions. Each label is owned by the form and carries an object name
 * equal to its member name. A language file's "DialogsForm" section can therefore set these texts
 * by name, the same way it sets any window's components.
 */
#include "frame/DialogsUnit.h"

// Starts null, so any reader must test it before use.
TDialogsForm* DialogsForm = nullptr;

TDialogsForm::TDialogsForm()
    : TForm("DialogsForm"),
      lblWarning(new TLabel(this, "lblWarning", "Warning", false)),
      lblError(new TLabel(this, "lblError", "Error", false)),
      lblInformation(new TLabel(this, "lblInformation", "Information", false)),
      lblConfirmation(new TLabel(this, "lblConfirmation", "Confirmation", false)),
      lblCustom(new TLabel(this, "lblCustom", "Info", false)),
      lblYes(new TLabel(this, "lblYes", "Yes", false)),
      lblNo(new TLabel(this, "lblNo", "No", false)),
      lblOk(new TLabel(this, "lblOk", "Ok", false)),
      lblCancel(new TLabel(this, "lblCancel", "Cancel", false)),
      lblAbort(new TLabel(this, "lblAbort", "Abort", false)),
      lblRetry(new TLabel(this, "lblRetry", "Retry", false)),
      lblIgnore(new TLabel(this, "lblIgnore", "Ignore", false)),
      lblAll(new TLabel(this, "lblAll", "All", false)),
      lblNoToAll(new TLabel(this, "lblNoToAll", "No to All", false)),
      lblYesToAll(new TLabel(this, "lblYesToAll", "Yes to All", false)),
      lblHelp(new TLabel(this, "lblHelp", "Help", false)) {
  SetCaption("Dialogs");
}
