// The RFP Management page of the Preferences form: the slot mode (even or
// odd slots) of all RFPs or of one, and the restart that puts a written mode
// into effect.
#include "device/api/Comm_services_api.h"
#include "frame/DialogSupport.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"

#include <array>
#include <tuple>
#include "service/GUI2.h"

namespace {

// What a slot-mode read or write of one RFP came to.
enum class TSlotOutcome { NoReply, NoContact, ReadError, Unknown, OtherRfp, Even, Odd, Invalid, Written };

// The checks run in this order: no reply; status (1 no contact, 2 read error, any other nonzero
// unknown); an echo from another RFP; a missing value byte; a value above 1. Only values 0 and 1
// give Even and Odd.
TSlotOutcome ReadSlotMode(int Rfp) {
  const TRfpEventAnswer a = ReadRfpEventValue(Rfp, RfpEventSlotMode);
  if (!a.Replied) return TSlotOutcome::NoReply;
  switch (a.Status) {
    case 0: break;
    case 1: return TSlotOutcome::NoContact;
    case 2: return TSlotOutcome::ReadError;
    default: return TSlotOutcome::Unknown;
  }
  if (a.EchoRfp != Rfp) return TSlotOutcome::OtherRfp;
  // A done answer without its value byte tells no mode.
  if (!a.HasValue) return TSlotOutcome::ReadError;
  if (a.Value > 1) return TSlotOutcome::Invalid;
  return a.Value == 0 ? TSlotOutcome::Even : TSlotOutcome::Odd;
}

// A write counts only with status 0 and the RFP's own number echoed back. Status 2 is not told
// apart here and comes out as Unknown.
TSlotOutcome WriteSlotMode(int Rfp, int Mode) {
  const TRfpEventAnswer a = WriteRfpEventValue(Rfp, RfpEventSlotMode, static_cast<std::uint8_t>(Mode));
  if (!a.Replied) return TSlotOutcome::NoReply;
  if (a.Status == 1) return TSlotOutcome::NoContact;
  if (a.Status != 0) return TSlotOutcome::Unknown;
  if (a.EchoRfp != Rfp) return TSlotOutcome::OtherRfp;
  return TSlotOutcome::Written;
}

// The texts of the outcomes, by TSlotOutcome; null where the outcome shows
// no text.
using TSlotTexts = std::array<const TLabel*, 9>;

// The index is the enum's position, so TSlotOutcome and both text arrays must keep the same order.
// For example, Written (position 8) takes the ninth entry.
QString TextOf(const TSlotTexts& Texts, TSlotOutcome Outcome) {
  const TLabel* label = Texts[static_cast<std::size_t>(Outcome)];
  return label ? label->Caption() : QString();
}

// The memo's texts (each with its leading ": ").
TSlotTexts MemoTexts(const TForm2& F) {
  // There is one label per outcome, in enum order. Each text begins with ": " so it follows "RFP
  // n" directly in the memo.
  return {F.lblNoReplyFromCard, F.lbl_NoContactToTheRfp, F.lblErrorDoingReadingOfData,
          F.lblErrorUnknown,    F.lblConfirmFromDifferentRfp, F.lblEvenSlots,
          F.lblOddSlots,        F.lblRfpDataInvalid,          F.lblValueWrittenToRfp};
}

// The message boxes' texts; a mode read shows in the radio group instead.
TSlotTexts BoxTexts(const TForm2& F) {
  // Even and Odd have null entries and so give an empty text. btnReadRfpClick shows those two
  // outcomes in the radio group and never looks them up here.
  return {F.lblNoReplyFromCard_, F.lblNoContactToTheRfp_, F.lblErrorDoingReadingOfData_,
          F.lblErrorUnknown_,    F.lblConfirmFromDifferentRfp_, nullptr,
          nullptr,               F.lblRfpDataInvalid_,          F.lblValueWrittenToRfp_};
}

// "RFP n" and the memo text of its outcome.
QString MemoLine(const TForm2& F, int Rfp, TSlotOutcome Outcome) {
  // For example, RFP 3 read as odd gives the lblRfp caption, then " 3", then ": Odd Slots".
  return F.lblRfp->Caption() + QStringLiteral(" %1").arg(Rfp) + TextOf(MemoTexts(F), Outcome);
}

// A " Mode " group of the two slot modes (item 0 even, 1 odd).
TRadioGroup* SlotModeGroup(QWidget* Parent, const char* Name, const QRect& At) {
  // The item order fixes ItemIndex: 0 is even and 1 is odd. The write buttons send that index to
  // the RFP as the mode.
  auto* group = new TRadioGroup(Parent, Name, " Mode ");
  group->Items().Add(QStringLiteral("Even Slots"));
  group->Items().Add(QStringLiteral("Odd Slots"));
  group->setGeometry(At);
  return group;
}

}  // namespace

