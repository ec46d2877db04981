#pragma once
// User Search: asks for the local or LID number to search for.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm18 : public TForm {
  Q_OBJECT
 public:
  TForm18();

  TLabel* Label1;  // the prompt, set by the caller
  TEdit* Edit1;
  TButton* Button1;  // Search
  TButton* Button2;  // Cancel
  TLabel* Form18Text1;
  TLabel* Form18text2;
  TLabel* Form18Text3;
  TLabel* Form18Text4;
  TLabel* Form18Text5;

  void Button1Click();
  void Button2Click();
};

extern TForm18* Form18;

// The text typed into User Search, read by the main window's user search;
// empty means none.
extern QString UserSearchText;
