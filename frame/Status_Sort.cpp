/*
 * The Search Status window is a fixed-size dialog with a read-only, always-scrolling memo and a
 * Close button, which empties the memo before ending the dialog with mrOk.
 */
#include "frame/Status_Sort.h"

#include "frame/DialogSupport.h"

TForm13* Form13 = nullptr;

TForm13::TForm13()
    : TForm("Form13"), Memo1(new TMemo(this, "Memo1")), Button1(new TButton(this, "Button1", "Close")) {
  SetCaption("Search Status");
  setFixedSize(666, 498);  // its controls keep their places: nothing to size
  Memo1->setGeometry(10, 10, 640, 420);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->SetReadOnly(true);
  Button1->setGeometry(290, 450, 90, 28);
  Button1->OnClick = [this] { Button1Click(); };
  Button1->SetDefault(true);  // Enter presses it
}

void TForm13::Button1Click() {
  Memo1->Clear();
  EndDialog(*this, mrOk);
}
