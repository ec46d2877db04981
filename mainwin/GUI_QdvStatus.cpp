// The QDV Status page of the main window: the calls and messages in transit,
// the QDV status log, withdrawing a call or message and clearing the log.
#include "device/events/DeviceTexts.h"
#include "device/link/Comm_qdv.h"
#include "mainwin/GUI.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"

namespace {

// The id of the list line at this index; 0 when there is none.
std::uint64_t LineId(const TListBox& list, int index) {
  if (index < 0 || index >= list.Items().Count()) return 0;
  return list.Items().Objects(index).toULongLong();
}

// Disables a set of controls for its lifetime.
class TDisabledWhile {
 public:
  explicit TDisabledWhile(std::initializer_list<QWidget*> controls) : FControls(controls) {
    for (QWidget* w : FControls) w->setEnabled(false);
  }
  // Runs on every exit from the scope, exceptions included, and enables each control whatever its
  // state before.
  ~TDisabledWhile() {
    for (QWidget* w : FControls) w->setEnabled(true);
  }
  TDisabledWhile(const TDisabledWhile&) = delete;
  TDisabledWhile& operator=(const TDisabledWhile&) = delete;

 private:
  std::vector<QWidget*> FControls;
};

}  // namespace

void TForm1::BuildQdvStatusPage() {
  Memo1 = new TMemo(Status, "Memo1");
  Memo1->SetReadOnly(true);
  Memo1->setGeometry(8, 8, 630, 150);
  ListBox5 = new TListBox(Status, "ListBox5");
  ListBox5->setGeometry(8, 166, 630, 150);
  auto* removeGroup = new TGroupBox(Status, "gbRemoveQdvCall", "Remove QDV call ");
  removeGroup->setGeometry(8, 322, 300, 58);
  plat::PlacedLabel(removeGroup, "Label41", "Local No :", 8, 26);
  Edit4 = plat::PlacedEdit(removeGroup, "Edit4", 0, 80, 22, 120);
  Button10 = plat::PlacedButton(removeGroup, "Button10", "Remove", 210, 21, 80);
  Button15 = plat::PlacedButton(Status, "Button15", "Clear", 558, 348, 80);
  Form1Qdv14 = plat::HiddenLabel(this, "Form1Qdv14", "Are you sure you want to remove the selected call ?");
  Form1Qdv15 = plat::HiddenLabel(this, "Form1Qdv15", "Cancelled by user");
  lblQdvQueueFull = plat::HiddenLabel(this, "lblQdvQueueFull", DesignedDeviceText(TDeviceText::lblQdvQueueFull));
  lblQdvCallNotAccepted =
      plat::HiddenLabel(this, "lblQdvCallNotAccepted", DesignedDeviceText(TDeviceText::lblQdvCallNotAccepted));
  ListBox5->OnClick = [this] { ListBox5Click(); };
  Button10->OnClick = [this] { Button10Click(); };
  Button15->OnClick = [this] { Button15Click(); };
}

void TForm1::ShowQdvStatusList() {
  // The selection is remembered by id, not position, so it follows its line through the rebuild:
  // an id shown at index 3 that comes back at index 1 stays selected; an id no longer listed
  // leaves nothing selected.
  const std::uint64_t chosen = LineId(*ListBox5, ListBox5->ItemIndex());
  ListBox5->Clear();
  int index = -1;
  for (const TQdvStatusLine& line : QdvStatusLines()) {
    // Each line's id is stored as the item's object, which LineId reads back.
    const int at = ListBox5->Items().AddObject(line.Text, QVariant::fromValue<qulonglong>(line.Id));
    if (line.Id == chosen) index = at;
  }
  if (index >= 0) ListBox5->SetItemIndex(index);
}

void TForm1::ListBox5Click() {
  const TQdvStatusLine* line = FindQdvStatusLine(LineId(*ListBox5, ListBox5->ItemIndex()));
  if (!line) return;
  // Message lines put their destination number in the field and calls their local number;
  // Button10Click releases whatever text the field holds.
  Edit4->SetText(line->Kind == TQdvLineKind::Message ? QString::number(line->Destination) : line->LocalNo);
}

void TForm1::Button10Click() {
  const std::uint64_t id = LineId(*ListBox5, ListBox5->ItemIndex());
  if (!id) return;
  if (TranslatedMessageDlg(Form1Qdv14->Caption(), mtInformation, mbYes | mbNo) != mrYes) return;
  if (!FindQdvStatusLine(id)) return;  // released meanwhile
  int result;
  {
    // The block scope re-enables the three buttons as soon as ReleaseQdv returns, before the
    // result is checked or logged.
    TDisabledWhile busy{Button10, Button15, Button4};
    // The release goes by the field's text, not by the selected id, so a hand-edited field is what
    // gets sent.
    result = ReleaseQdv(0, Edit4->Text());
  }
  // Only a result of 1 counts as success, and the log entry and RemoveQdv follow only if the
  // status line could still be deleted.
  if (result != 1 || !DeleteQdvStatusLine(id)) return;
  Memo1->Lines().Add(Form1Qdv15->Caption());
  RemoveQdv(id);
}

// Clears only the log; the status list keeps its lines.
void TForm1::Button15Click() { Memo1->Clear(); }