void TForm2::BuildRfpManagementPage() {
  TTabSheet* page = tsRfpMan;
  gbRfpCard = new TGroupBox(page, "gbRfpCard", " Card ");
  gbRfpCard->setGeometry(8, 8, 330, 440);
  btnReadCard = plat::PlacedButton(gbRfpCard, "btnReadCard", "Read", 12, 28, 90);
  btnWriteCard = plat::PlacedButton(gbRfpCard, "btnWriteCard", "Write", 12, 60, 90);
  rgCardMode = SlotModeGroup(gbRfpCard, "rgCardMode", QRect(150, 20, 168, 72));
  memCard = new TMemo(gbRfpCard, "memCard");
  memCard->SetReadOnly(true);
  memCard->setGeometry(12, 104, 306, 324);

  gbRfpSingle = new TGroupBox(page, "gbRfpSingle", " Single ");
  gbRfpSingle->setGeometry(350, 8, 345, 140);
  plat::PlacedLabel(gbRfpSingle, "lblRfpNumber", " RFP Number ", 12, 30);
  seRfpNumber = new TSpinEdit(gbRfpSingle, "seRfpNumber");
  seRfpNumber->SetMinValue(0);
  // The maximum is 31 until the page shows; tsRfpManShow then lowers it to 15 when there is no
  // slave.
  seRfpNumber->SetMaxValue(31);
  seRfpNumber->SetValue(0);
  seRfpNumber->setGeometry(110, 26, 60, 24);
  btnReadRfp = plat::PlacedButton(gbRfpSingle, "btnReadRfp", "Read", 12, 64, 90);
  btnWriteRfp = plat::PlacedButton(gbRfpSingle, "btnWriteRfp", "Write", 12, 96, 90);
  rgRfpMode = SlotModeGroup(gbRfpSingle, "rgRfpMode", QRect(185, 56, 148, 72));

  btnRfpManagementRestartSystem =
      plat::PlacedButton(page, "btnRfpManagementRestartSystem", "Restart System", 350, 160, 160);
  auto* useNote = new TLabel(page, "lblRfpManagementUse",
                             "RFP Management is only to be used on 1.8 GHz DECT systems whose RFPs have the "
                             "minimum software edition for it. RFPs used otherwise may be damaged.");
  auto* restartNote =
      new TLabel(page, "lblRfpManagementRestart", "The ZOLT needs to be restarted for changes to the RFP's to take effect.");
  // Both notes get the same wrapped yellow look with a margin; only their y position and height
  // differ.
  for (auto [note, y, h] : {std::tuple{useNote, 200, 64}, std::tuple{restartNote, 276, 44}}) {
    note->SetWordWrap(true);
    note->SetColor(Qt::yellow);
    note->setMargin(4);
    note->setGeometry(350, y, 345, h);
  }

  lblModeNotSelected = plat::HiddenLabel(this, "lblModeNotSelected", "Mode not selected");
  lblEvenSlots = plat::HiddenLabel(this, "lblEvenSlots", ": Even Slots");
  lblOddSlots = plat::HiddenLabel(this, "lblOddSlots", ": Odd Slots");
  lblRfpDataInvalid = plat::HiddenLabel(this, "lblRfpDataInvalid", ": RFP data invalid");
  lblConfirmFromDifferentRfp = plat::HiddenLabel(this, "lblConfirmFromDifferentRfp", ": Confirm from different RFP");
  lbl_NoContactToTheRfp = plat::HiddenLabel(this, "lbl_NoContactToTheRfp", ": No contact to the RFP");
  lblErrorDoingReadingOfData = plat::HiddenLabel(this, "lblErrorDoingReadingOfData", ": Error doing reading of data");
  lblErrorUnknown = plat::HiddenLabel(this, "lblErrorUnknown", ": Error (unknown)");
  lblNoReplyFromCard = plat::HiddenLabel(this, "lblNoReplyFromCard", ": No reply from card");
  lblValueWrittenToRfp = plat::HiddenLabel(this, "lblValueWrittenToRfp", ": Value written to RFP");
  lblRfpDataInvalid_ = plat::HiddenLabel(this, "lblRfpDataInvalid_", "RFP data invalid");
  lblNoReplyFromCard_ = plat::HiddenLabel(this, "lblNoReplyFromCard_", "No reply from card");
  lblErrorUnknown_ = plat::HiddenLabel(this, "lblErrorUnknown_", "Error (unknown)");
  lblConfirmFromDifferentRfp_ = plat::HiddenLabel(this, "lblConfirmFromDifferentRfp_", "Confirm from different RFP");
  lblNoContactToTheRfp_ = plat::HiddenLabel(this, "lblNoContactToTheRfp_", "No contact to the RFP");
  lblErrorDoingReadingOfData_ =
      plat::HiddenLabel(this, "lblErrorDoingReadingOfData_", "Error doing reading of data");
  lblValueWrittenToRfp_ = plat::HiddenLabel(this, "lblValueWrittenToRfp_", "Value written to RFP");

  tsRfpMan->OnShow = [this] { tsRfpManShow(); };
  btnReadCard->OnClick = [this] { btnReadCardClick(); };
  btnWriteCard->OnClick = [this] { btnWriteCardClick(); };
  btnReadRfp->OnClick = [this] { btnReadRfpClick(); };
  btnWriteRfp->OnClick = [this] { btnWriteRfpClick(); };
  // The restart button runs the same handler as Button6.
  btnRfpManagementRestartSystem->OnClick = [this] { Button6Click(); };
}

