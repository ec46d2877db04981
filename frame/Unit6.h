#pragma once
// Com Settings: chooses and reopens the serial port, the baud rate and the
// protocol log.
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm6 : public TForm {
  Q_OBJECT
 public:
  TForm6();

  TComboBox* ComboBox1;  // port
  TComboBox* ComboBox2;  // mode
  TComboBox* ComboBox3;  // baud
  TCheckBox* CheckBox1;  // Enable Log
  TButton* Button1;      // OK
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;

  void FormCreate() override;
  void FormShow() override;
  void Button1Click();

  // Settings chosen before any port was opened are written to the settings
  // file once the start step has opened the port with them.
  void WritePendingSettings();

 private:
  bool FSettingsPending = false;
};

extern TForm6* Form6;
