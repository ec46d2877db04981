/*
 * Runs the password dialog: the typed text is checked with CheckPassword, and the result decides
 * how the modal dialog ends. 1 ends it with mrOk. 0 or -1 shows the wrong-password or
 * communication-error text and may end it with mrCancel; any other result leaves it open. Cancel
 * and the title-bar close both ask for confirmation, set LoginCancelled and terminate the program.
 * FLeaving marks an exit already decided, so FormClose lets that close pass without asking again.
 */
#include "frame/Password_GUI.h"

#include "device/api/Comm_commands.h"
#include "device/flows/Func_Layer.h"
#include "frame/DialogSupport.h"
#include "platform/DialogsTranslation.h"
#include "platform/Pump.h"

TForm5* Form5 = nullptr;

TForm5::TForm5()
    : TForm("Form5"),
      Label1(new TLabel(this, "Label1", "Type Password :")),
      Edit1(new TEdit(this, "Edit1")),
      Button1(new TButton(this, "Button1", "OK")),
      Button2(new TButton(this, "Button2", "Cancel")),
      Form5Text1(new TLabel(this, "Form5Text1", "Wrong Password, Try again !", false)),
      Form5Text2(new TLabel(this, "Form5Text2", "Communication Error", false)),
      Form5Text3(new TLabel(this, "Form5Text3", "This will terminate the program !", false)) {
  SetCaption("Password required");
  setFixedSize(285, 187);
  Label1->move(20, 20);
  Edit1->setGeometry(20, 45, 240, 24);
  Edit1->SetPasswordChar(QLatin1Char('*'));
  Edit1->SetMaxLength(MaxPasswordLength);
  Button1->setGeometry(40, 110, 90, 28);
  Button2->setGeometry(150, 110, 90, 28);
  Edit1->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) { Edit1KeyDown(key, shift); };
  Button1->OnClick = [this] { Button1Click(); };
  Button1->SetDefault(true);  // Enter presses it
  Button2->OnClick = [this] { Button2Click(); };
}

// Every showing resets FLeaving and empties the field, so an earlier exit does not let the next
// close pass unasked.
void TForm5::FormShow() {
  FLeaving = false;
  Edit1->SetText(QString());
  Edit1->SetPasswordChar(QLatin1Char('*'));
  Edit1->setFocus();
}

void TForm5::Edit1KeyDown(int& key, Qt::KeyboardModifiers /*shift*/) {
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
  // The key is zeroed so it is not handled again after this check.
  key = 0;
  Button1Click();
}

void TForm5::Button1Click() {
  const QString password = Edit1->Text();
  // Tested before CheckPassword is called; a refused text shows a message and keeps the dialog
  // open.
  if (!PasswordTextAcceptable(password)) {
    TranslatedShowMessage(PasswordRefusedText());
    return;
  }
  const int r = CheckPassword(password);
  if (r == 1) {
    Leave(mrOk);
  } else if (r == 0 || r == -1) {
    // Without the port no login can follow: the dialog ends, and the connect
    // goes on to what it offers for a lost port.
    if (ShowRequestFailed(r == 0 ? Form5Text1->Caption() : Form5Text2->Caption())) Leave(mrCancel);
  }
}

void TForm5::Leave(int Result) {
  FLeaving = true;
  Edit1->SetText(QString());
  EndDialog(*this, Result);
}

bool TForm5::ConfirmCancel() {
  // Any answer other than OK returns false and changes nothing.
  if (TranslatedMessageDlg(Form5Text3->Caption(), mtWarning, mbOK | mbCancel) != mrOk) return false;
  LoginCancelled = true;
  FLeaving = true;
  Edit1->SetText(QString());
  return true;
}

void TForm5::Button2Click() {
  if (!ConfirmCancel()) return;
  EndDialog(*this, mrCancel);
  // EndDialog's close passes FormClose because ConfirmCancel already set FLeaving.
  plat::Terminate();
}

void TForm5::FormClose(TCloseAction& action) {
  // Closing from the title bar is a Cancel.
  if (FLeaving || plat::Terminated()) return;
  if (!ConfirmCancel()) {
    action = TCloseAction::caNone;
    return;
  }
  plat::Terminate();
}
