#pragma once
// The impedance setup: the controller's line impedance byte, one bit per line
// (bit 7 line 1 down to bit 0 line 8; set = real, clear = complex).
#include <array>
#include <cstdint>

#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm16 : public TForm {
  Q_OBJECT
 public:
  TForm16();

  void Button1Click();  // Impedance Read
  void Button2Click();  // Set all lines to Real
  void Button3Click();  // Set all lines to Complex
  void Button4Click();  // Write Setup:

  // The byte the check boxes give (CheckBox1 bit 7).
  std::uint8_t CheckedMask() const;

  TButton *Button1, *Button2, *Button3, *Button4;
  TCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5, *CheckBox6, *CheckBox7, *CheckBox8;
  TLabel *Label1, *Label2;

  // Message texts.
  TLabel *Form16Text1, *Form16Text2, *Form16text3, *Form16Text4, *Form16Text5, *Form16Text6;

 private:
  std::array<TCheckBox*, 8> Boxes() const;
  // Writes the byte; when the controller accepted it, reads it back and shows Done.
  void Write(std::uint8_t Mask, const TLabel& Done);
};

extern TForm16* Form16;
