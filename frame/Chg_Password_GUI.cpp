/*
 * Builds the change-password dialog: three masked edits for the old, new and retyped password,
 * each capped at MaxPasswordLength, with Save and Cancel buttons. Showing or closing the form
 * empties all three edits, so no password text stays in the window between uses. Save refuses
 * while the link is busy, checks every field with PasswordTextAcceptable and then sends the
 * request; only a result of 1 counts as changed. The two hidden labels only carry the texts of the
 * outcome messages.
 */
#include "frame/Chg_Password_GUI.h"

#include "device/api/Comm_commands.h"
#include "frame/DialogSupport.h"
#include "platform/DialogsTranslation.h"
#include "service/GUI2.h"

TForm4* Form4 = nullptr;

TForm4::TForm4()
    : TForm("Form4"),
      Label1(new TLabel(this, "Label1", "Old Password:")),
      Label2(new TLabel(this, "Label2", "New Password:")),
      Label3(new TLabel(this, "Label3", "Retype New Password:")),
      Edit1(new TEdit(this, "Edit1")),
      Edit2(new TEdit(this, "Edit2")),
      Edit3(new TEdit(this, "Edit3")),
      Button1(new TButton(this, "Button1", "Save")),
      Button2(new TButton(this, "Button2", "Cancel")),
      PasswordChanged(new TLabel(this, "PasswordChanged", "Password changed !", false)),
      PasswordNotChanged(new TLabel(this, "PasswordNotChanged", "Password not changed !", false)) {
  SetCaption("Enter Password");
  setFixedSize(344, 264);
  int top = 20;
  // Rows start at y 20 and are 45 pixels apart, so they sit at 20, 65 and 110; each label is 4
  // pixels lower to line up with its edit's text.
  for (auto [label, edit] : {std::pair{Label1, Edit1}, std::pair{Label2, Edit2}, std::pair{Label3, Edit3}}) {
    label->move(20, top + 4);
    edit->setGeometry(170, top, 150, 24);
    edit->SetPasswordChar(QLatin1Char('*'));
    edit->SetMaxLength(MaxPasswordLength);
    top += 45;
  }
  Button1->setGeometry(60, 190, 90, 28);
  Button2->setGeometry(190, 190, 90, 28);
  Button1->OnClick = [this] { Button1Click(); };
  Button1->SetDefault(true);  // Enter presses it
  Button2->OnClick = [this] { Button2Click(); };
}

void TForm4::ClearFields() {
  Edit1->SetText(QString());
  Edit2->SetText(QString());
  Edit3->SetText(QString());
}

void TForm4::FormShow() { ClearFields(); }

void TForm4::FormClose(TCloseAction& /*action*/) { ClearFields(); }

void TForm4::Button1Click() {
  if (RefusedWhileLinkBusy()) return;
  for (const TEdit* edit : {Edit1, Edit2, Edit3}) {
    if (!PasswordTextAcceptable(edit->Text())) {
      TranslatedShowMessage(PasswordRefusedText());
      return;
    }
  }
  // The new password, its retype and the old one go in that order; any result other than 1 keeps
  // the dialog open with the failure message.
  if (ChangePassword(Edit2->Text(), Edit3->Text(), Edit1->Text()) == 1) {
    TranslatedShowMessage(PasswordChanged->Caption());
    EndDialog(*this, mrOk);
  } else {
    ShowRequestFailed(PasswordNotChanged->Caption());
  }
}

void TForm4::Button2Click() {
  EndDialog(*this, mrCancel);
  // After cancelling, focus goes back to Form2 when it exists and is visible.
  if (Form2 && Form2->Visible()) {
    Form2->activateWindow();
    Form2->setFocus();
  }
}
