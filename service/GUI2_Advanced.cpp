// The Advanced Options page of the Preferences form: EEPROM restore and flash
// download, password change, restart, EEPROM clears, blocking of new calls
// and the default IWU settings.
#include "platform/Placement.h"
#include "service/GUI2.h"

void TForm2::BuildAdvancedPage() {
  Button3 = plat::PlacedButton(TabSheet1, "Button3", "Restore EEPROM Data to ZOLT", 8, 8, 200);
  Button4 = plat::PlacedButton(TabSheet1, "Button4", "Transfer Flash Code to ZOLT", 8, 40, 200);
  Button5 = plat::PlacedButton(TabSheet1, "Button5", "Change Password", 8, 72, 200);
  Button6 = plat::PlacedButton(TabSheet1, "Button6", "Restart System", 8, 104, 200);
  Button28 = plat::PlacedButton(TabSheet1, "Button28", "Clear Master EEprom", 8, 136, 200);
  Button29 = plat::PlacedButton(TabSheet1, "Button29", "Clear Slave EEprom", 8, 168, 200);
  Button30 = plat::PlacedButton(TabSheet1, "Button30", "Block New Calls", 8, 200, 200);
  Button32 = plat::PlacedButton(TabSheet1, "Button32", "Allow New Calls", 8, 232, 200);
  GroupBox2 = new TGroupBox(TabSheet1, "GroupBox2", " Retreive Default IWU Settings ");
  GroupBox2->setGeometry(240, 8, 260, 80);
  IWUCardCombo = new TComboBox(GroupBox2, "IWUCardCombo", TComboBoxStyle::csDropDownList);
  IWUCardCombo->setGeometry(12, 32, 120, 24);
}
