#include "frame/STDMesg.h"

TSTD_Mesg* STD_Mesg = nullptr;

TSTD_Mesg::TSTD_Mesg()
    : TForm("STD_Mesg"),
      Label1(new TLabel(this, "Label1", "Cable measurement in progress", true)),
      Label2(new TLabel(this, "Label2", "Wait for the system to restart", true)),
      Label3(new TLabel(this, "Label3", "This might take a while", true)) {
  SetCaption("System Message");
}
