#pragma once
// Whether the texts of a window fit their controls: font metrics against
// geometry, for every visible label, button, check box, radio button, group
// title, tab, grid heading and cell, and the longest item of each list.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStringList>
#include <QStyle>
#include <QTabBar>
#include <QTableView>

namespace testsupport {

namespace fit {

// Room a control keeps beside its text (frame, padding, indicator, arrow).
constexpr int ButtonMargin = 6;
constexpr int GroupTitleMargin = 16;
constexpr int CellMargin = 4;
constexpr int ListMargin = 8;
constexpr int ComboArrow = 22;
constexpr int TitleBarButtons = 80;

inline int TextWidth(const QWidget* w, const QString& text) {
  int widest = 0;
  for (const QString& line : QString(text).remove(QLatin1Char('&')).split(QLatin1Char('\n')))
    widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
  return widest;
}

inline QString Where(const QWidget* w) {
  QStringList path;
  for (const QWidget* p = w; p; p = p->parentWidget())
    if (!p->objectName().isEmpty()) path.prepend(p->objectName());
  return path.join(QLatin1Char('.'));
}

inline void Check(QStringList& out, const QWidget* w, const QString& text, int room, const char* what) {
  if (text.trimmed().isEmpty()) return;
  const int need = TextWidth(w, text);
  if (need > room)
    out << QStringLiteral("%1 %2 \"%3\": %4 px in %5").arg(Where(w), QLatin1String(what), text).arg(need).arg(room);
}

inline int IndicatorRoom(const QWidget* w, bool radio) {
  const QStyle* s = w->style();
  return s->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, w) +
         s->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
}

inline void CheckOne(QStringList& out, const QWidget* w) {
  if (const auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->pixmap().isNull() && !label->wordWrap()) Check(out, w, label->text(), label->width(), "label");
  } else if (const auto* radio = qobject_cast<const QRadioButton*>(w)) {
    Check(out, w, radio->text(), radio->width() - IndicatorRoom(w, true), "radio button");
  } else if (const auto* check = qobject_cast<const QCheckBox*>(w)) {
    Check(out, w, check->text(), check->width() - IndicatorRoom(w, false), "check box");
  } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
    Check(out, w, button->text(), button->width() - ButtonMargin, "button");
  } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
    Check(out, w, group->title(), group->width() - GroupTitleMargin, "group title");
  } else if (const auto* tabs = qobject_cast<const QTabBar*>(w)) {
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->isTabVisible(i)) Check(out, w, tabs->tabText(i), tabs->tabRect(i).width() - ButtonMargin, "tab");
  } else if (const auto* grid = qobject_cast<const QTableView*>(w); grid && grid->model()) {
    const QAbstractItemModel& model = *grid->model();
    for (int col = 0; col < model.columnCount(); ++col) {
      if (grid->isColumnHidden(col)) continue;
      const int room = grid->columnWidth(col) - CellMargin;
      if (grid->horizontalHeader()->isVisible())
        Check(out, w, model.headerData(col, Qt::Horizontal).toString(), room, "column heading");
      for (int row = 0; row < model.rowCount(); ++row)
        Check(out, w, model.index(row, col).data().toString(), room, "cell");
    }
  } else if (const auto* list = qobject_cast<const QListWidget*>(w)) {
    QString longest;
    for (int i = 0; i < list->count(); ++i)
      if (TextWidth(w, list->item(i)->text()) > TextWidth(w, longest)) longest = list->item(i)->text();
    const int scroll = list->verticalScrollBar()->isVisible() ? list->verticalScrollBar()->width() : 0;
    Check(out, w, longest, list->width() - ListMargin - scroll, "list item");
  } else if (auto* combo = qobject_cast<QComboBox*>(const_cast<QWidget*>(w))) {
    // The chosen item in the box; every item in the opened list.
    Check(out, w, combo->currentText(), combo->width() - ComboArrow - CellMargin, "chosen item");
    QString longest;
    for (int i = 0; i < combo->count(); ++i)
      if (TextWidth(w, combo->itemText(i)) > TextWidth(w, longest)) longest = combo->itemText(i);
    if (longest.isEmpty()) return;
    combo->showPopup();
    const int room = combo->view()->viewport()->width() - CellMargin;
    combo->hidePopup();
    Check(out, w, longest, room, "list item");
  }
}

}  // namespace fit

// The texts of the window and its visible controls that do not fit, each
// described as "path kind "text": needed px in room px".
inline QStringList ClippedTexts(const QWidget* window) {
  QStringList out;
  // The title bar keeps room for its icon and three buttons.
  fit::Check(out, window, window->windowTitle(), window->width() - fit::TitleBarButtons, "title");
  for (const QWidget* w : window->findChildren<QWidget*>()) {
    if (w->isHidden()) continue;
    // Every page of a page control counts, the active one or not.
    bool shown = true;
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
      if (p->isHidden() && !qobject_cast<const QStackedWidget*>(p->parentWidget())) shown = false;
    if (shown) fit::CheckOne(out, w);
  }
  return out;
}

}  // namespace testsupport
