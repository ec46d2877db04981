#pragma once
// The controls of the program's forms. Each takes its parent widget and its
// component name (the Qt object name the language files address).
// This header grows with each window; every control keeps the event rules
// of the forms framework the program was designed for, where the program
// depends on them (which value set from code fires a change event, and so on).
//
// Event rules (set from code / by the user):
// - TEdit, TMemo, TSpinEdit: OnChange on every change of the text or value,
//   from code too.
// - TCheckBox: OnClick when Checked changes, from code too.
// - TRadioButton: OnClick when it becomes checked, from code too.
// - TRadioGroup: OnClick when ItemIndex changes, from code too.
// - TListBox: ItemIndex set from code fires nothing; a user selection fires OnClick.
// - TComboBox: ItemIndex and Text set from code fire nothing; a user choice or
//   typing fires OnChange.
// - TPageControl: switching pages from code or by a tab click runs the old
//   page's OnExit, shows the new page (its OnShow when the control is on
//   screen) and runs the new page's OnEnter, all before the call returns; the
//   control's OnChange follows only a tab click.
// - TStringGrid: moving the current cell (Row/Col from code, or the user) asks
//   OnSelectCell, then fires OnClick.
// - TDateTimePicker: OnChange on user edits only.
// - TMenuItem: OnClick when chosen or by Click(); Checked from code fires nothing.
#include "platform/WidgetPart.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QTableWidget>
#include <QTime>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ItemList.h"
class QTimer;

class QAbstractItemModel;
class QAction;
class QButtonGroup;
class QMenu;
class QMenuBar;
class QStackedWidget;
class QStandardItemModel;
class QTabBar;
class TForm;

namespace plat {
// The text as displayed: CR LF and CR-only breaks become line breaks.
QString DisplayText(const QString& text);
// The form a widget lies on, or null.
TForm* OwningForm(const QWidget* widget);
// What every grid of the program starts with: no header bars, cells of
// 64 x 24 pixels that may shrink to 1, one cell chosen at a time, no editing.
void SetUpGridView(QTableView& view);
}  // namespace plat

// Properties every control has: Visible and Enabled as the control's own
// setting (not whether a parent hides or disables it), and Tag.
template <class W>
class TControl : public W {
 public:
  using W::W;
  bool Visible() const {
    return !(this->testAttribute(Qt::WA_WState_Hidden) && this->testAttribute(Qt::WA_WState_ExplicitShowHide));
  }
  void SetVisible(bool visible) { this->setVisible(visible); }
  bool Enabled() const { return !this->testAttribute(Qt::WA_ForceDisabled); }
  void SetEnabled(bool enabled) { this->setEnabled(enabled); }
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }

 private:
  int FTag = 0;
};

// A label. Hidden labels hold message texts: Caption() is the exact text
// (CR-only breaks kept); the display shows CR as a line break. It sizes itself
// to its text unless AutoSize is switched off.
class TLabel : public TControl<QLabel> {
  Q_OBJECT
 public:
  TLabel(QWidget* parent, const QString& name, const QString& caption = QString(), bool visible = true);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool on);
  // The ground behind the text; an invalid colour makes the label transparent.
  void SetColor(const QColor& color);
  // Long captions break at word boundaries within the label's width (AutoSize
  // is then switched off, so the width set stays).
  void SetWordWrap(bool on);

 protected:
  // An auto-sized label follows a change of its font.
  void changeEvent(QEvent* e) override;

 private:
  QString FCaption;
  bool FAutoSize = true;
};

class TButton : public TControl<QPushButton> {
  Q_OBJECT
 public:
  TButton(QWidget* parent, const QString& name, const QString& caption = QString());
  QString Caption() const;
  void SetCaption(const QString& caption);
  // Sets the owning form's modal result (when ModalResult is not 0), then runs
  // OnClick, as a press does (also when called from code).
  void Click();
  std::function<void()> OnClick;
  int ModalResult = 0;  // non-zero: pressing it sets the owning form's modal result
  // The form's default button: Enter that no other control takes presses it.
  bool Default() const { return isDefault(); }
  void SetDefault(bool on) { setDefault(on); }
};

