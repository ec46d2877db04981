#include "frame/STDMesg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>

#include "device/link/Comm_unit.h"
#include "service/Back_Rest.h"

TSTD_Mesg* STD_Mesg = nullptr;

TSTD_Mesg::TSTD_Mesg()
    : TForm("STD_Mesg"),
      Label1(new TLabel(this, "Label1", "Cable measurement in progress", true)),
      Label2(new TLabel(this, "Label2", "Wait for the system to restart", true)),
      Label3(new TLabel(this, "Label3", "This might take a while", true)) {
  SetCaption("System Message");
  // No system buttons: the user cannot close it.
  setFixedSize(296, 207);
  SetBorder(TBorderStyle::bsSingle, 0);
  Label1->move(20, 30);
  Label2->move(20, 80);
  Label3->move(20, 130);
}

void TSTD_Mesg::FormShow() {
  if (QApplication::overrideCursor())
    QApplication::changeOverrideCursor(Qt::WaitCursor);
  else
    QApplication::setOverrideCursor(Qt::WaitCursor);
  if (Form7 && Form7->Visible()) Form7->Hide();
  if (Link.RestartExpected) SendEnq();
}

void TSTD_Mesg::closeEvent(QCloseEvent* e) {
  // The windows that open it close it from code; the user cannot (Alt+F4).
  if (e->spontaneous()) {
    e->ignore();
    return;
  }
  TForm::closeEvent(e);
}

void TSTD_Mesg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) return;  // Escape does not close it either
  TForm::keyPressEvent(e);
}
