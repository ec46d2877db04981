// The PC/ZOLT Versions page of the Preferences form: the program version
// texts and the controller identity, filled when the program definition is
// applied.
#include "platform/Placement.h"
#include "service/GUI2.h"

void TForm2::BuildVersionsPage() {
  Label5 = plat::PlacedLabel(TabSheet4, "Label5", "", 16, 16);
  Label6 = plat::PlacedLabel(TabSheet4, "Label6", "", 16, 36);
  Label7 = plat::PlacedLabel(TabSheet4, "Label7", "", 16, 56);
  Label9 = plat::PlacedLabel(TabSheet4, "Label9", "", 16, 96);
  Label10 = plat::PlacedLabel(TabSheet4, "Label10", "", 16, 116);
  Label11 = plat::PlacedLabel(TabSheet4, "Label11", "", 16, 136);
  Label12 = plat::PlacedLabel(TabSheet4, "Label12", "", 16, 156);
  Label13 = plat::PlacedLabel(TabSheet4, "Label13", "", 16, 176);
  Label14 = plat::PlacedLabel(TabSheet4, "Label14", "", 16, 196);
  Label15 = plat::PlacedLabel(TabSheet4, "Label15", "", 350, 96);
  Label16 = plat::PlacedLabel(TabSheet4, "Label16", "", 350, 116);
  Label17 = plat::PlacedLabel(TabSheet4, "Label17", "", 350, 136);
  Label18 = plat::PlacedLabel(TabSheet4, "Label18", "", 350, 156);
  Label19 = plat::PlacedLabel(TabSheet4, "Label19", "", 350, 176);
  Label20 = plat::PlacedLabel(TabSheet4, "Label20", "", 350, 196);
}
