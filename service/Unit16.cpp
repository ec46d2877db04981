/*
 * Reads and writes the controller's line impedance byte through a window of eight check boxes.
 * Boxes gives the boxes in line order, and both CheckedMask and Button1Click map box i to bit 0x80
 * >> i, so a read ticks exactly the boxes that a write of the same byte would send. Each write
 * goes through Write, which refuses while the link is busy, writes the byte and, when the
 * controller accepted it, reads it back through Button1Click before showing the done message.
 */
#include "frame/DialogSupport.h"
#include "service/Unit16.h"

#include "device/api/Comm_commands.h"
#include "platform/DialogsTranslation.h"

TForm16* Form16 = nullptr;

namespace {

QString BitsText(std::uint8_t mask) { return QStringLiteral("%1").arg(mask, 8, 2, QLatin1Char('0')); }

}  // namespace

TForm16::TForm16()
    : TForm("Form16"),
      Button1(new TButton(this, "Button1", "Impedance Read")),
      Button2(new TButton(this, "Button2", "Set all lines to Real")),
      Button3(new TButton(this, "Button3", "Set all lines to Complex")),
      Button4(new TButton(this, "Button4", "Write Setup:")),
      CheckBox1(new TCheckBox(this, "CheckBox1", "Line 1")),
      CheckBox2(new TCheckBox(this, "CheckBox2", "Line 2")),
      CheckBox3(new TCheckBox(this, "CheckBox3", "Line 3")),
      CheckBox4(new TCheckBox(this, "CheckBox4", "Line 4")),
      CheckBox5(new TCheckBox(this, "CheckBox5", "Line 5")),
      CheckBox6(new TCheckBox(this, "CheckBox6", "Line 6")),
      CheckBox7(new TCheckBox(this, "CheckBox7", "Line 7")),
      CheckBox8(new TCheckBox(this, "CheckBox8", "Line 8")),
      Label1(new TLabel(this, "Label1", "Real (ticked) or complex, lines 1 to 8:")),
      Label2(new TLabel(this, "Label2", "--------")),
      Form16Text1(new TLabel(this, "Form16Text1", "Error reading Impedance settings.", false)),
      Form16Text2(new TLabel(this, "Form16Text2", "Please try again !", false)),
      Form16text3(new TLabel(this, "Form16text3", "All lines set to REAL", false)),
      Form16Text4(new TLabel(this, "Form16Text4", "The request was not answerred.", false)),
      Form16Text5(new TLabel(this, "Form16Text5", "All lines set to COMPLEX", false)),
      Form16Text6(new TLabel(this, "Form16Text6", "Individuel line setup used", false)) {
  SetCaption("Impedance Setup:");
  setFixedSize(360, 212);
  Label1->move(12, 10);
  const auto boxes = Boxes();
  for (std::size_t i = 0; i < boxes.size(); ++i)
    boxes[i]->setGeometry(12 + 85 * int(i % 4), 34 + 28 * int(i / 4), 80, 22);
  Label2->move(12, 100);
  Button1->setGeometry(12, 130, 160, 28);
  Button4->setGeometry(188, 130, 160, 28);
  Button2->setGeometry(12, 170, 160, 28);
  Button3->setGeometry(188, 170, 160, 28);
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
}

std::array<TCheckBox*, 8> TForm16::Boxes() const {
  return {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8};
}

std::uint8_t TForm16::CheckedMask() const {
  std::uint8_t mask = 0;
  const auto boxes = Boxes();
  for (std::size_t i = 0; i < boxes.size(); ++i)
    if (boxes[i]->Checked()) mask |= std::uint8_t(0x80 >> i);
  return mask;
}

void TForm16::Button1Click() {
  if (RefusedWhileLinkBusy()) return;
  const int value = ReadImpedance();
  // A negative result means the read failed; the boxes and Label2 keep what they showed before.
  if (value < 0) {
    ShowRequestFailed(Form16Text1->Caption() + QLatin1Char(' ') + Form16Text2->Caption());
    return;
  }
  const auto mask = static_cast<std::uint8_t>(value);
  Label2->SetCaption(BitsText(mask));
  const auto boxes = Boxes();
  for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i]->SetChecked(mask & (0x80 >> i));
}

void TForm16::Write(std::uint8_t Mask, const TLabel& Done) {
  if (RefusedWhileLinkBusy()) return;
  if (WriteImpedance(Mask) != 0) {
    ShowRequestFailed(Form16Text4->Caption() + QLatin1Char(' ') + Form16Text2->Caption());
    return;
  }
  // The read-back shows what the controller now holds; should it fail, its own message appears and
  // the done message still follows.
  Button1Click();
  TranslatedShowMessage(Done.Caption());
}

// Every bit set: all eight lines real.
void TForm16::Button2Click() { Write(0xFF, *Form16text3); }

void TForm16::Button3Click() { Write(0x00, *Form16Text5); }

void TForm16::Button4Click() { Write(CheckedMask(), *Form16Text6); }
