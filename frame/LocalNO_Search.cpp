/*
 * Builds the User Search dialog and returns its result through the global UserSearchText. Search
 * stores the typed text and ends the dialog with mrOk. Cancel clears the text and ends with
 * mrCancel. An empty entry clears it, shows the Form18Text1 message and leaves the dialog open for
 * another try.
 */
#include "frame/LocalNO_Search.h"

#include "frame/DialogSupport.h"
#include "platform/DialogsTranslation.h"

TForm18* Form18 = nullptr;
QString UserSearchText;

TForm18::TForm18()
    : TForm("Form18"),
      Label1(new TLabel(this, "Label1", "Local No to search for:")),
      Edit1(new TEdit(this, "Edit1")),
      Button1(new TButton(this, "Button1", "Search")),
      Button2(new TButton(this, "Button2", "Cancel")),
      Form18Text1(new TLabel(this, "Form18Text1", "This is not a valid Local No.", false)),
      Form18text2(new TLabel(this, "Form18text2", "Local No to search for:", false)),
      Form18Text3(new TLabel(this, "Form18Text3", "LID No. to Search for :", false)),
      Form18Text4(new TLabel(this, "Form18Text4", "The number is out of range !", false)),
      Form18Text5(new TLabel(this, "Form18Text5", "This is not a number !", false)) {
  SetCaption("User Search");
  setFixedSize(280, 150);
  Label1->move(20, 20);
  Edit1->setGeometry(20, 45, 240, 24);
  Button1->setGeometry(40, 95, 90, 28);
  Button2->setGeometry(150, 95, 90, 28);
  Button1->OnClick = [this] { Button1Click(); };
  Button1->SetDefault(true);  // Enter presses it
  Button2->OnClick = [this] { Button2Click(); };
}

void TForm18::Button1Click() {
  // Only emptiness is tested here; any other text is stored exactly as typed.
  if (Edit1->Text().isEmpty()) {
    // Cleared so that a text from an earlier search does not read as this one.
    UserSearchText.clear();
    TranslatedShowMessage(Form18Text1->Caption());
    return;
  }
  UserSearchText = Edit1->Text();
  EndDialog(*this, mrOk);
}

void TForm18::Button2Click() {
  UserSearchText.clear();
  EndDialog(*this, mrCancel);
}
