// The Base Station Status page of the Preferences form: the cable-delay
// measurement of chosen RFPs.
#include "platform/Placement.h"
#include "service/GUI2.h"

void TForm2::BuildBaseStationPage() {
  Button31 = plat::PlacedButton(TabSheet3, "Button31", "Measure RFP Cable Delay (Chosen)", 8, 72, 240);
}
