// The Frequency Hopping (2G4) page of the Preferences form: the 2.4 GHz
// frequency hopping mode of every RFP, read all at once and set per RFP from
// the grid's popup menu.
#include "device/api/Comm_services_api.h"
#include "device/model/ZOLT_Classes.h"
#include "device/util/NumberConverting.h"
#include "frame/DialogSupport.h"
#include "platform/DialogsTranslation.h"
#include "platform/Placement.h"
#include "service/GUI2.h"

namespace {

// The grid has a header row plus one row per RFP 0-31. A read resizes it to LastRfp()+2 rows.
constexpr int FreqHopGridRows = 33;

}  // namespace

void TForm2::BuildFreqHopPage() {
  TTabSheet* page = tsFreqHop;
  sgFreqHop = new TStringGrid(page, "sgFreqHop");
  sgFreqHop->SetColCount(2);
  sgFreqHop->SetRowCount(FreqHopGridRows);
  sgFreqHop->SetFixedCols(1);
  sgFreqHop->SetFixedRows(1);
  sgFreqHop->SetDefaultRowHeight(18);
  sgFreqHop->SetColWidths(0, 48);
  sgFreqHop->SetColWidths(1, 470);
  sgFreqHop->setGeometry(8, 8, 540, 440);
  btnReadFreqHop = plat::PlacedButton(page, "btnReadFreqHop", "Read All", 560, 8, 120);

  PopupMenuFreqHop = new TPopupMenu(this, "PopupMenuFreqHop");
  // The menu items offer the modes. The cells show the matching lblMode texts, which are separate
  // captions with slightly different spacing.
  miMode0 = new TMenuItem(PopupMenuFreqHop, "miMode0", "Mode 0: 79 Channels (2.400780 - 2.481664 GHz)");
  miMode2 = new TMenuItem(PopupMenuFreqHop, "miMode2", "Mode 2: Channels 0-14 (2.400780 - 2.416128 GHz)");
  miMode3 = new TMenuItem(PopupMenuFreqHop, "miMode3", "Mode 3: Channels 32-46 (2.433548 - 2.448908 GHz)");
  miMode4 = new TMenuItem(PopupMenuFreqHop, "miMode4", "Mode 4: Channels 64-78 (2.466304 - 2.481664 GHz)");
  miMode5 = new TMenuItem(PopupMenuFreqHop, "miMode5",
                          "Mode 5: Channels 0-6 + 71-78 (2.400780 - 2.407936 GHz + 2.473472 - 2.481664 GHz)");

  lblMode0 = plat::HiddenLabel(this, "lblMode0", "Mode 0: 79 Channels (2.400780-2.481664 GHz)");
  lblMode2 = plat::HiddenLabel(this, "lblMode2", "Mode 2: Channels 0-14 (2.400780-2.416128 GHz)");
  lblMode3 = plat::HiddenLabel(this, "lblMode3", "Mode 3: Channels 32-46 (2.433548-2.448908 GHz)");
  lblMode4 = plat::HiddenLabel(this, "lblMode4", "Mode 4: Channels 64-78 (2.466304-2.481664 GHz)");
  lblMode5 = plat::HiddenLabel(this, "lblMode5",
                               "Mode 5: Channels 0-6 + 71-78 (2.400780-2.407936 + 2.473472-2.481664 GHz)");
  // This prefix is used for a value that is none of 0, 2, 3, 4 or 5. ReadFreqHopMode appends the
  // Dec2Hex text of the value and then lblHex.
  lblModeQ = plat::HiddenLabel(this, "lblModeQ", "Mode: Unrecognized -> ");
  lblHex = plat::HiddenLabel(this, "lblHex", "Hex");
  lblSettingMode0 = plat::HiddenLabel(this, "lblSettingMode0", "Setting Mode = 0");
  lblSettingMode2 = plat::HiddenLabel(this, "lblSettingMode2", "Setting Mode = 2");
  lblSettingMode3 = plat::HiddenLabel(this, "lblSettingMode3", "Setting Mode = 3");
  lblSettingMode4 = plat::HiddenLabel(this, "lblSettingMode4", "Setting Mode = 4");
  lblSettingMode5 = plat::HiddenLabel(this, "lblSettingMode5", "Setting Mode = 5");
  lblNoContactToTheRfp = plat::HiddenLabel(this, "lblNoContactToTheRfp", "No contact to the RFP");
  lblErrorWhileReadingData = plat::HiddenLabel(this, "lblErrorWhileReadingData", "Error while reading data");
  lblErrorSendingEvent = plat::HiddenLabel(this, "lblErrorSendingEvent", "Error sending event");
  lblAware1 = plat::HiddenLabel(this, "lblAware1",
                                "Please be aware that the selected mode is not a ZELK factory FCC setting.");
  lblAware2 = plat::HiddenLabel(this, "lblAware2",
                                "The number of RF channels in use are reduced, but never below 15 channels.");
  lblRfp = plat::HiddenLabel(this, "lblRfp", "RFP");
  lblValue = plat::HiddenLabel(this, "lblValue", "Value");

  tsFreqHop->OnShow = [this] { tsFreqHopShow(); };
  btnReadFreqHop->OnClick = [this] { btnReadFreqHopClick(); };
  // Only the button and the position are passed on; the keyboard modifiers are dropped.
  sgFreqHop->OnMouseDown = [this](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    sgFreqHopMouseDown(button, x, y);
  };
  miMode0->OnClick = [this] { miMode0Click(); };
  miMode2->OnClick = [this] { miMode2Click(); };
  miMode3->OnClick = [this] { miMode3Click(); };
  miMode4->OnClick = [this] { miMode4Click(); };
  miMode5->OnClick = [this] { miMode5Click(); };
}

