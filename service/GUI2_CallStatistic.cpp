// The Call Statistic page of the Preferences form: the statistic list, filled
// when the program definition is applied.
#include "service/GUI2.h"

void TForm2::BuildCallStatisticPage() {
  ComboBox3 = new TComboBox(TabSheet6, "ComboBox3", TComboBoxStyle::csDropDownList);
  ComboBox3->setGeometry(8, 8, 240, 24);
}
