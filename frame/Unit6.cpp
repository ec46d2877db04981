/*
 * The Com Settings dialog: FormShow copies the welcome window's port and mode labels into the
 * fields. OK checks the port name and sets LogEnabled and BaudSelect. When VACom exists, OK closes
 * and reopens the link on the chosen port and writes the settings file; with no VACom the write
 * waits for WritePendingSettings, which the start step calls once it has opened the port. Either
 * way the welcome window's labels take the new port and mode.
 */
#include "frame/Unit6.h"

#include <exception>

#include "device/link/Comm_exchange.h"
#include "device/link/Comm_unit.h"
#include "frame/DialogSupport.h"
#include "frame/Upstart.h"
#include "platform/Application.h"
#include "platform/DialogsTranslation.h"

TForm6* Form6 = nullptr;

TForm6::TForm6()
    : TForm("Form6"),
      ComboBox1(new TComboBox(this, "ComboBox1", TComboBoxStyle::csDropDown)),
      ComboBox2(new TComboBox(this, "ComboBox2", TComboBoxStyle::csDropDown)),
      ComboBox3(new TComboBox(this, "ComboBox3", TComboBoxStyle::csDropDownList)),
      CheckBox1(new TCheckBox(this, "CheckBox1", "Enable Log")),
      Button1(new TButton(this, "Button1", "OK")),
      Label1(new TLabel(this, "Label1", "Port")),
      Label2(new TLabel(this, "Label2", "Mode")),
      Label3(new TLabel(this, "Label3", "Baud")) {
  SetCaption("Com Settings");
  setFixedSize(187, 210);
  SetBorder(TBorderStyle::bsDialog);
  // Ten choices, COM1 to COM10; the combo is editable, so other names can be typed, and they are
  // checked on OK.
  for (int i = 1; i <= 10; ++i) ComboBox1->Items().Add(QStringLiteral("COM%1").arg(i));
  ComboBox1->SetText(QStringLiteral("COM1"));
  ComboBox2->Items().Add(QStringLiteral("DIRECT"));
  ComboBox2->Items().Add(QStringLiteral("MODEM"));
  ComboBox2->SetText(QStringLiteral("DIRECT"));
  ComboBox3->Items().Add(QStringLiteral("br19200"));
  ComboBox3->Items().Add(QStringLiteral("br9600"));
  Label1->move(10, 12);
  ComboBox1->setGeometry(60, 8, 110, 24);
  Label2->move(10, 44);
  ComboBox2->setGeometry(60, 40, 110, 24);
  Label3->move(10, 76);
  ComboBox3->setGeometry(60, 72, 110, 24);
  CheckBox1->setGeometry(10, 106, 160, 22);
  Button1->setGeometry(50, 150, 80, 28);
  Button1->OnClick = [this] { Button1Click(); };
  Button1->SetDefault(true);  // Enter presses it
}

void TForm6::FormCreate() { ComboBox3->SetItemIndex(0); }

void TForm6::FormShow() {
  // The fields show the port and mode in use, so that changing only the baud
  // rate or the log switch keeps them.
  if (Form3) {
    ComboBox1->SetText(Form3->Label3->Caption());
    ComboBox2->SetText(Form3->Label4->Caption());
  }
}

void TForm6::Button1Click() {
  const QString port = ComboBox1->Text();
  const QString mode = ComboBox2->Text();
  const QString problem = PortNameProblem(port);
  if (!problem.isEmpty()) {
    TranslatedMessageDlg(problem, mtError, mbOK);
    return;
  }
  LogEnabled = CheckBox1->Checked();
  // br19200 gives 1 and br9600 gives 2.
  BaudSelect = ComboBox3->Text() == QLatin1String("br9600") ? 2 : 1;

  if (VACom) {
    // Polling that ran before the reopen goes on afterwards.
    const bool polling = Exchange.KeepAliveOn();
    // An open port is purged and closed first; OpenLink then opens the chosen one.
    if (VACom->Active()) {
      VACom->PurgeReadWrite();
      VACom->Close();
    }
    try {
      OpenLink(port);
    } catch (const std::exception& e) {
      // The settings file keeps the values that worked; the dialog stays.
      plat::ShowException(e);
      return;
    }
    if (polling) Exchange.SetKeepAlive(true);
    // Cleared before the write, so a failed write is reported here and is not tried again by
    // WritePendingSettings.
    FSettingsPending = false;
    const QString failed = WriteComSettings(port, mode);
    if (!failed.isEmpty()) TranslatedMessageDlg(failed, mtError, mbOK);
  } else {
    FSettingsPending = true;
  }
  if (Form3) {
    Form3->Label3->SetCaption(port);
    Form3->Label4->SetCaption(mode);
  }
  EndDialog(*this, mrOk);
}

void TForm6::WritePendingSettings() {
  // Writes at most once: the flag is cleared before the write. Nothing is done without Form3,
  // whose labels hold the values to write.
  if (!FSettingsPending || !Form3) return;
  FSettingsPending = false;
  const QString failed = WriteComSettings(Form3->Label3->Caption(), Form3->Label4->Caption());
  if (!failed.isEmpty()) TranslatedMessageDlg(failed, mtError, mbOK);
}
