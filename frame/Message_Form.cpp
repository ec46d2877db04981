#include "frame/Message_Form.h"

TMessage* Message = nullptr;

TMessage::TMessage()
    : TForm("Message") {
  SetCaption("Message");
}
