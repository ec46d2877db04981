// The Link Setup page of the Preferences form: the link-system text, loaded
// from the program definition's folder.
#include "service/GUI2.h"

void TForm2::BuildLinkSetupPage() {
  Memo1 = new TMemo(TabSheet8, "Memo1");
  Memo1->setGeometry(8, 8, 690, 440);
  Memo1->SetReadOnly(true);
}
