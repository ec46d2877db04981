#include "frame/language.h"

#include "device/DeviceTexts.h"

TForm14* Form14 = nullptr;

namespace {

// The hidden label of a device text, with its designed caption.
TLabel* TextLabel(QWidget* form, TDeviceText id) {
  return new TLabel(form, DeviceTextLabelName(id), DesignedDeviceText(id), false);
}

}  // namespace

TForm14::TForm14()
    : TForm("Form14"),
      CommText1(TextLabel(this, TDeviceText::CommText1)),
      CommText2(TextLabel(this, TDeviceText::CommText2)),
      CommText3(TextLabel(this, TDeviceText::CommText3)),
      CommText4(TextLabel(this, TDeviceText::CommText4)),
      CommText5(TextLabel(this, TDeviceText::CommText5)),
      CommText6(TextLabel(this, TDeviceText::CommText6)),
      CommText7(TextLabel(this, TDeviceText::CommText7)),
      CommText8(TextLabel(this, TDeviceText::CommText8)),
      CommText9(TextLabel(this, TDeviceText::CommText9)),
      CommText10(TextLabel(this, TDeviceText::CommText10)),
      CommText11(TextLabel(this, TDeviceText::CommText11)),
      CommText12(TextLabel(this, TDeviceText::CommText12)),
      CommText13(TextLabel(this, TDeviceText::CommText13)),
      CommText14(TextLabel(this, TDeviceText::CommText14)),
      CommText15(TextLabel(this, TDeviceText::CommText15)),
      CommText16(TextLabel(this, TDeviceText::CommText16)),
      CommText17(TextLabel(this, TDeviceText::CommText17)),
      CommText18(TextLabel(this, TDeviceText::CommText18)),
      CommText19(TextLabel(this, TDeviceText::CommText19)),
      CommText20(TextLabel(this, TDeviceText::CommText20)),
      CommText21(TextLabel(this, TDeviceText::CommText21)),
      CommText22(TextLabel(this, TDeviceText::CommText22)),
      CommText23(TextLabel(this, TDeviceText::CommText23)),
      CommText24(TextLabel(this, TDeviceText::CommText24)),
      CommText25(TextLabel(this, TDeviceText::CommText25)),
      CommText26(TextLabel(this, TDeviceText::CommText26)),
      CommText27(TextLabel(this, TDeviceText::CommText27)),
      CommText28(TextLabel(this, TDeviceText::CommText28)),
      CommText29(TextLabel(this, TDeviceText::CommText29)),
      CommText30(TextLabel(this, TDeviceText::CommText30)),
      CommText31(TextLabel(this, TDeviceText::CommText31)),
      FuncText1(TextLabel(this, TDeviceText::FuncText1)),
      FuncText2(TextLabel(this, TDeviceText::FuncText2)),
      FuncText3(TextLabel(this, TDeviceText::FuncText3)),
      FuncText4(TextLabel(this, TDeviceText::FuncText4)),
      FuncText5(TextLabel(this, TDeviceText::FuncText5)),
      FuncText6(TextLabel(this, TDeviceText::FuncText6)),
      FuncText7(TextLabel(this, TDeviceText::FuncText7)),
      FuncText8(TextLabel(this, TDeviceText::FuncText8)),
      FuncText9(TextLabel(this, TDeviceText::FuncText9)),
      FuncText10(TextLabel(this, TDeviceText::FuncText10)),
      FuncText11(TextLabel(this, TDeviceText::FuncText11)),
      FuncText12(TextLabel(this, TDeviceText::FuncText12)),
      FuncText13(TextLabel(this, TDeviceText::FuncText13)),
      FuncText14(TextLabel(this, TDeviceText::FuncText14)),
      FuncText15(TextLabel(this, TDeviceText::FuncText15)),
      FuncText16(TextLabel(this, TDeviceText::FuncText16)),
      FuncText17(TextLabel(this, TDeviceText::FuncText17)) {
  SetCaption("Language Definition :");
}
