#include "service/GUI2.h"

#include "platform/Placement.h"
#include "platform/Pump.h"
#include "service/Diag_Old.h"
#include "service/ZOLT_Com.h"

TForm2* Form2 = nullptr;

TForm2::TForm2()
    : TForm("Form2"),
      Form2Text2(new TLabel(this, "Form2Text2", "Subscription", false)),
      Form2Text3(new TLabel(this, "Form2Text3", "Allowed", false)),
      Form2Text4(new TLabel(this, "Form2Text4", "Disallowed", false)),
      Form2Text16(new TLabel(this, "Form2Text16", "Connection Established to ZOLT", false)),
      Form2Text17(new TLabel(this, "Form2Text17", "Awaiting Restart Command !", false)),
      lblRemovePowerToReset(
          new TLabel(this, "lblRemovePowerToReset", "Disconnect the Power for 10 seconds to Reset the Device !", false)),
      Timer1(new TTimer(this, 5000, false)),
      PageControl1(new TPageControl(this, "PageControl1")),
      TabSheet1(new TTabSheet(PageControl1, "TabSheet1", "Advanced Options")),
      TabSheet2(new TTabSheet(PageControl1, "TabSheet2", "IWU Versions")),
      TabSheet3(new TTabSheet(PageControl1, "TabSheet3", "Base Station Status")),
      TabSheet4(new TTabSheet(PageControl1, "TabSheet4", "PC/ZOLT Versions")),
      TabSheet5(new TTabSheet(PageControl1, "TabSheet5", "System Statistics")),
      TabSheet6(new TTabSheet(PageControl1, "TabSheet6", "Call Statistic")),
      TabSheet7(new TTabSheet(PageControl1, "TabSheet7", "Diagnostic")),
      TabSheet8(new TTabSheet(PageControl1, "TabSheet8", "Link Setup")),
      tsClipFromPbxDecodeSetup(new TTabSheet(PageControl1, "tsClipFromPbxDecodeSetup", "Clip from Pbx Decode Setup")),
      tsFreqHop(new TTabSheet(PageControl1, "tsFreqHop", "Frequency Hopping (2G4)")),
      tsRfpMan(new TTabSheet(PageControl1, "tsRfpMan", "RFP Management")),
      Button3(plat::PlacedButton(TabSheet1, "Button3", "Restore EEPROM Data to ZOLT", 8, 8, 200)),
      Button4(plat::PlacedButton(TabSheet1, "Button4", "Transfer Flash Code to ZOLT", 8, 40, 200)),
      Button5(plat::PlacedButton(TabSheet1, "Button5", "Change Password", 8, 72, 200)),
      Button6(plat::PlacedButton(TabSheet1, "Button6", "Restart System", 8, 104, 200)),
      Button28(plat::PlacedButton(TabSheet1, "Button28", "Clear Master EEprom", 8, 136, 200)),
      Button29(plat::PlacedButton(TabSheet1, "Button29", "Clear Slave EEprom", 8, 168, 200)),
      Button30(plat::PlacedButton(TabSheet1, "Button30", "Block New Calls", 8, 200, 200)),
      Button32(plat::PlacedButton(TabSheet1, "Button32", "Allow New Calls", 8, 232, 200)),
      GroupBox2(new TGroupBox(TabSheet1, "GroupBox2", " Retreive Default IWU Settings ")),
      IWUCardCombo(new TComboBox(GroupBox2, "IWUCardCombo", TComboBoxStyle::csDropDownList)),
      Button24(plat::PlacedButton(TabSheet7, "Button24", "RFP Diagnostic [16-31]", 8, 8, 240)),
      Button25(plat::PlacedButton(TabSheet7, "Button25", "RFP PCS Version", 8, 40, 240)),
      Button31(plat::PlacedButton(TabSheet3, "Button31", "Measure RFP Cable Delay (Chosen)", 8, 72, 240)),
      Label5(plat::PlacedLabel(TabSheet4, "Label5", "", 16, 16)),
      Label6(plat::PlacedLabel(TabSheet4, "Label6", "", 16, 36)),
      Label7(plat::PlacedLabel(TabSheet4, "Label7", "", 16, 56)),
      Label9(plat::PlacedLabel(TabSheet4, "Label9", "", 16, 96)),
      Label10(plat::PlacedLabel(TabSheet4, "Label10", "", 16, 116)),
      Label11(plat::PlacedLabel(TabSheet4, "Label11", "", 16, 136)),
      Label12(plat::PlacedLabel(TabSheet4, "Label12", "", 16, 156)),
      Label13(plat::PlacedLabel(TabSheet4, "Label13", "", 16, 176)),
      Label14(plat::PlacedLabel(TabSheet4, "Label14", "", 16, 196)),
      Label15(plat::PlacedLabel(TabSheet4, "Label15", "", 350, 96)),
      Label16(plat::PlacedLabel(TabSheet4, "Label16", "", 350, 116)),
      Label17(plat::PlacedLabel(TabSheet4, "Label17", "", 350, 136)),
      Label18(plat::PlacedLabel(TabSheet4, "Label18", "", 350, 156)),
      Label19(plat::PlacedLabel(TabSheet4, "Label19", "", 350, 176)),
      Label20(plat::PlacedLabel(TabSheet4, "Label20", "", 350, 196)),
      ComboBox3(new TComboBox(TabSheet6, "ComboBox3", TComboBoxStyle::csDropDownList)),
      Memo1(new TMemo(TabSheet8, "Memo1")) {
  SetCaption("Preferences");
  resize(715, 525);
  PageControl1->setGeometry(0, 0, 715, 525);
  GroupBox2->setGeometry(240, 8, 260, 80);
  IWUCardCombo->setGeometry(12, 32, 120, 24);
  ComboBox3->setGeometry(8, 8, 240, 24);
  Memo1->setGeometry(8, 8, 690, 440);
  Memo1->SetReadOnly(true);
  Timer1->OnTimer = [this] { Timer1Timer(); };
}

void TForm2::Timer1Timer() {
  Timer1->SetEnabled(false);
  FWaitElapsed = true;
}

void TForm2::WaitElapsed(int Ms) {
  FWaitElapsed = false;
  Timer1->SetEnabled(false);
  Timer1->SetInterval(Ms);
  Timer1->SetEnabled(true);
  // The tick ends the wait; the deadline only guards against a stopped timer.
  plat::WaitUntil([this] { return FWaitElapsed; }, Ms + 1000);
  Timer1->SetEnabled(false);
}

void AppendDiagnosticText(const QString& Line) {
  if (!Form10) return;
  TMemoLines& lines = Form10->Memo1->Lines();
  if (CmdLineOpen) {
    if (lines.Count() == 0) {
      lines.Add(Line);
      return;
    }
    const int last = lines.Count() - 1;
    const QString joined = lines.Strings(last) + Line;
    lines.Delete(last);
    lines.Add(joined);
    return;
  }
  if (!Line.isEmpty()) lines.Add(Line);
}
