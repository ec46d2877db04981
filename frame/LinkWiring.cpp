/*
 * Implements the device layer's event interface against the program's global windows and keeps the
 * table of labels that device texts are read from. InstallLinkWiring fills the table through
 * ForEachTextLabel, then publishes the one TWindowLinkEvents object as LinkEvents.
 * RemoveLinkWiring withdraws that pointer first and then clears the table. The events test the
 * global window pointers before using them, so an event for an absent window does nothing or
 * returns null. Labels are held through QPointer, so a label destroyed with its window reads as
 * null, and DeviceText falls back to the designed text.
 */
#include "frame/LinkWiring.h"

#include <QPointer>
#include <QTextDocument>
#include <QWidget>
#include <array>
#include <initializer_list>

#include "device/events/DeviceTexts.h"
#include "device/events/LinkEvents.h"
#include "frame/Dialer.h"
#include "frame/Password_GUI.h"
#include "frame/STDMesg.h"
#include "frame/Status_Sort.h"
#include "frame/Unit6.h"
#include "frame/Upstart.h"
#include "frame/language.h"
#include "mainwin/GUI.h"
#include "mainwin/Ph_Book.h"
#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/DialogsTranslation.h"
#include "platform/Pump.h"
#include "service/Back_Rest.h"
#include "service/Debug.h"
#include "service/Diag_Old.h"
#include "service/GUI2.h"
#include "service/Iwu_Option.h"
#include "service/ZOLT_Com.h"

namespace {

// The labels the device texts come from; a label that goes with its window
// falls back to the designed text.
std::array<QPointer<const TLabel>, DeviceTextCount> TextLabels;

// The slot index is the enum's value, from 0 up to DeviceTextCount - 1.
void SetDeviceTextLabel(TDeviceText Id, const TLabel* Label) { TextLabels[static_cast<int>(Id)] = Label; }

// A null form counts as not visible, so callers may pass a global pointer that was never set.
bool Visible(const TForm* form) { return form && form->Visible(); }

void CloseIfVisible(TForm* form) {
  if (Visible(form)) form->Close();
}

class TWindowLinkEvents : public ILinkEvents {
 public:
  void DeviceModelGone() override {
    if (Form1) Form1->DeviceModelGone();
  }

  void StartRestartTimer() override {
    if (Form1 && Form1->Restarttimer) Form1->Restarttimer->SetEnabled(true);
  }

  void HideWelcomeWindow() override {
    if (Visible(Form3)) Form3->Hide();
  }

  void CloseWorkingWindows(TWorkingWindows Which) override {
    // Under RestartOrder, Form6, Form7 and Form9 close with the rest in list order. Otherwise
    // Form6 and Form9 stay open, and Form7's transfer timer is stopped before it closes.
    if (Which == TWorkingWindows::RestartOrder) {
      for (TForm* form : std::initializer_list<TForm*>{Form2, Form6, Form10, Form11, Form12, Form13, Form7, Form9})
        CloseIfVisible(form);
    } else {
      for (TForm* form : std::initializer_list<TForm*>{Form2, Form10, Form11, Form12, Form13}) CloseIfVisible(form);
      if (Visible(Form7)) {
        StopTransferTimer();
        Form7->Close();
      }
    }
    // In both cases the command-mode window and the system message close as well.
    if (Visible(Sio)) {
      plat::Terminate();
      Sio->Close();
    }
    CloseIfVisible(STD_Mesg);
  }

  void StopTransferTimer() override {
    if (Form7 && Form7->Timer1) Form7->Timer1->SetEnabled(false);
  }

  void ShowWelcomePage() override {
    if (!Form1 || !Form1->TabSheet1) return;
    Form1->TabSheet1->SetTabVisible(true);
    Form1->TabSheet1->SetEnabled(true);
  }

  void ResetIsdnPage() override {
    if (Form1) Form1->ISDNUserGrid->SetTag(0);
  }

  void ShowSystemMessage(const QString& Line1, const QString& Line2, const QString& Line3, bool Locked) override {
    if (!STD_Mesg) return;
    STD_Mesg->Label1->SetCaption(Line1);
    STD_Mesg->Label2->SetCaption(Line2);
    STD_Mesg->Label3->SetCaption(Line3);
    // A locked call disables the window so it takes no input; an unlocked call leaves the enabled
    // state as it was.
    if (Locked) STD_Mesg->setEnabled(false);
    STD_Mesg->Show();
  }

  bool SystemMessageVisible() const override { return Visible(STD_Mesg); }

  void LinkReset() override { IwuDatabaseLoaded = false; }

  void PortLost() override {
    // Told from inside the port's or a wait's handling: the box comes after.
    if (Form8) QMetaObject::invokeMethod(Form8, [] { Form8->ShowPortLost(); }, Qt::QueuedConnection);
  }

  void ShowCommandModeWindow() override {
    if (Sio) Sio->Show();
  }

  void StartCommandModeTimer() override {
    if (Sio) Sio->ArmFlashDownload();
  }

