// The Clip from Pbx Decode Setup page of the Preferences form: the byte that
// tells the controller how to decode the calling-line identity the PBX sends.
#include "device/api/Comm_services_api.h"
#include "device/util/NumberConverting.h"
#include "frame/DialogSupport.h"
#include "platform/Placement.h"
#include "service/GUI2.h"

namespace {

// White is idle, green follows a good read or write, red a failed one, and yellow marks text that
// is no hex.
const QColor ClipIdle(Qt::white);
const QColor ClipDone(Qt::green);
const QColor ClipFailed(Qt::red);
const QColor ClipNotHex(Qt::yellow);

}  // namespace

void TForm2::BuildClipPage() {
  TTabSheet* page = tsClipFromPbxDecodeSetup;
  edtClip = plat::PlacedEdit(page, "edtClip", 2, 16, 24, 40);
  edtClip->SetCharCase(TEditCharCase::ecUpperCase);
  edtClip->SetColor(ClipIdle);
  plat::PlacedLabel(page, "lblClipHex", "Hex", 64, 28);
  btnReadClip = plat::PlacedButton(page, "btnReadClip", "Read Clip", 16, 60, 100);
  btnWriteClip = plat::PlacedButton(page, "btnWriteClip", "Write Clip", 124, 60, 100);

  btnReadClip->OnClick = [this] { btnReadClipClick(); };
  btnWriteClip->OnClick = [this] { btnWriteClipClick(); };
  edtClip->OnKeyDown = [this](int&, Qt::KeyboardModifiers) { edtClipKeyDown(); };
}

// A negative ReadClip result empties the field and marks it red. Otherwise the byte is shown in
// hex and marked green.
void TForm2::btnReadClipClick() {
  if (RefusedWhileLinkBusy()) return;
  edtClip->SetColor(ClipIdle);
  const int v = ReadClip();
  if (v < 0) {
    edtClip->SetText(QString());
    edtClip->SetColor(ClipFailed);
    return;
  }
  QString hex;
  Dec2Hex(static_cast<std::uint8_t>(v), hex);
  edtClip->SetText(hex);
  edtClip->SetColor(ClipDone);
}

// The text is trimmed and checked as hex before anything is sent. The colour reports the result,
// green only for a return of 1.
void TForm2::btnWriteClipClick() {
  if (RefusedWhileLinkBusy()) return;
  edtClip->SetColor(ClipIdle);
  const QString text = edtClip->Text().trimmed();
  if (!IsHex(text, 0)) {
    edtClip->SetColor(ClipNotHex);
    return;
  }
  edtClip->SetColor(WriteClip(Hex2Dec(text)) == 1 ? ClipDone : ClipFailed);
}

// Any key press brings the colour back to white, so a result colour does not outlast an edit.
void TForm2::edtClipKeyDown() { edtClip->SetColor(ClipIdle); }
