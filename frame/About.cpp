/*
 * Builds the fixed-size About box: a list for the about text above a default Done button, whose
 * press ends the dialog through EndDialog with mrOk.
 */
#include "frame/About.h"

#include "frame/DialogSupport.h"

TForm17* Form17 = nullptr;

TForm17::TForm17()
    : TForm("Form17"), ListBox1(new TListBox(this, "ListBox1")), Button1(new TButton(this, "Button1", "Done")) {
  SetCaption("About");
  setFixedSize(400, 300);
  ListBox1->setGeometry(10, 10, 380, 230);
  Button1->setGeometry(155, 255, 90, 28);
  Button1->OnClick = [this] { Button1Click(); };
  Button1->SetDefault(true);  // Enter presses it
}

void TForm17::Button1Click() { EndDialog(*this, mrOk); }
