#include "mainwin/GUI.h"

TForm1* Form1 = nullptr;

namespace {
TLabel* MessageLabel(QWidget* form, const char* name, const char* text) {
  return new TLabel(form, name, text, false);
}
}  // namespace

TForm1::TForm1()
    : TForm("Form1"),
      Timer1(new TTimer(this, 30000, false)),
      Restarttimer(new TTimer(this, 10000, false)),
      PageControl1(new TPageControl(this, "PageControl1")),
      TabSheet3(new TTabSheet(PageControl1, "TabSheet3", "ISDN / VoIP Registration")),
      ISDNUserGrid(new TStringGrid(TabSheet3, "ISDNUserGrid")),
      TabSheet1(new TTabSheet(PageControl1, "TabSheet1", "Welcome")),
      ListBox3(new TListBox(TabSheet1, "ListBox3")),
      ProgressBar1(new TProgressBar(TabSheet1, "ProgressBar1")),
      Memo2(new TMemo(this, "Memo2")),
      ZOLTIWUCombo(new TComboBox(this, "ZOLTIWUCombo", TComboBoxStyle::csDropDownList)),
      Form1lblError(MessageLabel(this, "Form1lblError", "Error!!")),
      Form1lbl_ISDN_IWU_Error_01(MessageLabel(this, "Form1lbl_ISDN_IWU_Error_01", "Local number not found (Error 0x01)")),
      Form1lbl_ISDN_IWU_Error_02(MessageLabel(this, "Form1lbl_ISDN_IWU_Error_02", "IPEI not found (Error 0x02)")),
      Form1lbl_ISDN_IWU_Error_04(MessageLabel(this, "Form1lbl_ISDN_IWU_Error_04", "Internal use (Error 0x04)")),
      Form1lbl_ISDN_IWU_Error_08(MessageLabel(this, "Form1lbl_ISDN_IWU_Error_08", "No more users allowed (Error 0x08)")),
      Form1lbl_ISDN_IWU_Error_10(MessageLabel(this, "Form1lbl_ISDN_IWU_Error_10", "No card present (Error 0x10)")),
      Form1lbl_ISDN_IWU_Error_20(MessageLabel(this, "Form1lbl_ISDN_IWU_Error_20", "Internal Use (Error 0x20)")),
      Form1lbl_ISDN_IWU_Error_40(MessageLabel(this, "Form1lbl_ISDN_IWU_Error_40", "Local number not valid (Error 0x40)")),
      Form1lbl_ISDN_IWU_Error_80(MessageLabel(this, "Form1lbl_ISDN_IWU_Error_80", "IPEI not valid (Error 0x80)")),
      Form1Iwu21(MessageLabel(this, "Form1Iwu21", "Status message level set to :")) {
  SetCaption("ZOLT Administration Program");
  Timer1->setObjectName("Timer1");
  Timer1->OnTimer = [this] { Timer1Timer(); };
  Restarttimer->setObjectName("Restarttimer");
  TabSheet3->SetTabVisible(false);
}

void TForm1::Timer1Timer() {
  Timer1->SetEnabled(false);
  WaitTimedOut = true;
}

void TForm1::StoreNicCardStatus(const std::uint8_t* Data, int Len) {
  // Data bytes start at Data[4]: valid, part, users (low byte first), two
  // 32-bit numbers (high byte first). Bytes past Len read as 0.
  auto at = [&](int i) -> std::uint32_t { return i < Len ? Data[i] : 0; };
  auto be32 = [&](int i) { return at(i) << 24 | at(i + 1) << 16 | at(i + 2) << 8 | at(i + 3); };
  if (Len < 6) return;
  const std::uint32_t part = at(5);
  if (part > 2) return;
  const bool valid = at(4) == 1;
  const std::uint16_t users = valid ? static_cast<std::uint16_t>(at(6) + 256 * at(7)) : 0;
  const std::uint32_t info1 = valid ? be32(8) : 0;
  const std::uint32_t info2 = valid ? be32(12) : 0;
  TNicCardStatus& s = FNicCardStatus;
  if (part < 2) {
    s.FIsMaster = part != 0;
    s.FMasterValid = valid;
    s.FMasterUsers = users;
    s.FMasterInfo1 = info1;
    s.FMasterInfo2 = info2;
    s.FMasterRead = true;
  } else {
    s.FSlaveValid = valid;
    s.FSlaveUsers = users;
    s.FSlaveInfo1 = info1;
    s.FSlaveInfo2 = info2;
    s.FSlaveRead = true;
  }
}