  void ShowCommandModeProbeWindow() override {
    if (Sio) Sio->ShowForProbe();
  }

  void AddQdvStatusLine(const QString& Line) override {
    if (!Form1) return;
    if (Form1->Memo1) Form1->Memo1->Lines().Add(Line);
  }

  void QdvStatusListChanged() override {
    if (Form1) Form1->ShowQdvStatusList();
  }

  void AddStatusMessage(const QString& Line) override {
    if (!Form1 || !Form1->Memo2) return;
    TMemo& memo = *Form1->Memo2;
    // The log keeps its most recent lines and no undo history, so that a
    // controller that talks for days does not fill the memory.
    if (memo.maximumBlockCount() != StatusMessageLines) {
      memo.document()->setUndoRedoEnabled(false);
      memo.setMaximumBlockCount(StatusMessageLines);
    }
    memo.Lines().Add(Line);
  }

  TItemList* DialerLines() override {
    // The list is found by its name "ListBox1", and null comes back when Form8 or the list is
    // absent.
    TListBox* list = Form8 ? Form8->Component<TListBox>(QStringLiteral("ListBox1")) : nullptr;
    return list ? &list->Items() : nullptr;
  }

  void PhoneBookEntry(const std::uint8_t* Frame, int Count) override {
    if (Form11) Form11->PhBookAddEntry(Frame, Count);
  }

  void ConnectLog(const QString& Line) override {
    if (!Form1 || !Form1->ListBox3) return;
    TItemList& log = Form1->ListBox3->Items();
    // Oldest lines are removed from the top until at most 1000 remain.
    log.Add(Line);
    while (log.Count() > WelcomeLogLines) log.Delete(0);
  }

  void ConnectProgressStep() override {
    if (Form1 && Form1->ProgressBar1) Form1->ProgressBar1->StepIt();
  }

  void ChangePortSettings() override {
    if (Form6) Form6->ShowModal();
  }

  void AskPassword() override {
    if (Form5) Form5->ShowModal();
  }

  void ClearCardList() override {
    if (Form1 && Form1->ZOLTIWUCombo) Form1->ZOLTIWUCombo->Items().Clear();
  }

  int MessageDlg(const QString& Msg, std::uint8_t DlgType, int Buttons) override {
    return TranslatedMessageDlg(Msg, DlgType, Buttons);
  }

  void ShowError(const QString& Text) override { plat::ShowException(plat::Exception(Text)); }

