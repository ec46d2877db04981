#pragma once
// The change-password dialog of the Preferences form.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm4 : public TForm {
  Q_OBJECT
 public:
  TForm4();

  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TEdit* Edit1;  // old password
  TEdit* Edit2;  // new password
  TEdit* Edit3;  // new password retyped
  TButton* Button1;  // Save
  TButton* Button2;  // Cancel
  TLabel* PasswordChanged;
  TLabel* PasswordNotChanged;

  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  void Button1Click();
  void Button2Click();

 private:
  void ClearFields();
};

extern TForm4* Form4;
