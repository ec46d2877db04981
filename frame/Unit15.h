#pragma once
// The single-text editor of the language form: the default text with its
// length, and the translation with its current length.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm15 : public TForm {
  Q_OBJECT
 public:
  TForm15();

  TLabel* Label1;  // "Default Text :"
  TEdit* Edit1;    // the default text
  TLabel* Label3;  // "Recommended length of text:"
  TLabel* Label4;  // the default text's length
  TLabel* Label2;  // "TranslatedText :"
  TEdit* Edit2;    // the translation
  TLabel* Label5;  // "Current length of text :"
  TLabel* Label6;  // the translation's length
  TButton* Button1;  // "Done"
  TButton* Button2;  // "Cancel"

  void FormShow() override;
  void Button1Click();
  void Button2Click();
  void Edit2Change();
};

extern TForm15* Form15;
