#pragma once
// The System Message window: three lines, no close button.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TSTD_Mesg : public TForm {
  Q_OBJECT
 public:
  TSTD_Mesg();

  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;

  void FormShow() override;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

extern TSTD_Mesg* STD_Mesg;
