#include "frame/Message_Form.h"

#include <QPalette>

TMessage* Message = nullptr;

TMessage::TMessage()
    : TForm("Message"),
      Label1(new TLabel(this, "Label1", "Reading")),
      Label2(new TLabel(this, "Label2", "Card No. :")),
      Label3(new TLabel(this, "Label3", "CH No. :")),
      Label4(new TLabel(this, "Label4", "0")),
      Label5(new TLabel(this, "Label5", "0")),
      Gauge1(new TGauge(this, "Gauge1")) {
  SetCaption("Message");
  setFixedSize(300, 150);
  Label1->move(20, 15);
  Label2->move(20, 50);
  Label4->move(110, 50);
  Label3->move(160, 50);
  Label5->move(240, 50);
  Gauge1->setGeometry(20, 90, 260, 20);
  // The window is shown disabled (it takes no input) but reads as an
  // enabled one: its texts and gauge keep their normal colours.
  QPalette p = palette();
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::Base, QPalette::Button,
        QPalette::Highlight, QPalette::HighlightedText})
    p.setColor(QPalette::Disabled, role, p.color(QPalette::Active, role));
  setPalette(p);
}