enum class TEditCharCase { ecNormal, ecUpperCase };

// A one-line edit. OnChange fires on every change of the text, from code too.
// PasswordChar not null shows the text masked. MaxLength 0: no limit.
// CharCase ecUpperCase turns every letter typed, pasted or set into upper case.
class TEdit : public TControl<QLineEdit> {
  Q_OBJECT
 public:
  TEdit(QWidget* parent, const QString& name, const QString& text = QString());
  QString Text() const { return text(); }
  // Text set from code is kept whole; MaxLength limits only what the user
  // types or pastes.
  void SetText(const QString& text);
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int length);
  QChar PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(QChar c);
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool on) { setReadOnly(on); }
  QColor Color() const;
  void SetColor(const QColor& color);
  TEditCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TEditCharCase charCase);

  std::function<void()> OnChange;
  // Key presses: the Qt key and the modifiers; setting key to 0 swallows it.
  std::function<void(int& key, Qt::KeyboardModifiers modifiers)> OnKeyDown;
  // Typed characters: setting the character to null swallows it.
  std::function<void(QChar& key)> OnKeyPress;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  // A user's edit that would pass MaxLength loses what is over the limit.
  QValidator::State LimitEdit(QString& input, int& pos) const;
  int FMaxLength = 0;
  TEditCharCase FCharCase = TEditCharCase::ecNormal;
  QChar FPasswordChar;
  QString FLastText;  // the text before the edit in progress
  bool FFromCode = false;
};

// The lines of a memo.
class TMemoLines {
 public:
  explicit TMemoLines(QPlainTextEdit& editor) : FEditor(editor) {}
  int Count() const;
  QString Strings(int index) const;
  void Add(const QString& line);
  void Delete(int index);
  void Clear();
  // The lines each ended by CR LF; SetText takes CR LF, LF or CR breaks.
  QString Text() const;
  void SetText(const QString& text);

 private:
  QPlainTextEdit& FEditor;
};

// A multi-line text. OnChange fires on every change, from code too.
class TMemo : public TControl<QPlainTextEdit> {
  Q_OBJECT
 public:
  TMemo(QWidget* parent, const QString& name);
  TMemoLines& Lines() { return FLines; }
  const TMemoLines& Lines() const { return FLines; }
  // The text as typed: its lines joined by CR LF, with no line end after the
  // last line (Lines().Text() ends every line, the last one too).
  QString Text() const;
  void SetText(const QString& text) { FLines.SetText(text); }
  bool ReadOnly() const { return isReadOnly(); }
  void SetReadOnly(bool on) { setReadOnly(on); }
  void Clear() { FLines.Clear(); }
  std::function<void()> OnChange;

 private:
  TMemoLines FLines;
};

// A list of lines that may carry objects. ItemIndex set from code fires
// nothing; a selection by the user fires OnClick; a double click OnDblClick.
class TListBox : public TControl<QListWidget> {
  Q_OBJECT
 public:
  TListBox(QWidget* parent, const QString& name);
  ~TListBox() override;
  TItemList& Items() { return *FItems; }
  const TItemList& Items() const { return *FItems; }
  int ItemIndex() const { return currentRow(); }
  void SetItemIndex(int index);
  int Count() const { return FItems->Count(); }
  void Clear();
  // Lines added in name order (case ignored).
  void SetSorted(bool sorted) { FItems->SetSorted(sorted); }
  // Several lines selectable (with Ctrl and Shift).
  void SetMultiSelect(bool on);
  bool Selected(int index) const;
  // The texts of the selected lines, in list order.
  QStringList SelectedStrings() const;
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;

