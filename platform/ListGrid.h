#pragma once
// A grid that shows a long list: a title row and rows whose cells are asked
// for when they are drawn or read, so that a list of any length is shown at
// once and never stalls the window. The cells cannot be edited; a cell of
// the list (not of the title row) can be chosen.
#include <QTableView>
#include <functional>
#include <memory>

#include "platform/Controls.h"

class TListGridModel;

class TListGrid : public TControl<QTableView> {
  Q_OBJECT
 public:
  // The cells of list row Row (0 for the first row below the titles), from
  // column 0 on; a column beyond them is empty.
  using TRowCells = std::function<QStringList(int Row)>;

  TListGrid(QWidget* parent, const QString& name);
  ~TListGrid() override;

  // Shows Cols columns: Titles in row 0 and Count list rows below it. The
  // first list cell becomes the chosen one and is scrolled into view.
  void SetList(int Cols, const QStringList& Titles, int Count, TRowCells RowCells);
  QString Cells(int col, int row) const;
  int ColCount() const;
  int RowCount() const;  // the title row included
  int DefaultColWidth() const;
  void SetDefaultColWidth(int width);
  // Each column as wide as its widest text among the titles and the first
  // rows (more than the view shows), not among every row of a long list.
  void FitColumns();

 private:
  std::unique_ptr<TListGridModel> FModel;
};
