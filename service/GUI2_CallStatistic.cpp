// The Call Statistic page of the Preferences form: the statistic list (filled
// when the program definition is applied), one statistic fetched from the
// controller into the grid, the grid written out as text, and the reset of
// the controller's counters.
#include "device/api/Comm_services_api.h"
#include "device/formats/StatisticsGrid.h"
#include "device/link/Comm_unit.h"
#include "frame/DialogSupport.h"
#include "platform/Dialogs.h"
#include "platform/DialogsTranslation.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Placement.h"
#include "service/GUI2.h"

namespace {

// The statistic number of the list entry that the combo box's text names (up
// to its first '='), the name compared without regard to case; nothing when
// no entry has that name or its value is no number from 0 to 255.
std::optional<int> ChosenStatistic(const TComboBox& Combo) {
  // Only the text before the first '=' is compared, so "Calls=5" and "Calls" pick the same entry.
  const QString name = Combo.Text().section(QLatin1Char('='), 0, 0);
  for (int i = 0; i < Combo.Items().Count(); ++i) {
    const QString item = Combo.Items().Strings(i);
    // The first entry with a matching name decides. If its value is no number from 0 to 255 the
    // result is empty, and later entries with that name are not tried.
    if (item.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) != 0) continue;
    bool ok = false;
    const int value = item.section(QLatin1Char('='), 1).trimmed().toInt(&ok);
    if (ok && value >= 0 && value <= 255) return value;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

// Lays out the statistic combo box, the three buttons and a grid that starts with five columns,
// one row and no fixed rows or columns. It then adds the hidden labels used as grid titles and
// messages.
void TForm2::BuildCallStatisticPage() {
  plat::PlacedLabel(TabSheet6, "Label25", "Statistic Type :", 8, 12);
  ComboBox3 = new TComboBox(TabSheet6, "ComboBox3", TComboBoxStyle::csDropDown);
  ComboBox3->setGeometry(120, 8, 240, 24);
  Button15 = plat::PlacedButton(TabSheet6, "Button15", "Get Statistic", 376, 8, 150);
  Button17 = plat::PlacedButton(TabSheet6, "Button17", "Reset Statistics", 536, 8, 150);
  Button18 = plat::PlacedButton(TabSheet6, "Button18", "Save Statistic to File", 536, 412, 150);
  Stat_grid = new TStringGrid(TabSheet6, "Stat_grid");
  Stat_grid->SetFixedCols(0);
  Stat_grid->SetFixedRows(0);
  Stat_grid->SetColCount(5);
  Stat_grid->SetRowCount(1);
  Stat_grid->setGeometry(8, 44, 689, 360);

  Form2Text44 = plat::HiddenLabel(this, "Form2Text44", "Solo ZOLT");
  Form2Text45 = plat::HiddenLabel(this, "Form2Text45", "Master ZOLT");
  Form2Text46 = plat::HiddenLabel(this, "Form2Text46", "Slave ZOLT");
  Form2Text47 = plat::HiddenLabel(this, "Form2Text47", "Total");
  Form2Text48 = plat::HiddenLabel(this, "Form2Text48", "Succeed");
  Form2Text49 = plat::HiddenLabel(this, "Form2Text49", "Failed");
  Form2Text50 = plat::HiddenLabel(this, "Form2Text50", "Inv. Total");
  Form2Text51 = plat::HiddenLabel(this, "Form2Text51", "Inv. Succeed");
  Form2Text52 = plat::HiddenLabel(this, "Form2Text52", "Inv. Failed");
  Form2Text53 = plat::HiddenLabel(this, "Form2Text53", "Active Tot");
  Form2Text54 = plat::HiddenLabel(this, "Form2Text54", "PP Active");
  Form2Text56 = plat::HiddenLabel(this, "Form2Text56", "Total Calls");
  Form2text57 = plat::HiddenLabel(this, "Form2text57", "Simultaneous");
  Form2Text58 = plat::HiddenLabel(this, "Form2Text58", "Active calls");
  Form2Text59 = plat::HiddenLabel(this, "Form2Text59", "RFP No.");
  Form2Text60 = plat::HiddenLabel(this, "Form2Text60", "No. Release");
  Form2Text61 = plat::HiddenLabel(this, "Form2Text61", "Busy");
  Form2Text62 = plat::HiddenLabel(this, "Form2Text62", "Sync. Errors");
  Form2Text66 = plat::HiddenLabel(this, "Form2Text66", "Resets");
  Form2Text67 = plat::HiddenLabel(this, "Form2Text67", "Last Restart");
  Form2Text68 = plat::HiddenLabel(this, "Form2Text68", "Last Reset");
  Form2Text69 = plat::HiddenLabel(this, "Form2Text69", "Please Select a new Statistic");
  Form2Text70 = plat::HiddenLabel(this, "Form2Text70", "Error in Communication to ZOLT");
  Form2Text71 = plat::HiddenLabel(this, "Form2Text71", "Counters are Reset");
  lblNoStatisticRecord =
      plat::HiddenLabel(this, "lblNoStatisticRecord", "The ZOLT sent no record of this statistic.");

  Button15->OnClick = [this] { Button15Click(); };
  Button17->OnClick = [this] { Button17Click(); };
  Button18->OnClick = [this] { Button18Click(); };
}

// Fetches the statistic chosen in ComboBox3 and lays it out in Stat_grid. Button15 is disabled
// during the fetch and re-enabled on every path, including an unknown statistic and a failed read.
void TForm2::Button15Click() {
  if (RefusedWhileLinkBusy()) return;
  Button15->SetEnabled(false);
  // The old contents are cleared before any request, so a failure leaves the grid empty.
  Stat_grid->clearContents();
  if (const std::optional<int> number = ChosenStatistic(*ComboBox3)) {
    std::vector<std::uint8_t> buf;
    const int n = ReadStatistics(buf, *number);
    // A count of zero or less is a failed read.
    if (n <= 0) {
      ShowRequestFailed(Form2Text70->Caption());
    } else {
      // Titles the other pages own are read at their time of use.
      stats::TStatTexts t;
      t.Solo = Form2Text44->Caption();
      t.Master = Form2Text45->Caption();
      t.Slave = Form2Text46->Caption();
      t.Total = Form2Text47->Caption();
      t.Succeed = Form2Text48->Caption();
      t.Failed = Form2Text49->Caption();
      t.InvTotal = Form2Text50->Caption();
      t.InvSucceed = Form2Text51->Caption();
      t.InvFailed = Form2Text52->Caption();
      t.ActiveTot = Form2Text53->Caption();
      t.PpActive = Form2Text54->Caption();
      t.TotalCalls = Form2Text56->Caption();
      t.Simultaneous = Form2text57->Caption();
      t.ActiveCalls = Form2Text58->Caption();
      t.RfpNo = Form2Text59->Caption();
      t.NoRelease = Form2Text60->Caption();
      t.PpNo = Form2Text34->Caption();
      t.Busy = Form2Text61->Caption();
      t.SyncErrors = Form2Text62->Caption();
      t.Resets = Form2Text66->Caption();
      t.Day = Form2Text63->Caption();
      t.Month = Form2Text64->Caption();
      t.Hour = Form2Text65->Caption();
      t.Minute = Form2text36->Caption();
      t.LastRestart = Form2Text67->Caption();
      t.LastReset = Form2Text68->Caption();
      // The grid is cut to one row before decoding, so a failed decode leaves no rows of the
      // previous statistic; the column count stays as it was.
      Stat_grid->SetRowCount(1);
      // The first byte of buf is passed over. The decoder returns nothing when it cannot build a
      // grid.
      if (const std::optional<stats::TStatGrid> g = stats::DecodeStatistics(buf.data() + 1, n, t)) {
        Stat_grid->SetColCount(g->ColCount());
        Stat_grid->SetRowCount(g->RowCount());
        // The decoder's row count, column count and fixed rows replace the grid's layout, and
        // every cell is copied.
        Stat_grid->SetFixedRows(g->FixedRows());
        for (int r = 0; r < g->RowCount(); ++r)
          for (int c = 0; c < g->ColCount(); ++c) Stat_grid->SetCells(c, r, g->Cell(c, r));
        Stat_grid->resizeColumnsToContents();  // the titles are shown whole
      } else {
        // Only the end of the stream came, or sections of a type the page
        // cannot lay out.
        TranslatedShowMessage(lblNoStatisticRecord->Caption());
      }
    }
  } else {
    // A name ChosenStatistic cannot resolve sends nothing and asks for a new choice.
    TranslatedShowMessage(Form2Text69->Caption());
  }
  Button15->SetEnabled(true);
}

// Saves the grid to a file the user picks; cancelling writes nothing. It touches no link, so it
// has no busy check.
void TForm2::Button18Click() {
  const std::optional<QString> path = plat::ShowFileDialog(AllFilesDialog(true, lblSaveStatisticTitle->Caption()));
  if (!path) return;
  std::vector<QStringList> rows;
  // Every row is collected, fixed title rows included, and StatGridLines lays them out as text.
  for (int r = 0; r < Stat_grid->RowCount(); ++r) {
    QStringList row;
    for (int c = 0; c < Stat_grid->ColCount(); ++c) row << Stat_grid->Cells(c, r);
    rows.push_back(row);
  }
  QString text;
  for (const QString& line : stats::StatGridLines(rows, Stat_grid->ColCount())) text += line + QStringLiteral("\r\n");
  // Lines end in CR LF and the text is encoded as CP1252; a failed write shows Form2Text19.
  if (!plat::WriteFileAtomic(*path, plat::ToCp1252(text))) TranslatedShowMessage(Form2Text19->Caption());
}

void TForm2::Button17Click() {
  if (RefusedWhileLinkBusy()) return;
  // Counters 32 and 33 are reset in that order, and 33 is not tried if 32 fails. On success the
  // message carries DateTimeText().
  if (ResetStatistics(32) && ResetStatistics(33))
    TranslatedShowMessage(Form2Text71->Caption() + QLatin1Char(' ') + DateTimeText());
  else
    ShowRequestFailed(Form2Text70->Caption());
}