 private:
  std::unique_ptr<TItemList> FItems;

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

enum class TComboBoxStyle { csDropDown, csDropDownList };

// A combo box, editable (csDropDown) or a pick list (csDropDownList).
// Adding items selects nothing; ItemIndex and Text set from code fire nothing;
// a choice or typing by the user fires OnChange.
class TComboBox : public TControl<QComboBox> {
  Q_OBJECT
 public:
  TComboBox(QWidget* parent, const QString& name, TComboBoxStyle style = TComboBoxStyle::csDropDown);
  ~TComboBox() override;
  TItemList& Items() { return *FItems; }
  const TItemList& Items() const { return *FItems; }
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index);
  // The edit text (editable) or the chosen item's text (pick list).
  QString Text() const { return currentText(); }
  // Editable: sets the edit text; pick list: chooses the item of that text, if any.
  void SetText(const QString& text);
  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle style);
  std::function<void()> OnChange;
  // The drop-down list is as wide as the box or as its longest item.
  void showPopup() override;

 private:
  void Select(int index);
  std::unique_ptr<TItemList> FItems;
  TComboBoxStyle FStyle;
  int FIndexBeforeInsert = -1;
  QString FTextBeforeInsert;
};

// A check box: Checked changed from code fires OnClick, like a click.
class TCheckBox : public TControl<QCheckBox> {
  Q_OBJECT
 public:
  TCheckBox(QWidget* parent, const QString& name, const QString& caption = QString());
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  bool Checked() const { return isChecked(); }
  void SetChecked(bool on) { setChecked(on); }
  std::function<void()> OnClick;
};

// A radio button; the radio buttons of one parent exclude each other. Becoming
// checked (from code too) fires OnClick.
class TRadioButton : public TControl<QRadioButton> {
  Q_OBJECT
 public:
  TRadioButton(QWidget* parent, const QString& name, const QString& caption = QString());
  QString Caption() const { return text(); }
  void SetCaption(const QString& caption) { setText(caption); }
  bool Checked() const { return isChecked(); }
  void SetChecked(bool on);
  std::function<void()> OnClick;
};

class TGroupBox : public TControl<QGroupBox> {
  Q_OBJECT
 public:
  TGroupBox(QWidget* parent, const QString& name, const QString& caption = QString());
  QString Caption() const { return title(); }
  void SetCaption(const QString& caption) { setTitle(caption); }
};

// A group of radio buttons made from its items, laid out in Columns (filled
// column by column). ItemIndex -1: none chosen. OnClick fires whenever
// ItemIndex changes, by the user or from code.
class TRadioGroup : public TControl<QGroupBox> {
  Q_OBJECT
 public:
  TRadioGroup(QWidget* parent, const QString& name, const QString& caption = QString());
  ~TRadioGroup() override;
  QString Caption() const { return title(); }
  void SetCaption(const QString& caption) { setTitle(caption); }
  TItemList& Items() { return *FItems; }
  const TItemList& Items() const { return *FItems; }
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int index);
  int Columns() const { return FColumns; }
  void SetColumns(int columns);
  std::function<void()> OnClick;

 private:
  void Rebuild();
  void ButtonToggled(int index, bool on);
  std::unique_ptr<QStandardItemModel> FModel;
  std::unique_ptr<TItemList> FItems;
  QButtonGroup* FButtons;
  std::vector<QRadioButton*> FRadios;
  int FItemIndex = -1;
  int FColumns = 1;
  bool FRebuilding = false;
};

class TPageControl;

// One page of a page control. Its tab can be hidden (TabVisible) while it
// stays a page that code can make the active one.
class TTabSheet : public TControl<QWidget> {
  Q_OBJECT
 public:
  TTabSheet(TPageControl* pageControl, const QString& name, const QString& caption = QString());
  ~TTabSheet() override;
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool visible);
  TPageControl* PageControl() const { return FPageControl; }
  int PageIndex() const;

  std::function<void()> OnShow;
  std::function<void()> OnHide;
  std::function<void()> OnEnter;
  std::function<void()> OnExit;

 protected:
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  friend class TPageControl;
  TPageControl* FPageControl;
  QString FCaption;
  bool FTabVisible = true;
};