  QString DeviceText(TDeviceText Id) override {
    // The label's current caption wins, so a text set on the label by ApplyLanguage reaches the
    // device layer. Without a label, the designed text is used.
    if (const TLabel* label = DeviceTextLabel(Id)) return label->Caption();
    return DesignedDeviceText(Id);
  }
};

// The class holds no state, so one static instance serves every call.
TWindowLinkEvents WindowLinkEvents;

// Each device text and the label it comes from. A label renamed in its
// window no longer compiles here.
template <class F>
void ForEachTextLabel(F&& take) {
// A null form yields a null label, so that device text uses its designed text.
#define ZOLT_TEXT_OF(form, name) take(TDeviceText::name, (form) ? (form)->name : nullptr);
  ZOLT_TEXT_OF(Form14, CommText1) ZOLT_TEXT_OF(Form14, CommText2) ZOLT_TEXT_OF(Form14, CommText3)
  ZOLT_TEXT_OF(Form14, CommText4) ZOLT_TEXT_OF(Form14, CommText5) ZOLT_TEXT_OF(Form14, CommText6)
  ZOLT_TEXT_OF(Form14, CommText7) ZOLT_TEXT_OF(Form14, CommText8) ZOLT_TEXT_OF(Form14, CommText9)
  ZOLT_TEXT_OF(Form14, CommText10) ZOLT_TEXT_OF(Form14, CommText11) ZOLT_TEXT_OF(Form14, CommText12)
  ZOLT_TEXT_OF(Form14, CommText13) ZOLT_TEXT_OF(Form14, CommText14) ZOLT_TEXT_OF(Form14, CommText15)
  ZOLT_TEXT_OF(Form14, CommText16) ZOLT_TEXT_OF(Form14, CommText17) ZOLT_TEXT_OF(Form14, CommText18)
  ZOLT_TEXT_OF(Form14, CommText19) ZOLT_TEXT_OF(Form14, CommText20) ZOLT_TEXT_OF(Form14, CommText21)
  ZOLT_TEXT_OF(Form14, CommText22) ZOLT_TEXT_OF(Form14, CommText23) ZOLT_TEXT_OF(Form14, CommText24)
  ZOLT_TEXT_OF(Form14, CommText25) ZOLT_TEXT_OF(Form14, CommText26) ZOLT_TEXT_OF(Form14, CommText27)
  ZOLT_TEXT_OF(Form14, CommText28) ZOLT_TEXT_OF(Form14, CommText29) ZOLT_TEXT_OF(Form14, CommText30)
  ZOLT_TEXT_OF(Form14, CommText31)
  ZOLT_TEXT_OF(Form14, FuncText1) ZOLT_TEXT_OF(Form14, FuncText2) ZOLT_TEXT_OF(Form14, FuncText3)
  ZOLT_TEXT_OF(Form14, FuncText4) ZOLT_TEXT_OF(Form14, FuncText5) ZOLT_TEXT_OF(Form14, FuncText6)
  ZOLT_TEXT_OF(Form14, FuncText7) ZOLT_TEXT_OF(Form14, FuncText8) ZOLT_TEXT_OF(Form14, FuncText9)
  ZOLT_TEXT_OF(Form14, FuncText10) ZOLT_TEXT_OF(Form14, FuncText11) ZOLT_TEXT_OF(Form14, FuncText12)
  ZOLT_TEXT_OF(Form14, FuncText13) ZOLT_TEXT_OF(Form14, FuncText14) ZOLT_TEXT_OF(Form14, FuncText15)
  ZOLT_TEXT_OF(Form14, FuncText16) ZOLT_TEXT_OF(Form14, FuncText17)
  ZOLT_TEXT_OF(Form9, Form9Text2)
  ZOLT_TEXT_OF(Form2, Form2Text2) ZOLT_TEXT_OF(Form2, Form2Text3) ZOLT_TEXT_OF(Form2, Form2Text4)
  ZOLT_TEXT_OF(Form2, Form2Text16) ZOLT_TEXT_OF(Form2, Form2Text17)
  ZOLT_TEXT_OF(Form1, Form1Label41) ZOLT_TEXT_OF(Form1, Form1Label50) ZOLT_TEXT_OF(Form1, Form1Label51)
  ZOLT_TEXT_OF(Form1, Form1Iwu21) ZOLT_TEXT_OF(Form1, Form1Label52) ZOLT_TEXT_OF(Form1, Form1Label53)
  ZOLT_TEXT_OF(Form1, Form1lblError)
  ZOLT_TEXT_OF(Form1, Form1lbl_ISDN_IWU_Error_01) ZOLT_TEXT_OF(Form1, Form1lbl_ISDN_IWU_Error_02)
  ZOLT_TEXT_OF(Form1, Form1lbl_ISDN_IWU_Error_04) ZOLT_TEXT_OF(Form1, Form1lbl_ISDN_IWU_Error_08)
  ZOLT_TEXT_OF(Form1, Form1lbl_ISDN_IWU_Error_10) ZOLT_TEXT_OF(Form1, Form1lbl_ISDN_IWU_Error_20)
  ZOLT_TEXT_OF(Form1, Form1lbl_ISDN_IWU_Error_40) ZOLT_TEXT_OF(Form1, Form1lbl_ISDN_IWU_Error_80)
  ZOLT_TEXT_OF(Form1, lblUserNotWrittenBack)
  ZOLT_TEXT_OF(Form1, lblQdvQueueFull) ZOLT_TEXT_OF(Form1, lblQdvCallNotAccepted)
  ZOLT_TEXT_OF(Form1, lblFileNoText)
  ZOLT_TEXT_OF(Form14, lblFrameTooLong)
  ZOLT_TEXT_OF(Form14, lblRestartTimedOut)
  ZOLT_TEXT_OF(Form14, lblPortLost)
  ZOLT_TEXT_OF(Form14, lblZoltSilent)
  ZOLT_TEXT_OF(Form14, lblCaptureWriteFailed)
  ZOLT_TEXT_OF(Form14, lblPortOpenFailed) ZOLT_TEXT_OF(Form14, lblPortNotFound) ZOLT_TEXT_OF(Form14, lblPortInUse)
  ZOLT_TEXT_OF(Form14, lblPortJoinGroup) ZOLT_TEXT_OF(Form14, lblPortNoRight)
  ZOLT_TEXT_OF(Form14, lblQzmCannotRead)
  ZOLT_TEXT_OF(Form14, lblQzmNoRecords)
  ZOLT_TEXT_OF(Form14, lblQzmTruncated)
  ZOLT_TEXT_OF(Form14, lblQzmWrongChecksum)
  ZOLT_TEXT_OF(Form14, lblQzmTooLarge)
#undef ZOLT_TEXT_OF
}

}  // namespace

void InstallLinkWiring() {
  // The table is filled before LinkEvents is published, so texts resolve as soon as events can
  // arrive.
  ForEachTextLabel([](TDeviceText id, const TLabel* label) { SetDeviceTextLabel(id, label); });
  LinkEvents = &WindowLinkEvents;
}

// data() is null once the label is destroyed, even while the wiring is installed.
const TLabel* DeviceTextLabel(TDeviceText Id) { return TextLabels[static_cast<int>(Id)].data(); }

void RemoveLinkWiring() {
  // The pointer is withdrawn first, so no event reaches the windows while the table is cleared.
  LinkEvents = nullptr;
  for (int i = 0; i < DeviceTextCount; ++i) SetDeviceTextLabel(static_cast<TDeviceText>(i), nullptr);
}