// Returns the highest RFP number: 31 when ZoltSlave is set (32 RFPs), else 15 (16 RFPs). The RFP
// Management page uses it for its spin edit and loops too.
int TForm2::LastRfp() { return ZoltSlave ? 31 : 15; }

void TForm2::tsFreqHopShow() {
  sgFreqHop->SetCells(0, 0, lblRfp->Caption());
  sgFreqHop->SetCells(1, 0, lblValue->Caption());
  // Column 0 holds the RFP number, one less than the row, so row 1 is RFP 0.
  for (int row = 1; row < sgFreqHop->RowCount(); ++row) sgFreqHop->SetCells(0, row, QString::number(row - 1));
}

void TForm2::btnReadFreqHopClick() {
  if (RefusedWhileLinkBusy()) return;
  const int last = LastRfp();
  // The grid gets 17 rows with 16 RFPs (header plus RFPs 0-15) and 33 rows with 32 RFPs. All value
  // cells are emptied before the reads.
  sgFreqHop->SetRowCount(last + 2);
  for (int row = 1; row <= last + 1; ++row) {
    // Rows the grid has gained since the page was shown get their numbers too.
    sgFreqHop->SetCells(0, row, QString::number(row - 1));
    sgFreqHop->SetCells(1, row, QString());
  }
  // The button stays disabled for the whole loop of reads and is enabled again after the last RFP.
  btnReadFreqHop->SetEnabled(false);
  // The RFPs are read one at a time. Each cell gets the mode text, an error text or an empty
  // string from ReadFreqHopMode.
  for (int r = 0; r <= last; ++r) sgFreqHop->SetCells(1, r + 1, ReadFreqHopMode(r));
  btnReadFreqHop->SetEnabled(true);
}

void TForm2::sgFreqHopMouseDown(Qt::MouseButton Button, int X, int Y) {
  if (Button != Qt::RightButton) return;
  int col = 0, row = 0;
  sgFreqHop->MouseToCell(X, Y, col, row);
  // A click on the header row (row 0) opens no menu.
  if (row < 1) return;
  // The menu's tag carries the RFP number (row - 1) to miModeClick, which writes to that RFP.
  PopupMenuFreqHop->SetTag(row - 1);
  PopupMenuFreqHop->Popup(sgFreqHop->viewport()->mapToGlobal(QPoint(X, Y)));
}

void TForm2::miModeClick(int M) {
  if (RefusedWhileLinkBusy()) return;
  // Any mode other than 0 first needs the user's OK to the non-factory warning. Cancel leaves the
  // cell as it was.
  if (M != 0 && !ConfirmNonFactoryMode()) return;
  const TLabel* setting[] = {lblSettingMode0, nullptr, lblSettingMode2, lblSettingMode3, lblSettingMode4,
                             lblSettingMode5};
  const int r = PopupMenuFreqHop->Tag();
  // The "Setting Mode" text is put in the cell and painted at once, before the write. The cell
  // then takes the write's result.
  sgFreqHop->SetCells(1, r + 1, setting[M]->Caption());
  sgFreqHop->viewport()->repaint();
  sgFreqHop->SetCells(1, r + 1, WriteFreqHopMode(r, M));
}

bool TForm2::ConfirmNonFactoryMode() {
  return TranslatedMessageDlg(lblAware1->Caption() + QLatin1Char('\r') + lblAware2->Caption(), mtWarning,
                              mbOK | mbCancel) == mrOk;
}

QString TForm2::ReadFreqHopMode(int R) {
  const TRfpEventAnswer a = ReadRfpEventValue(R, RfpEventFreqHop);
  // The checks run in this order: no reply; status 1 (no contact); status 2, or status 0 without a
  // value byte (read error); any other nonzero status (empty text); and only then the mode value.
  if (!a.Replied) return lblErrorSendingEvent->Caption();
  if (a.Status == 1) return lblNoContactToTheRfp->Caption();
  // A done answer without its value byte tells no mode.
  if (a.Status == 2 || (a.Status == 0 && !a.HasValue)) return lblErrorWhileReadingData->Caption();
  if (a.Status != 0) return QString();
  switch (a.Value) {
    case 0: return lblMode0->Caption();
    case 2: return lblMode2->Caption();
    case 3: return lblMode3->Caption();
    case 4: return lblMode4->Caption();
    case 5: return lblMode5->Caption();
    default: {
      QString hex;
      Dec2Hex(a.Value, hex);
      return lblModeQ->Caption() + hex + lblHex->Caption();
    }
  }
}

QString TForm2::WriteFreqHopMode(int R, int M) {
  const TRfpEventAnswer a = WriteRfpEventValue(R, RfpEventFreqHop, static_cast<std::uint8_t>(M));
  if (!a.Replied) return lblErrorSendingEvent->Caption();
  // After a write with status 0, the mode is read back. The cell then shows what the RFP holds
  // rather than what was asked. A status other than 0 or 1 leaves the cell empty.
  if (a.Status == 0) return ReadFreqHopMode(R);
  if (a.Status == 1) return lblNoContactToTheRfp->Caption();
  return QString();
}