class TPageControl : public TControl<QWidget> {
  Q_OBJECT
 public:
  TPageControl(QWidget* parent, const QString& name);
  ~TPageControl() override;
  int PageCount() const { return static_cast<int>(FPages.size()); }
  TTabSheet* Pages(int index) const;
  TTabSheet* ActivePage() const { return FActive; }
  // Switches pages: old page's OnExit, the new page shown, its OnEnter.
  void SetActivePage(TTabSheet* page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int index);
  // When the active page's tab is hidden: Preferred becomes the active page
  // when its tab shows, else the first page whose tab shows. A page whose tab
  // is hidden never stays on show under another page's tab.
  void ActivateShownTab(TTabSheet* preferred = nullptr);

  std::function<void()> OnChange;              // after a tab click changed the page
  std::function<void(bool& allow)> OnChanging;  // before a tab click changes the page

 private:
  friend class TTabSheet;
  void AddPage(TTabSheet* page);
  void RemovePage(TTabSheet* page);
  void UpdateTabs();
  void TabClicked(int tabIndex);
  void ChangePage(TTabSheet* page);
  QTabBar* FTabBar;
  QStackedWidget* FStack;
  std::vector<TTabSheet*> FPages;
  std::vector<TTabSheet*> FTabPages;  // the page of each tab shown
  TTabSheet* FActive = nullptr;
  QWidget* FNoPage;  // shown while no page is active
  bool FUpdatingTabs = false;
};

// A grid of texts addressed by column and row; the first FixedRows rows and
// FixedCols columns are headings that cannot be chosen. Moving the current
// cell, by the user or by Row/Col from code, asks OnSelectCell (which may
// refuse) and then fires OnClick.
class TStringGrid : public TControl<QTableWidget> {
  Q_OBJECT
 public:
  TStringGrid(QWidget* parent, const QString& name);
  ~TStringGrid() override;
  QString Cells(int col, int row) const;
  void SetCells(int col, int row, const QString& text);
  int ColCount() const { return columnCount(); }
  void SetColCount(int count);
  int RowCount() const { return rowCount(); }
  void SetRowCount(int count);
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int count);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int count);
  int ColWidths(int col) const { return columnWidth(col); }
  void SetColWidths(int col, int width) { setColumnWidth(col, width); }
  int RowHeights(int row) const { return rowHeight(row); }
  void SetRowHeights(int row, int height) { setRowHeight(row, height); }
  int DefaultColWidth() const;
  void SetDefaultColWidth(int width);
  void SetDefaultRowHeight(int height);
  int Row() const { return currentRow(); }
  void SetRow(int row);
  int Col() const { return currentColumn(); }
  // The user may edit the cells that are not fixed.
  // A click chooses the whole row.
  void SetRowSelect(bool on);
  // The user may drag the border of a column in the fixed rows, and of a row
  // in the fixed columns, to size it.
  void SetColSizing(bool on) { FColSizing = on; UpdateSizingTracking(); }
  void SetRowSizing(bool on) { FRowSizing = on; UpdateSizingTracking(); }

  // The cell under a point of the grid's cell area; -1 for a column or row
  // where no cell lies.
  void MouseToCell(int x, int y, int& col, int& row) const;


  std::function<void(int col, int row, bool& canSelect)> OnSelectCell;
  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  // A mouse button pressed over the cell area (x, y in its coordinates),
  // before the press moves the current cell.
  std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y)> OnMouseDown;

  // After rows were added at the end, and nothing else changed the grid's
  // make-up, only the rows from the first new or changed one down are drawn
  // anew: a grid that grows below what it shows draws none of its rows again.
  void doItemsLayout() override;

 protected:
  bool viewportEvent(QEvent* e) override;
  void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                   const QList<int>& roles = QList<int>()) override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;

 private:
  // What changed the grid's make-up since its items were last laid out.
  enum class TLayoutChange { None, RowsAppended, Other };
  TLayoutChange FLayoutChange = TLayoutChange::None;
  int FFirstRowToDraw = 0;  // with RowsAppended: the rows from here down are drawn anew
  std::vector<QMetaObject::Connection> FLayoutWatch;
  void MoveTo(int col, int row);
  void CurrentMoved(int row, int col, int previousRow, int previousCol);
  // Styles the cells of the rows from fromRow and of the columns from fromCol
  // (all cells by default) as fixed or not.
  void StyleFixedCells(int fromRow = 0, int fromCol = 0);
  void SelectCurrent(int row, int col);
  bool FMoving = false;
  int FFixedCols = 1;
  int FFixedRows = 1;
  // Sizing by dragging a border: the column or row being sized (-1 none).
  void UpdateSizingTracking();
  int SizingBorderAt(const QPoint& p, Qt::Orientation& along) const;
  bool SizingEvent(QEvent* e);
  bool FColSizing = false;
  bool FRowSizing = false;
  int FSizing = -1;
  Qt::Orientation FSizingAlong = Qt::Horizontal;
  int FSizingFrom = 0;   // the mouse position where the drag began
  int FSizingStart = 0;  // the section's size then
};

