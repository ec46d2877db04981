/*
 * A fixed-size editor for one translation: FormShow fills it from DefaultText and TranslatedText
 * and shows both lengths, and Edit2Change keeps the translation's length current. Done stores the
 * edited text in TranslatedText, while Cancel clears it; each then sets the modal result that ends
 * the dialog.
 */
#include "frame/Unit15.h"

#include "frame/language.h"
#include "platform/Placement.h"

TForm15* Form15 = nullptr;

using plat::PlacedButton;
using plat::PlacedLabel;

TForm15::TForm15()
    : TForm("Form15"),
      Label1(PlacedLabel(this, "Label1", "Default Text :", 10, 12)),
      Edit1(plat::PlacedEdit(this, "Edit1", 0, 10, 32, 460)),
      Label3(PlacedLabel(this, "Label3", "Recommended length of text:", 10, 62)),
      Label4(PlacedLabel(this, "Label4", QString(), 250, 62)),
      Label2(PlacedLabel(this, "Label2", "TranslatedText :", 10, 92)),
      Edit2(plat::PlacedEdit(this, "Edit2", 0, 10, 112, 460)),
      Label5(PlacedLabel(this, "Label5", "Current length of text :", 10, 142)),
      Label6(PlacedLabel(this, "Label6", QString(), 250, 142)),
      Button1(PlacedButton(this, "Button1", "Done", 150, 176, 85)),
      Button2(PlacedButton(this, "Button2", "Cancel", 245, 176, 85)) {
  SetCaption("Form15");
  setFixedSize(480, 214);
  Edit1->SetReadOnly(true);
  Edit2->OnChange = [this] { Edit2Change(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button1->SetDefault(true);  // Enter presses it
  Button2->OnClick = [this] { Button2Click(); };
}

void TForm15::FormShow() {
  Edit1->SetText(DefaultText);
  Label4->SetCaption(QString::number(DefaultText.size()));
  Edit2->SetText(TranslatedText);
  // Called directly so that Label6 shows the loaded translation's length from the start, for
  // example 12 for a 12-character text.
  Edit2Change();
}

void TForm15::Edit2Change() { Label6->SetCaption(QString::number(Edit2->Text().size())); }

void TForm15::Button1Click() {
  TranslatedText = Edit2->Text();
  SetModalResult(mrOk);
}

void TForm15::Button2Click() {
  // After Cancel the caller finds an empty translation, not the text it put in.
  TranslatedText.clear();
  SetModalResult(mrCancel);
}
