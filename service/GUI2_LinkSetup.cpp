// The Link Setup page of the Preferences form: the link-system text, loaded
// from the program definition's folder, and the assignment of this system as
// the link system once the user has read it.
#include "device/api/Comm_commands.h"
#include "frame/DialogSupport.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"
#include "service/GUI2.h"

void TForm2::BuildLinkSetupPage() {
  Memo1 = new TMemo(TabSheet8, "Memo1");
  Memo1->setGeometry(8, 8, 690, 340);
  Memo1->SetReadOnly(true);
  Label26 = plat::PlacedLabel(TabSheet8, "Label26", "Please read the text above carefully ", 8, 360);
  Label27 = plat::PlacedLabel(TabSheet8, "Label27", "Have you read the text", 8, 392);
  Button26 = plat::PlacedButton(TabSheet8, "Button26", "OK", 220, 386, 85);
  Label28 = plat::PlacedLabel(TabSheet8, "Label28", "The setup is completed by pressing \"Assign as link system\"", 8,
                              392);
  Label28->SetVisible(false);
  Button27 = plat::PlacedButton(TabSheet8, "Button27", "Assign as link system", 8, 418, 200);
  Button27->SetVisible(false);
  Button26->OnClick = [this] { Button26Click(); };
  Button27->OnClick = [this] { Button27Click(); };
}

void TForm2::Button26Click() {
  Button27->SetVisible(true);
  Label28->SetVisible(true);
  Label27->SetVisible(false);
  Button26->SetVisible(false);
}

void TForm2::Button27Click() {
  if (RefusedWhileLinkBusy()) return;
  // The controller restarts once it has answered; without an answer the form stays.
  if (AssignLinkSystem(1) < 0) {
    ShowRequestFailed(Form2Text1->Caption());
    return;
  }
  ReturnToWelcomePage();
  ShowAwaitingRestart();
}