enum class TDateTimeKind { dtkDate, dtkTime };

// A date or a time picker. OnChange fires on user edits only.
class TDateTimePicker : public TControl<QDateTimeEdit> {
  Q_OBJECT
 public:
  TDateTimePicker(QWidget* parent, const QString& name, TDateTimeKind kind = TDateTimeKind::dtkDate);
  TDateTimeKind Kind() const { return FKind; }
  QDate Date() const { return date(); }
  void SetDate(const QDate& d);
  QTime Time() const { return time(); }
  void SetTime(const QTime& t);
  std::function<void()> OnChange;

 private:
  TDateTimeKind FKind;
  bool FFromCode = false;
};

// A number field with arrows. MinValue equal to MaxValue means no limits.
// OnChange fires on every change of the value, from code too.
class TSpinEdit : public TControl<QSpinBox> {
  Q_OBJECT
 public:
  TSpinEdit(QWidget* parent, const QString& name);
  int Value() const { return value(); }
  void SetValue(int v) { setValue(v); }
  int MinValue() const { return FMin; }
  void SetMinValue(int v);
  int MaxValue() const { return FMax; }
  void SetMaxValue(int v);
  int Increment() const { return singleStep(); }
  void SetIncrement(int step) { setSingleStep(step); }
  std::function<void()> OnChange;

 private:
  void ApplyRange();
  int FMin = 0;
  int FMax = 0;
};

// A progress display that keeps the values it is given and shows them clamped.
class TProgressDisplay : public TControl<QProgressBar> {
  Q_OBJECT
 public:
  TProgressDisplay(QWidget* parent, const QString& name, int minimum, int maximum);

 protected:
  int Current() const { return FValue; }
  void SetCurrent(int value);
  int Lowest() const { return FMin; }
  void SetLowest(int value);
  int Highest() const { return FMax; }
  void SetHighest(int value);

 private:
  void Apply();
  int FMin;
  int FMax;
  int FValue;
};

// A gauge showing its progress in percent.
class TGauge : public TProgressDisplay {
  Q_OBJECT
 public:
  TGauge(QWidget* parent, const QString& name);
  int Progress() const { return Current(); }
  void SetProgress(int value) { SetCurrent(value); }
  int MinValue() const { return Lowest(); }
  void SetMinValue(int value) { SetLowest(value); }
  int MaxValue() const { return Highest(); }
  void SetMaxValue(int value) { SetHighest(value); }
};

