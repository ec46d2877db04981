#pragma once
// The login dialog the connect opens when the controller asks for a password.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm5 : public TForm {
  Q_OBJECT
 public:
  TForm5();

  TLabel* Label1;
  TEdit* Edit1;
  TButton* Button1;  // OK
  TButton* Button2;  // Cancel
  TLabel* Form5Text1;
  TLabel* Form5Text2;
  TLabel* Form5Text3;

  void FormShow() override;
  void FormClose(TCloseAction& action) override;
  void Edit1KeyDown(int& key, Qt::KeyboardModifiers shift);
  void Button1Click();
  void Button2Click();

 private:
  // Asks whether the program is to end; true when the user confirmed.
  bool ConfirmCancel();
  // Ends the dialog with Result, its field emptied.
  void Leave(int Result);
  bool FLeaving = false;  // accepted or cancelled: the window may close
};

extern TForm5* Form5;