void TForm2::tsRfpManShow() { seRfpNumber->SetMaxValue(LastRfp()); }

void TForm2::btnReadCardClick() {
  if (RefusedWhileLinkBusy()) return;
  memCard->Clear();
  // One line per RFP from 0 to LastRfp(), each read on its own. A failing RFP gives its error line
  // and the loop goes on to the next.
  for (int r = 0; r <= LastRfp(); ++r) memCard->Lines().Add(MemoLine(*this, r, ReadSlotMode(r)));
}

void TForm2::btnWriteCardClick() {
  if (RefusedWhileLinkBusy()) return;
  // The memo is cleared before the mode check, so a missing mode still leaves it empty.
  memCard->Clear();
  const int mode = rgCardMode->ItemIndex();
  if (mode < 0) {
    TranslatedMessageDlg(lblModeNotSelected->Caption(), mtError, mbOK);
    return;
  }
  // The same mode index is written to every RFP in turn. The memo then lists each RFP's outcome,
  // including failures.
  for (int r = 0; r <= LastRfp(); ++r) memCard->Lines().Add(MemoLine(*this, r, WriteSlotMode(r, mode)));
}

void TForm2::btnReadRfpClick() {
  if (RefusedWhileLinkBusy()) return;
  const int r = seRfpNumber->Value();
  // No mode is selected first, so any outcome other than Even or Odd leaves the group empty.
  rgRfpMode->SetItemIndex(-1);
  const TSlotOutcome outcome = ReadSlotMode(r);
  if (outcome == TSlotOutcome::Even || outcome == TSlotOutcome::Odd) {
    rgRfpMode->SetItemIndex(outcome == TSlotOutcome::Even ? 0 : 1);
    return;
  }
  // Every other outcome goes to an error box with its box text.
  ShowRequestFailed(TextOf(BoxTexts(*this), outcome), mtError);
}

void TForm2::btnWriteRfpClick() {
  if (RefusedWhileLinkBusy()) return;
  const int mode = rgRfpMode->ItemIndex();
  if (mode < 0) {
    TranslatedMessageDlg(lblModeNotSelected->Caption(), mtError, mbOK);
    return;
  }
  // Writes the selected mode to the RFP in the spin edit. Only Written is shown as information;
  // anything else is an error box.
  const TSlotOutcome outcome = WriteSlotMode(seRfpNumber->Value(), mode);
  if (outcome == TSlotOutcome::Written)
    TranslatedMessageDlg(TextOf(BoxTexts(*this), outcome), mtInformation, mbOK);
  else
    ShowRequestFailed(TextOf(BoxTexts(*this), outcome), mtError);
}