class TProgressBar : public TProgressDisplay {
  Q_OBJECT
 public:
  TProgressBar(QWidget* parent, const QString& name);
  int Position() const { return Current(); }
  void SetPosition(int value) { SetCurrent(value); }
  int Min() const { return Lowest(); }
  void SetMin(int value) { SetLowest(value); }
  int Max() const { return Highest(); }
  void SetMax(int value) { SetHighest(value); }
  int Step() const { return FStep; }
  void SetStep(int value) { FStep = value; }
  // Advances the position by Step.
  void StepIt() { SetCurrent(Current() + FStep); }

 private:
  int FStep = 10;
};

class TMenuItem;

// What menu items hang under: a main menu, a popup menu or another item.
class TMenuContainer : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int index) const;

 protected:
  friend class TMenuItem;
  virtual void AddAction(QAction* action) = 0;
  std::vector<TMenuItem*> FItems;
};

// The menu bar of a form, placed along its top edge.
class TMainMenu : public TMenuContainer {
  Q_OBJECT
 public:
  TMainMenu(TForm* form, const QString& name);
  QMenuBar* Bar() const { return FBar; }
  // Height of the bar: the form's controls start below it.
  int BarHeight() const;

 protected:
  void AddAction(QAction* action) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QMenuBar* FBar;
};

// A context menu: attached to controls (right click) or shown by Popup.
class TPopupMenu : public TMenuContainer {
  Q_OBJECT
 public:
  TPopupMenu(QWidget* parent, const QString& name);
  ~TPopupMenu() override;
  void AttachTo(QWidget* control);
  // Opens the menu at a point of the screen and returns; a choice runs its
  // item's OnClick later.
  void Popup(const QPoint& globalPos);
  QMenu* Menu() const { return FMenu.get(); }
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }
  std::function<void()> OnPopup;

 protected:
  void AddAction(QAction* action) override;

 private:
  std::unique_ptr<QMenu> FMenu;
  int FTag = 0;
};

// A menu item; the caption "-" makes a separator. Items added under an item
// make it a submenu. ShortCut takes texts like "Ctrl+S".
class TMenuItem : public TMenuContainer {
  Q_OBJECT
 public:
  TMenuItem(TMenuContainer* parent, const QString& name, const QString& caption = QString(),
            const QString& shortCut = QString());
  ~TMenuItem() override;
  QString Caption() const;
  void SetCaption(const QString& caption);
  QString ShortCut() const;
  void SetShortCut(const QString& shortCut);
  bool Visible() const;
  void SetVisible(bool visible);
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Checked() const;
  void SetChecked(bool on);
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }
  // Runs OnClick as choosing the item does.
  void Click();
  QAction* Action() const { return FAction; }
  std::function<void()> OnClick;

 protected:
  void AddAction(QAction* action) override;

 private:
  QAction* FAction;
  std::unique_ptr<QMenu> FSubMenu;
  QString FCaption;
  bool FChecked = false;
  bool FEnabled = true;  // kept apart from Visible: a hidden action reads as disabled in Qt
  int FTag = 0;
};

// A picture loaded from a file.
class TImage : public TControl<QLabel> {
  Q_OBJECT
 public:
  TImage(QWidget* parent, const QString& name);
  // Loads the picture; false (and the picture unchanged) when the file is
  // missing, cannot be read (see plat::ReadWholeFile) or is no picture.
  bool LoadFromFile(const QString& path);
  void SetStretch(bool on) { setScaledContents(on); }
};

namespace plat {

// The kinds of component whose caption a language file replaces, in the
// order they are tested: a component counts as the first kind it is (or
// derives from). Every other component is of kind None.
enum class TCaptionKind { None, Button, TabSheet, GroupBox, Label, RadioGroup, MenuItem, RadioButton, CheckBox };
TCaptionKind CaptionKind(const QObject* component);
// The caption of a component of one of those kinds (empty for the others).
QString CaptionOf(const QObject* component);
// Sets it; false (and nothing changed) for a component of kind None.
bool SetCaptionOf(QObject* component, const QString& caption);

}  // namespace plat
