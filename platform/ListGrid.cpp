/*
 * Feeds a table view from a callback instead of stored cells. Model row 0 holds the titles, and
 * model row r is list row r-1 as returned by the row callback. The grid owns the model, attaches
 * it on construction and detaches it on destruction. SetList replaces everything through one model
 * reset and then selects the first list cell. FitColumns measures only a bounded number of rows.
 */
#include "platform/ListGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <algorithm>
#include <vector>

namespace {
constexpr int FitRows = 64;  // rows measured for the column widths
}  // namespace

// The titles and the list's rows; the cells of the last row asked for are
// kept, since a row is asked for once per cell.
class TListGridModel : public QAbstractTableModel {
 public:
  explicit TListGridModel(const QWidget* grid) : FGrid(grid) {}

  void Set(int Cols, const QStringList& Titles, int Count, TListGrid::TRowCells RowCells) {
    beginResetModel();
    FCols = std::max(0, Cols);
    FTitles = Titles;
    FCount = std::max(0, Count);
    FRowCells = std::move(RowCells);
    // Cells kept from the old callback no longer belong to any row.
    FCachedRow = -1;
    FCached.clear();
    endResetModel();
  }

  QString Text(int col, int row) const {
    // Valid rows run from 0 to FCount, since the title row comes first. With FCount 3, rows 0..3
    // are accepted.
    if (col < 0 || col >= FCols || row < 0 || row > FCount) return QString();
    if (row == 0) return FTitles.value(col);
    // For example, model row 5 calls the callback for list row 4 once. The other columns of row 5
    // then read the kept cells until another row is asked for.
    if (row != FCachedRow) {
      FCached = FRowCells ? FRowCells(row - 1) : QStringList();
      FCachedRow = row;
    }
    return FCached.value(col);
  }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    // With no columns, even the title row is hidden.
    return parent.isValid() || FCols == 0 ? 0 : 1 + FCount;
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : FCols; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    if (role == Qt::DisplayRole) return Text(index.column(), index.row());
    // The title row is painted with the widget's button brush so it looks like a header.
    if (role == Qt::BackgroundRole && index.row() == 0) return FGrid->palette().button();
    return {};
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Only list cells can be selected, which keeps the title row from being chosen.
    return index.row() == 0 ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  }

 private:
  const QWidget* FGrid;
  int FCols = 0;
  QStringList FTitles;
  int FCount = 0;
  TListGrid::TRowCells FRowCells;
  mutable int FCachedRow = -1;
  mutable QStringList FCached;
};

TListGrid::TListGrid(QWidget* parent, const QString& name)
    : TControl<QTableView>(parent), FModel(std::make_unique<TListGridModel>(this)) {
  setObjectName(name);
  plat::SetUpGridView(*this);
  setModel(FModel.get());
}

// FModel is destroyed before the QTableView base, so the view is detached from the model first.
TListGrid::~TListGrid() { setModel(nullptr); }

void TListGrid::SetList(int Cols, const QStringList& Titles, int Count, TRowCells RowCells) {
  FModel->Set(Cols, Titles, Count, std::move(RowCells));
  // More than one row means at least one list row exists below the titles.
  if (RowCount() > 1 && ColCount() > 0) {
    const QModelIndex first = FModel->index(1, 0);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
    scrollTo(first);
  }
}

QString TListGrid::Cells(int col, int row) const { return FModel->Text(col, row); }
int TListGrid::ColCount() const { return FModel->columnCount(); }
int TListGrid::RowCount() const { return FModel->rowCount(); }
int TListGrid::DefaultColWidth() const { return horizontalHeader()->defaultSectionSize(); }

void TListGrid::SetDefaultColWidth(int width) {
  horizontalHeader()->setDefaultSectionSize(width);
  for (int col = 0; col < ColCount(); ++col) setColumnWidth(col, width);
}

void TListGrid::FitColumns() {
  // With 10 list rows, 11 rows are measured. With 1000 list rows, only FitRows rows are measured.
  const int rows = std::min(RowCount(), FitRows);
  if (rows == 0) return;
  std::vector<int> widths(static_cast<std::size_t>(ColCount()), 0);
  for (int row = 0; row < rows; ++row)  // row by row: a row's cells are made once
    for (int col = 0; col < ColCount(); ++col)
      widths[col] = std::max(widths[col], sizeHintForIndex(FModel->index(row, col)).width());
  // One pixel is added for the grid line when the grid is drawn.
  for (int col = 0; col < ColCount(); ++col) setColumnWidth(col, widths[col] + (showGrid() ? 1 : 0));
}
