// The IWU Versions page of the Preferences form: the version of each IWU
// card, read again from the controller for a card not known yet.
#include "device/flows/Func_Layer.h"
#include "device/model/ZOLT_Classes.h"
#include "platform/Placement.h"
#include "service/GUI2.h"

void TForm2::BuildIwuVersionsPage() {
  plat::PlacedLabel(TabSheet2, "Label2", "Present IWU Cards Versions", 16, 8);
  IwuCardList = new TListBox(TabSheet2, "IwuCardList");
  IwuCardList->setGeometry(16, 30, 400, 400);
  Form2Text5 = plat::HiddenLabel(this, "Form2Text5", "Card");
  Form2Text6 = plat::HiddenLabel(this, "Form2Text6", "Software V.");
  Form2Text7 = plat::HiddenLabel(this, "Form2Text7", "is not present");
  TabSheet2->OnShow = [this] { TabSheet2Show(); };
}

namespace {

QString CardName(int C) {
  // Gives the name of card C, or "0" when there is no system or no such card. TabSheet2Show takes
  // "0" as a card not known yet.
  const TIWUCard* card = ZoltSystem ? ZoltSystem->Card(C) : nullptr;
  return card ? card->GetName() : QStringLiteral("0");
}

}  // namespace

void TForm2::TabSheet2Show() {
  // Small systems skip the page, so the list keeps whatever it held before.
  if (SmallSystem) return;
  IwuCardList->Clear();
  // Cards 0-15 are listed when a slave is present, 0-7 without one.
  const int last = ZoltSlave ? 15 : 7;
  for (int c = 0; c <= last; ++c) {
    const QString head = Form2Text5->Caption() + QLatin1Char(' ') + QString::number(c) + QStringLiteral(": ");
    QString name = CardName(c);
    if (name == QLatin1String("0")) {
      // An unknown card is read again from the controller once and looked up again. If it is still
      // "0", the card is listed as not present.
      ReadIwuCardVersions(c);
      name = CardName(c);
      if (name == QLatin1String("0")) {
        IwuCardList->Items().Add(head + Form2Text7->Caption() + QLatin1Char(' '));
        continue;
      }
    }
    IwuCardList->Items().Add(head + Form2Text6->Caption() + QLatin1Char(' ') + name);
  }
}
