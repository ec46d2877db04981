/*
 * Builds a component layer over Qt widgets: labels, buttons, edits, memos, lists, combo boxes,
 * radio groups, page controls, string grids, pickers, progress bars, menus and images. Each one
 * carries a Caption, Items or Text property and std::function handlers such as OnClick and
 * OnChange, which run through Fire. Changes made by code are kept from firing handlers by the
 * flags FFromCode, FMoving, FRebuilding and FUpdatingTabs, set through WithFlag. Page controls
 * keep their own page list and rebuild the tab bar from the pages whose tabs are shown. Grids
 * treat leading rows and columns as fixed cells and add border dragging and a cheaper repaint for
 * appended rows.
 */
#include "platform/Controls.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QStyle>
#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "platform/Files.h"
#include "platform/Forms.h"

namespace plat {

// Both CR LF and a lone CR become LF. For example, "a\r\nb\rc" gives "a\nb\nc".
QString DisplayText(const QString& text) {
  QString shown = text;
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return shown;
}

// The search starts with the widget itself, so a form passed in is its own owner.
TForm* OwningForm(const QWidget* widget) {
  for (const QWidget* w = widget; w; w = w->parentWidget())
    if (auto* form = qobject_cast<TForm*>(const_cast<QWidget*>(w))) return form;
  return nullptr;
}

}  // namespace plat

namespace {

// Runs f with the flag set; the flag is restored afterwards, also on exceptions.
template <class F>
void WithFlag(bool& flag, F&& f) {
  // The old value is restored, not false, so nested uses keep the outer flag set.
  const bool old = flag;
  flag = true;
  struct Restore {
    bool& flag;
    bool old;
    ~Restore() { flag = old; }
  } restore{flag, old};
  f();
}

// An unset handler is skipped, so every event may fire whether or not anyone listens.
void Fire(const std::function<void()>& handler) {
  if (handler) handler();
}

}  // namespace

// ------------------------------------------------------------ TLabel, TButton

TLabel::TLabel(QWidget* parent, const QString& name, const QString& caption, bool visible)
    : TControl<QLabel>(parent) {
  setObjectName(name);
  // Plain text, so a caption is never read as rich text.
  setTextFormat(Qt::PlainText);
  SetCaption(caption);
  if (!visible) setVisible(false);
}

void TLabel::SetCaption(const QString& caption) {
  // The caption is kept as given, and only the shown text has its breaks converted.
  FCaption = caption;
  setText(plat::DisplayText(caption));
  if (FAutoSize) adjustSize();
}

void TLabel::SetAutoSize(bool on) {
  FAutoSize = on;
  if (on) adjustSize();
}

void TLabel::SetColor(const QColor& color) {
  // An invalid colour turns background filling off. The palette's Window colour is then left as it
  // was.
  setAutoFillBackground(color.isValid());
  QPalette p = palette();
  if (color.isValid()) p.setColor(QPalette::Window, color);
  setPalette(p);
}

void TLabel::SetWordWrap(bool on) {
  // Turning wrapping on also turns auto-size off, and it stays off when wrapping is turned off
  // again.
  if (on) FAutoSize = false;
  setWordWrap(on);
}

void TLabel::changeEvent(QEvent* e) {
  TControl<QLabel>::changeEvent(e);
  // A new font changes the text size, so an auto-sized label is fitted again.
  if (e->type() == QEvent::FontChange && FAutoSize) adjustSize();
}

TButton::TButton(QWidget* parent, const QString& name, const QString& caption) : TControl<QPushButton>(parent) {
  setObjectName(name);
  setText(caption);
  // User clicks go through Click, the same path as a click made by code.
  connect(this, &QPushButton::clicked, this, [this] { Click(); });
}

QString TButton::Caption() const { return text(); }

void TButton::SetCaption(const QString& caption) { setText(caption); }

void TButton::Click() {
  // The form's modal result is set before OnClick runs, so the handler can still change it.
  if (ModalResult != 0)
    if (TForm* form = plat::OwningForm(this)) form->SetModalResult(ModalResult);
  Fire(OnClick);
}

// -------------------------------------------------------------------- TEdit

namespace {

// Lets a member function serve as a QLineEdit validator.
class TCallbackValidator : public QValidator {
 public:
  using TValidate = std::function<State(QString&, int&)>;
  TCallbackValidator(QObject* parent, TValidate validate) : QValidator(parent), FValidate(std::move(validate)) {}
  State validate(QString& input, int& pos) const override { return FValidate(input, pos); }

 private:
  TValidate FValidate;
};

}  // namespace

TEdit::TEdit(QWidget* parent, const QString& name, const QString& text) : TControl<QLineEdit>(parent) {
  setObjectName(name);
  // The widget's own limit is set high. The real limit is FMaxLength, applied in LimitEdit, which
  // trims pasted text where QLineEdit would reject all of it.
  setMaxLength(32767);
  setValidator(new TCallbackValidator(this, [this](QString& input, int& pos) { return LimitEdit(input, pos); }));
  SetText(text);
  // FLastText is the text before the next edit, which LimitEdit measures against.
  connect(this, &QLineEdit::textChanged, this, [this] {
    FLastText = this->text();
    Fire(OnChange);
  });
}

void TEdit::SetText(const QString& text) {
  // With FFromCode set, LimitEdit accepts text set by code at any length. With ecUpperCase the
  // text is converted to upper case first.
  WithFlag(FFromCode, [&] { setText(FCharCase == TEditCharCase::ecUpperCase ? text.toUpper() : text); });
  FLastText = this->text();
}

void TEdit::SetCharCase(TEditCharCase charCase) {
  FCharCase = charCase;
  // Existing text is rewritten only when upper case changes it.
  if (charCase == TEditCharCase::ecUpperCase && text() != text().toUpper()) SetText(text());
}

// Negative becomes 0, which LimitEdit treats as no limit.
void TEdit::SetMaxLength(int length) { FMaxLength = std::max(0, length); }

QValidator::State TEdit::LimitEdit(QString& input, int& pos) const {
  if (FCharCase == TEditCharCase::ecUpperCase) input = input.toUpper();
  const qsizetype before = FLastText.size();
  // Edits that do not grow the text pass even when it is already over the limit.
  if (FFromCode || FMaxLength == 0 || input.size() <= FMaxLength || input.size() <= before)
    return QValidator::Acceptable;
  const qsizetype room = std::max<qsizetype>(0, FMaxLength - before);
  // With the text already at the limit, any growing edit is refused whole.
  if (room == 0) return QValidator::Invalid;
  // What was inserted ends at the cursor; its part beyond the room goes.
  const qsizetype excess = input.size() - before - room;
  // Example: limit 5, text "abc", "XYZ" pasted at the end gives input "abcXYZ" with pos 6. Then
  // room is 2 and excess is 1, so cut is 5 and the result is "abcXY" with the cursor at 5.
  const qsizetype cut = std::clamp<qsizetype>(pos - excess, 0, input.size() - excess);
  input.remove(cut, excess);
  pos = static_cast<int>(cut);
  return QValidator::Acceptable;
}

void TEdit::SetPasswordChar(QChar c) {
  FPasswordChar = c;
  // A null character switches back to normal echo.
  setEchoMode(c.isNull() ? QLineEdit::Normal : QLineEdit::Password);
}

QColor TEdit::Color() const { return palette().color(QPalette::Base); }

void TEdit::SetColor(const QColor& color) {
  QPalette p = palette();
  p.setColor(QPalette::Base, color);
  setPalette(p);
}

void TEdit::keyPressEvent(QKeyEvent* e) {
  if (OnKeyDown) {
    int key = e->key();
    OnKeyDown(key, e->modifiers());
    // OnKeyDown swallows the key by setting it to 0.
    if (key == 0) {
      e->accept();
      return;
    }
  }
  // OnKeyPress sees only printable characters. It can swallow one by making it null or replace it
  // with another character.
  if (OnKeyPress && !e->text().isEmpty() && e->text().at(0).isPrint()) {
    const QChar typed = e->text().at(0);
    QChar key = typed;
    OnKeyPress(key);
    if (key.isNull()) {
      e->accept();
      return;
    }
    if (key != typed) {
      insert(QString(key));
      e->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

// -------------------------------------------------------------------- TMemo

int TMemoLines::Count() const {
  const QTextDocument* doc = FEditor.document();
  int count = doc->blockCount();
  // An empty document has one empty block, so its count is 0.
  if (doc->lastBlock().text().isEmpty()) --count;  // a trailing empty line is no line
  return count;
}

QString TMemoLines::Strings(int index) const {
  if (index < 0 || index >= Count()) return QString();
  return FEditor.document()->findBlockByNumber(index).text();
}

void TMemoLines::Add(const QString& line) {
  QTextCursor cursor(FEditor.document());
  cursor.movePosition(QTextCursor::End);
  // A new block is started only when the last one holds text. A trailing empty block is filled in
  // place.
  if (!FEditor.document()->lastBlock().text().isEmpty()) cursor.insertBlock();
  cursor.insertText(plat::DisplayText(line));
  // Example: Add("") on an empty memo leaves blocks "" and a new empty one, so Count is 1. A
  // following Add("a") writes into the empty block, so Count is 2.
  if (line.isEmpty()) cursor.insertBlock();  // an empty line still counts
  FEditor.setTextCursor(cursor);
  FEditor.ensureCursorVisible();
}

void TMemoLines::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  QTextBlock block = FEditor.document()->findBlockByNumber(index);
  QTextCursor cursor(block);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  // A line that has a successor goes together with the break that follows it.
  if (block.next().isValid())
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
  else if (block.previous().isValid()) {  // the last line: take the break before it
    // The last line goes with the break before it, from the end of the previous line's text. An
    // only line loses just its text.
    cursor.setPosition(block.previous().position() + block.previous().length() - 1);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  }
  cursor.removeSelectedText();
}

void TMemoLines::Clear() { FEditor.clear(); }

QString TMemoLines::Text() const {
  QString text;
  const int count = Count();
  // Each line, the last one included, ends with CR LF. TMemo::Text removes the final one.
  for (int i = 0; i < count; ++i) text += Strings(i) + QLatin1String("\r\n");
  return text;
}

QString TMemo::Text() const {
  QString text = FLines.Text();
  if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
  return text;
}

void TMemoLines::SetText(const QString& text) {
  // Breaks are converted so that CR LF and CR each start one line.
  QString shown = plat::DisplayText(text);
  FEditor.setPlainText(shown);
}

TMemo::TMemo(QWidget* parent, const QString& name) : TControl<QPlainTextEdit>(parent), FLines(*this) {
  setObjectName(name);
  connect(this, &QPlainTextEdit::textChanged, this, [this] { Fire(OnChange); });
}

// ----------------------------------------------------------------- TListBox

TListBox::TListBox(QWidget* parent, const QString& name)
    : TControl<QListWidget>(parent), FItems(std::make_unique<TItemList>(model())) {
  setObjectName(name);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { Fire(OnDblClick); });
}

TListBox::~TListBox() = default;

void TListBox::SetMultiSelect(bool on) {
  setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int index) const {
  const QListWidgetItem* line = item(index);
  return line && line->isSelected();
}

QStringList TListBox::SelectedStrings() const {
  QStringList texts;
  for (int i = 0; i < Count(); ++i)
    if (Selected(i)) texts << FItems->Strings(i);
  return texts;
}

void TListBox::SetItemIndex(int index) {
  // An out-of-range index leaves no current row and nothing selected.
  if (index < 0 || index >= Count()) {
    setCurrentRow(-1);
    clearSelection();
  } else {
    setCurrentRow(index);
  }
}

void TListBox::Clear() { FItems->Clear(); }

void TListBox::mousePressEvent(QMouseEvent* e) {
  QListWidget::mousePressEvent(e);
  // OnClick fires after the base handler has moved the selection, and only for a left press on an
  // item.
  if (e->button() == Qt::LeftButton && itemAt(e->position().toPoint())) Fire(OnClick);
}

void TListBox::keyPressEvent(QKeyEvent* e) {
  const int before = currentRow();
  QListWidget::keyPressEvent(e);
  // A key fires OnClick only when it moved the current row.
  if (currentRow() != before) Fire(OnClick);
}

// ---------------------------------------------------------------- TComboBox

TComboBox::TComboBox(QWidget* parent, const QString& name, TComboBoxStyle style)
    : TControl<QComboBox>(parent), FItems(std::make_unique<TItemList>(model())), FStyle(style) {
  setObjectName(name);
  setInsertPolicy(QComboBox::NoInsert);
  SetStyle(style);
  // OnChange comes only from a user's choice. Choices made by code through Select are not
  // reported.
  connect(this, &QComboBox::activated, this, [this] { Fire(OnChange); });
  // Adding items selects nothing (the combo box would pick the first one).
  connect(model(), &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
    FIndexBeforeInsert = currentIndex();
    FTextBeforeInsert = currentText();
  });
  connect(model(), &QAbstractItemModel::rowsInserted, this, [this] {
    // Qt picks the first item when rows are added to an empty selection. This undoes that, and an
    // editable box gets back the text it held before.
    if (FIndexBeforeInsert == -1 && currentIndex() != -1) {
      Select(-1);
      if (isEditable()) setEditText(FTextBeforeInsert);
    }
  });
}

TComboBox::~TComboBox() = default;

void TComboBox::showPopup() {
  int widest = 0;
  for (int i = 0; i < count(); ++i) widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
  // The popup becomes as wide as its widest item text plus frame, padding and a scroll bar when
  // there are more items than fit. It is never narrower than the box.
  const int frame = 2 * view()->frameWidth() + 12;
  const int scrollBar = count() > maxVisibleItems() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
  view()->setMinimumWidth(std::max(width(), widest + frame + scrollBar));
  QComboBox::showPopup();
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  FStyle = style;
  const bool editable = style == TComboBoxStyle::csDropDown;
  if (editable == isEditable()) return;
  // Each time the box becomes editable it gets a new line edit, so OnChange is connected to that
  // edit again.
  setEditable(editable);  // a new edit each time it becomes editable
  if (editable) connect(lineEdit(), &QLineEdit::textEdited, this, [this] { Fire(OnChange); });
}

void TComboBox::Select(int index) {
  // Signals are blocked so that a selection made by code reports nothing.
  const QSignalBlocker block(this);
  setCurrentIndex(index);
}

void TComboBox::SetItemIndex(int index) {
  // Anything out of range means no selection, and an editable box's text is emptied too.
  if (index < -1 || index >= count()) index = -1;
  Select(index);
  if (index == -1 && isEditable()) setEditText(QString());
}

void TComboBox::SetText(const QString& text) {
  if (isEditable()) {
    const QSignalBlocker block(this);
    setEditText(text);
    return;
  }
  // A text that matches no item leaves the selection unchanged.
  const int index = FItems->IndexOf(text);
  if (index >= 0) Select(index);
}

// --------------------------------------------------- TCheckBox, TRadioButton

TCheckBox::TCheckBox(QWidget* parent, const QString& name, const QString& caption) : TControl<QCheckBox>(parent) {
  setObjectName(name);
  setText(caption);
  // OnClick also fires when the check state is changed by code, for each toggle either way.
  connect(this, &QCheckBox::toggled, this, [this] { Fire(OnClick); });
}

TRadioButton::TRadioButton(QWidget* parent, const QString& name, const QString& caption)
    : TControl<QRadioButton>(parent) {
  setObjectName(name);
  setText(caption);
  // OnClick fires only for the button that becomes checked, not for the one that loses its check.
  connect(this, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Fire(OnClick);
  });
}

void TRadioButton::SetChecked(bool on) {
  if (on || !isChecked()) {
    setChecked(on);
    return;
  }
  // The checked button of an exclusive set cannot be unchecked directly.
  setAutoExclusive(false);
  // Auto-exclusivity is off only for this step, so the group can be left with no button checked.
  setChecked(false);
  setAutoExclusive(true);
}

TGroupBox::TGroupBox(QWidget* parent, const QString& name, const QString& caption) : TControl<QGroupBox>(parent) {
  setObjectName(name);
  setTitle(caption);
}

// -------------------------------------------------------------- TRadioGroup

TRadioGroup::TRadioGroup(QWidget* parent, const QString& name, const QString& caption)
    : TControl<QGroupBox>(parent),
      FModel(std::make_unique<QStandardItemModel>(0, 1)),
      FItems(std::make_unique<TItemList>(FModel.get())),
      FButtons(new QButtonGroup(this)) {
  setObjectName(name);
  setTitle(caption);
  // The grid layout is owned by the group box. Rebuild places the buttons in it.
  new QGridLayout(this);
  // Any change to the item model rebuilds every button.
  auto rebuild = [this] { Rebuild(); };
  connect(FModel.get(), &QAbstractItemModel::rowsInserted, this, rebuild);
  connect(FModel.get(), &QAbstractItemModel::rowsRemoved, this, rebuild);
  connect(FModel.get(), &QAbstractItemModel::dataChanged, this, rebuild);
  connect(FModel.get(), &QAbstractItemModel::modelReset, this, rebuild);
}

TRadioGroup::~TRadioGroup() {
  // The buttons go with the widget; the model must not rebuild them meanwhile.
  FModel->disconnect(this);
}

void TRadioGroup::Rebuild() {
  WithFlag(FRebuilding, [this] {
    for (QRadioButton* radio : FRadios) {
      FButtons->removeButton(radio);
      delete radio;
    }
    FRadios.clear();
    auto* grid = static_cast<QGridLayout*>(layout());
    const int count = FItems->Count();
    // Items fill columns top to bottom. For example, 5 items in 2 columns give 3 per column: items
    // 0 to 2 in column 0 and items 3 and 4 in column 1. No items still gives 1.
    const int perColumn = std::max(1, (count + FColumns - 1) / FColumns);
    for (int i = 0; i < count; ++i) {
      auto* radio = new QRadioButton(FItems->Strings(i), this);
      FButtons->addButton(radio, i);
      grid->addWidget(radio, i % perColumn, i / perColumn);
      connect(radio, &QRadioButton::toggled, this, [this, i](bool on) { ButtonToggled(i, on); });
      FRadios.push_back(radio);
    }
    // The chosen item survives a rebuild when it is still in range. Otherwise nothing is chosen,
    // and no event fires.
    if (FItemIndex >= count) FItemIndex = -1;
    if (FItemIndex >= 0) FRadios[static_cast<size_t>(FItemIndex)]->setChecked(true);
  });
}

void TRadioGroup::ButtonToggled(int index, bool on) {
  // Toggles caused by rebuilding or by SetItemIndex are ignored, and so are unchecks and the item
  // already chosen.
  if (FRebuilding || !on || index == FItemIndex) return;
  FItemIndex = index;
  Fire(OnClick);
}

// A change by code also fires OnClick, but only when the index actually changes.
void TRadioGroup::SetItemIndex(int index) {
  if (index < 0 || index >= FItems->Count()) index = -1;
  if (index == FItemIndex) return;
  WithFlag(FRebuilding, [this, index] {
    if (index >= 0) {
      FRadios[static_cast<size_t>(index)]->setChecked(true);
    } else {
      // Exclusivity is turned off so every button can be unchecked.
      FButtons->setExclusive(false);
      for (QRadioButton* radio : FRadios) radio->setChecked(false);
      FButtons->setExclusive(true);
    }
  });
  FItemIndex = index;
  Fire(OnClick);
}

void TRadioGroup::SetColumns(int columns) {
  // At least one column.
  FColumns = std::max(1, columns);
  Rebuild();
}

// ------------------------------------------------------ TPageControl, TTabSheet

TTabSheet::TTabSheet(TPageControl* pageControl, const QString& name, const QString& caption)
    : TControl<QWidget>(nullptr), FPageControl(pageControl), FCaption(caption) {
  setObjectName(name);
  if (FPageControl) FPageControl->AddPage(this);
}

TTabSheet::~TTabSheet() {
  // A page control already destroyed has set FPageControl to null, so no removal is attempted.
  if (FPageControl) FPageControl->RemovePage(this);
}

void TTabSheet::SetCaption(const QString& caption) {
  FCaption = caption;
  if (FPageControl) FPageControl->UpdateTabs();
}

void TTabSheet::SetTabVisible(bool visible) {
  if (FTabVisible == visible) return;
  FTabVisible = visible;
  // Hidden tabs keep their page and index; only the tab bar changes.
  if (FPageControl) FPageControl->UpdateTabs();
}

int TTabSheet::PageIndex() const {
  // The index counts every page, hidden tabs included, so it can differ from the tab's place on
  // the bar.
  if (!FPageControl) return -1;
  const auto& pages = FPageControl->FPages;
  const auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

void TTabSheet::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Only shows caused by the program count, for example the stack switching pages. Shows caused by
  // the window system do not.
  if (!e->spontaneous()) Fire(OnShow);
}

void TTabSheet::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (!e->spontaneous()) Fire(OnHide);
}

TPageControl::TPageControl(QWidget* parent, const QString& name)
    : TControl<QWidget>(parent), FTabBar(new QTabBar(this)), FStack(new QStackedWidget(this)), FNoPage(new QWidget) {
  setObjectName(name);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FTabBar);
  layout->addWidget(FStack, 1);
  FStack->setFrameStyle(QFrame::StyledPanel);
  FStack->addWidget(FNoPage);
  FTabBar->setDrawBase(false);
  // Tabs that do not fit scroll with the bar's arrows; their texts stay whole.
  FTabBar->setElideMode(Qt::ElideNone);
  FTabBar->setUsesScrollButtons(true);
  connect(FTabBar, &QTabBar::currentChanged, this, [this](int index) {
    // Tab changes caused by UpdateTabs rebuilding the bar are not taken as clicks.
    if (!FUpdatingTabs) TabClicked(index);
  });
}

TPageControl::~TPageControl() {
  // Each page loses its pointer back to the control, so pages destroyed later do not reach into
  // it.
  for (TTabSheet* page : FPages) page->FPageControl = nullptr;
}

TTabSheet* TPageControl::Pages(int index) const {
  return index >= 0 && index < PageCount() ? FPages[static_cast<size_t>(index)] : nullptr;
}

int TPageControl::ActivePageIndex() const { return FActive ? FActive->PageIndex() : -1; }

void TPageControl::SetActivePageIndex(int index) { SetActivePage(Pages(index)); }

void TPageControl::SetActivePage(TTabSheet* page) {
  // A page of another control is ignored, while null deactivates every page.
  if (page && page->FPageControl != this) return;
  ChangePage(page);
}

void TPageControl::ActivateShownTab(TTabSheet* preferred) {
  // An active page whose tab is shown is kept. Otherwise the preferred page is used if its tab is
  // shown, then the first page with a shown tab. With no tab shown, nothing changes.
  if (FActive && FActive->TabVisible()) return;
  if (preferred && preferred->FPageControl == this && preferred->TabVisible()) {
    ChangePage(preferred);
    return;
  }
  for (TTabSheet* page : FPages)
    if (page->TabVisible()) {
      ChangePage(page);
      return;
    }
}

void TPageControl::AddPage(TTabSheet* page) {
  FPages.push_back(page);
  FStack->addWidget(page);
  // The first page added becomes active without OnEnter.
  if (!FActive) {
    FActive = page;
    FStack->setCurrentWidget(page);
  }
  UpdateTabs();
}

void TPageControl::RemovePage(TTabSheet* page) {
  FPages.erase(std::remove(FPages.begin(), FPages.end(), page), FPages.end());
  if (FActive == page) {
    // Removing the active page leaves no page active, without any events.
    FActive = nullptr;
    FStack->setCurrentWidget(FNoPage);
  }
  UpdateTabs();
}

void TPageControl::UpdateTabs() {
  WithFlag(FUpdatingTabs, [this] {
    std::vector<TTabSheet*> shown;
    for (TTabSheet* page : FPages)
      if (page->TabVisible()) shown.push_back(page);
    if (shown != FTabPages) {
      // Rebuilt only when the tabs change: a rebuilt bar scrolls back to its start.
      while (FTabBar->count() > 0) FTabBar->removeTab(0);
      FTabPages = shown;
      for (TTabSheet* page : FTabPages) FTabBar->addTab(page->Caption());
    } else {
      for (int i = 0; i < static_cast<int>(FTabPages.size()); ++i)
        if (FTabBar->tabText(i) != FTabPages[static_cast<size_t>(i)]->Caption())
          FTabBar->setTabText(i, FTabPages[static_cast<size_t>(i)]->Caption());
    }
    const auto it = std::find(FTabPages.begin(), FTabPages.end(), FActive);
    // When the active page has no tab, the bar's current tab is not set here.
    if (it != FTabPages.end()) FTabBar->setCurrentIndex(static_cast<int>(it - FTabPages.begin()));
  });
}

void TPageControl::TabClicked(int tabIndex) {
  if (tabIndex < 0 || tabIndex >= static_cast<int>(FTabPages.size())) return;
  TTabSheet* page = FTabPages[static_cast<size_t>(tabIndex)];
  if (page == FActive) return;
  bool allow = true;
  // OnChanging can refuse the change by clearing allow.
  if (OnChanging) OnChanging(allow);
  if (!allow) {
    UpdateTabs();  // the tab of the active page again
    return;
  }
  ChangePage(page);
  // OnChange comes only from tab clicks and fires after the new page's OnEnter. Changes made by
  // code do not fire it.
  Fire(OnChange);
}

void TPageControl::ChangePage(TTabSheet* page) {
  if (page == FActive) return;
  TTabSheet* old = FActive;
  // The old page's OnExit runs before the switch, and the new page's OnEnter after it.
  if (old) Fire(old->OnExit);
  FActive = page;
  FStack->setCurrentWidget(page ? static_cast<QWidget*>(page) : FNoPage);
  UpdateTabs();
  if (page) Fire(page->OnEnter);
}

// -------------------------------------------------------------- TStringGrid

void plat::SetUpGridView(QTableView& view) {
  // Headers are hidden, so fixed rows and columns are drawn as ordinary cells.
  view.horizontalHeader()->hide();
  view.verticalHeader()->hide();
  view.horizontalHeader()->setMinimumSectionSize(1);
  view.verticalHeader()->setMinimumSectionSize(1);
  view.horizontalHeader()->setDefaultSectionSize(64);
  view.verticalHeader()->setDefaultSectionSize(24);
  view.setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells are changed only through SetCells; the view itself never starts editing.
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
}

TStringGrid::TStringGrid(QWidget* parent, const QString& name) : TControl<QTableWidget>(parent) {
  setObjectName(name);
  plat::SetUpGridView(*this);
  // The starting size and current cell are set without firing OnClick.
  WithFlag(FMoving, [this] {
    setColumnCount(5);
    setRowCount(5);
    StyleFixedCells();
    setCurrentCell(FFixedRows, FFixedCols);
  });
  connect(this, &QTableWidget::currentCellChanged, this,
          [this](int row, int col, int previousRow, int previousCol) { CurrentMoved(row, col, previousRow, previousCol); });
  connect(this, &QTableWidget::cellDoubleClicked, this, [this] { Fire(OnDblClick); });
  // Every other change of the make-up lays the items out and draws them all.
  const auto other = [this] { FLayoutChange = TLayoutChange::Other; };
  QAbstractItemModel* cells = model();
  FLayoutWatch = {connect(cells, &QAbstractItemModel::rowsRemoved, this, other),
                  connect(cells, &QAbstractItemModel::rowsMoved, this, other),
                  connect(cells, &QAbstractItemModel::columnsInserted, this, other),
                  connect(cells, &QAbstractItemModel::columnsRemoved, this, other),
                  connect(cells, &QAbstractItemModel::columnsMoved, this, other),
                  connect(cells, &QAbstractItemModel::layoutChanged, this, other),
                  connect(cells, &QAbstractItemModel::modelReset, this, other),
                  connect(cells, &QAbstractItemModel::headerDataChanged, this, other)};
}

// The cells go after this part of the grid: what they report then is no longer watched.
TStringGrid::~TStringGrid() {
  // The cell model outlives this part of the grid, so its signals are cut off first.
  for (const QMetaObject::Connection& watch : FLayoutWatch) disconnect(watch);
}

void TStringGrid::rowsInserted(const QModelIndex& parent, int start, int end) {
  TControl<QTableWidget>::rowsInserted(parent, start, end);
  // Only rows appended at the bottom of the top level take the cheap path.
  const bool atEnd = !parent.isValid() && end == rowCount() - 1;
  if (!atEnd) {
    FLayoutChange = TLayoutChange::Other;
  } else if (FLayoutChange == TLayoutChange::None) {
    FLayoutChange = TLayoutChange::RowsAppended;
    FFirstRowToDraw = start;
  }
}

// While a layout is pending the view leaves a changed cell to the layout's
// drawing; so the rows to draw then reach up to it.
void TStringGrid::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
  TControl<QTableWidget>::dataChanged(topLeft, bottomRight, roles);
  // A changed cell above the appended rows pulls the first row to draw up to it.
  if (FLayoutChange == TLayoutChange::RowsAppended && topLeft.isValid())
    FFirstRowToDraw = std::min(FFirstRowToDraw, topLeft.row());
}

void TStringGrid::doItemsLayout() {
  // The pending change is taken and reset, so each layout handles it once.
  const TLayoutChange change = std::exchange(FLayoutChange, TLayoutChange::None);
  const int firstRow = FFirstRowToDraw;
  if (change != TLayoutChange::RowsAppended) {
    TControl<QTableWidget>::doItemsLayout();
    return;
  }
  const int across = horizontalScrollBar()->value(), down = verticalScrollBar()->value();
  // Appended rows only need the scroll bars and geometry updated. A full layout runs only when
  // that moved the view.
  updateGeometries();
  if (horizontalScrollBar()->value() != across || verticalScrollBar()->value() != down) {
    TControl<QTableWidget>::doItemsLayout();  // the view moved: it is drawn whole
    return;
  }
  QWidget* cellArea = viewport();
  // Only the area from the first new or changed row down is redrawn. A row above the view starts
  // at 0, and one below the view draws nothing.
  const int top = std::max(0, rowViewportPosition(firstRow));
  if (top < cellArea->height()) cellArea->update(0, top, cellArea->width(), cellArea->height() - top);
}

QString TStringGrid::Cells(int col, int row) const {
  // Column comes first here, the reverse of Qt's item(row, col). A cell without an item reads
  // empty.
  const QTableWidgetItem* cell = item(row, col);
  return cell ? cell->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text) {
  // Cells outside the grid are ignored, and no item is made for them.
  if (col < 0 || row < 0 || col >= columnCount() || row >= rowCount()) return;
  if (QTableWidgetItem* cell = item(row, col)) {
    cell->setText(text);
    return;
  }
  // A new cell is made whole before it goes into the grid, which then
  // reports one change.
  auto cell = std::make_unique<QTableWidgetItem>(text);
  // Fixed cells get the same look and flags as in StyleFixedCells.
  if (row < FFixedRows || col < FFixedCols) {
    cell->setFlags(Qt::ItemIsEnabled);
    cell->setBackground(palette().button());
  }
  setItem(row, col, cell.release());  // the grid owns its cells
}

void TStringGrid::StyleFixedCells(int fromRow, int fromCol) {
  const QBrush fixedBrush = palette().button();
  // Only cells in rows from fromRow or columns from fromCol are styled. For example, rows going
  // from 3 to 5 with 4 columns gives (3, 4): rows 3 and 4 are styled in every column, and older
  // cells keep theirs.
  for (int row = fromCol < columnCount() ? 0 : fromRow; row < rowCount(); ++row)
    for (int col = row < fromRow ? fromCol : 0; col < columnCount(); ++col) {
      const bool fixed = row < FFixedRows || col < FFixedCols;
      QTableWidgetItem* cell = item(row, col);
      if (!cell) {
        // Missing cells that are not fixed stay empty. Fixed ones are made so they can show the
        // fixed background.
        if (!fixed) continue;
        cell = new QTableWidgetItem;
        setItem(row, col, cell);
      }
      if (fixed) {
        cell->setFlags(Qt::ItemIsEnabled);
        cell->setBackground(fixedBrush);
      } else {
        cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        cell->setBackground(QBrush());
      }
    }
}

void TStringGrid::SetColCount(int count) {
  WithFlag(FMoving, [this, count] {
    const int old = columnCount();
    // A negative count becomes 0.
    setColumnCount(std::max(0, count));
    StyleFixedCells(0, old);  // the cells that were there keep their style
    // When the current cell was in a fixed column, it moves to the first non-fixed column.
    if (currentColumn() < FFixedCols && columnCount() > FFixedCols && rowCount() > FFixedRows)
      setCurrentCell(std::max(currentRow(), FFixedRows), FFixedCols);
  });
}

void TStringGrid::SetRowCount(int count) {
  WithFlag(FMoving, [this, count] {
    const int old = rowCount();
    setRowCount(std::max(0, count));
    StyleFixedCells(old, columnCount());  // the cells that were there keep their style
    // When the current cell was in a fixed row, it moves to the first non-fixed row.
    if (currentRow() < FFixedRows && rowCount() > FFixedRows && columnCount() > FFixedCols)
      setCurrentCell(FFixedRows, std::max(currentColumn(), FFixedCols));
  });
}

// A new number of fixed rows or columns starts the grid again at its first
// cell that is not fixed (no events).
void TStringGrid::SetFixedCols(int count) {
  FFixedCols = std::max(0, count);
  WithFlag(FMoving, [this] {
    // All cells are restyled, because which cells are fixed has changed.
    StyleFixedCells();
    if (rowCount() > FFixedRows && columnCount() > FFixedCols) SelectCurrent(FFixedRows, FFixedCols);
  });
}

void TStringGrid::SetFixedRows(int count) {
  FFixedRows = std::max(0, count);
  WithFlag(FMoving, [this] {
    StyleFixedCells();
    if (rowCount() > FFixedRows && columnCount() > FFixedCols) SelectCurrent(FFixedRows, FFixedCols);
  });
}

// The current cell, selected alone or with its whole row.
void TStringGrid::SelectCurrent(int row, int col) {
  const QModelIndex index = model()->index(row, col);
  QItemSelectionModel::SelectionFlags how = QItemSelectionModel::ClearAndSelect;
  // With row selection, the current cell's whole row is selected.
  if (selectionBehavior() == QAbstractItemView::SelectRows) how |= QItemSelectionModel::Rows;
  selectionModel()->setCurrentIndex(index, how);
}

int TStringGrid::DefaultColWidth() const { return horizontalHeader()->defaultSectionSize(); }

void TStringGrid::SetDefaultColWidth(int width) {
  // The new default is also applied to every existing column, so earlier widths are lost.
  horizontalHeader()->setDefaultSectionSize(width);
  for (int col = 0; col < columnCount(); ++col) setColumnWidth(col, width);
}

void TStringGrid::SetDefaultRowHeight(int height) {
  verticalHeader()->setDefaultSectionSize(height);
  // The new default is also applied to every existing row, so earlier heights are lost.
  for (int row = 0; row < rowCount(); ++row) setRowHeight(row, height);
}

// The column is kept, but never inside the fixed columns.
void TStringGrid::SetRow(int row) { MoveTo(std::max(Col(), FFixedCols), row); }

void TStringGrid::MoveTo(int col, int row) {
  if (row == Row() && col == Col()) return;
  // Moves into fixed cells or outside the grid are ignored, without asking OnSelectCell.
  if (row < FFixedRows || col < FFixedCols || row >= rowCount() || col >= columnCount()) return;
  bool canSelect = true;
  // OnSelectCell can refuse the move. OnClick fires only after a move that happened.
  if (OnSelectCell) OnSelectCell(col, row, canSelect);
  if (!canSelect) return;
  WithFlag(FMoving, [this, col, row] { setCurrentCell(row, col); });
  Fire(OnClick);
}

void TStringGrid::CurrentMoved(int row, int col, int previousRow, int previousCol) {
  // Moves made by the grid's own code and moves to no cell (row or column -1) are not reported.
  if (FMoving || row < 0 || col < 0) return;
  bool canSelect = row >= FFixedRows && col >= FFixedCols;
  if (canSelect && OnSelectCell) OnSelectCell(col, row, canSelect);
  if (!canSelect) {
    // A refused move, or one into a fixed cell, puts the current cell back without events.
    WithFlag(FMoving, [this, previousRow, previousCol] { setCurrentCell(previousRow, previousCol); });
    return;
  }
  Fire(OnClick);
}

void TStringGrid::SetRowSelect(bool on) {
  setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
  // What is selected now follows the new rule.
  if (currentRow() >= 0 && currentColumn() >= 0)
    WithFlag(FMoving, [this] { SelectCurrent(currentRow(), currentColumn()); });
}

void TStringGrid::MouseToCell(int x, int y, int& col, int& row) const {
  // Coordinates are in the viewport. A point beyond the cells gives -1.
  col = columnAt(x);
  row = rowAt(y);
}

// Mouse tracking is needed so moves without a button pressed can change the cursor over a border.
void TStringGrid::UpdateSizingTracking() { viewport()->setMouseTracking(FColSizing || FRowSizing); }

// The column (along Horizontal) or row (Vertical) whose right or lower border
// lies within a few pixels of p, inside the fixed cells; -1 for none.
int TStringGrid::SizingBorderAt(const QPoint& p, Qt::Orientation& along) const {
  // A border is found within 3 pixels on either side.
  constexpr int Grip = 3;
  const auto fixedExtent = [](int fixed, auto size) {
    int extent = 0;
    for (int i = 0; i < fixed; ++i) extent += size(i);
    return extent;
  };
  // Column borders count only within the band of the fixed rows, and row borders only within the
  // band of the fixed columns.
  if (FColSizing && p.y() < fixedExtent(std::min(FFixedRows, rowCount()), [this](int r) { return rowHeight(r); })) {
    for (int col = 0; col < columnCount(); ++col) {
      const int right = columnViewportPosition(col) + columnWidth(col);
      if (std::abs(p.x() - right) <= Grip) {
        along = Qt::Horizontal;
        return col;
      }
    }
  }
  if (FRowSizing && p.x() < fixedExtent(std::min(FFixedCols, columnCount()), [this](int c) { return columnWidth(c); })) {
    for (int row = 0; row < rowCount(); ++row) {
      const int bottom = rowViewportPosition(row) + rowHeight(row);
      if (std::abs(p.y() - bottom) <= Grip) {
        along = Qt::Vertical;
        return row;
      }
    }
  }
  return -1;
}

// True when the event belonged to a border drag.
bool TStringGrid::SizingEvent(QEvent* e) {
  if (!FColSizing && !FRowSizing) return false;
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: break;
    default: return false;
  }
  const auto* mouse = static_cast<QMouseEvent*>(e);
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      if (mouse->button() != Qt::LeftButton) return false;
      const QPoint p = mouse->position().toPoint();
      FSizing = SizingBorderAt(p, FSizingAlong);
      if (FSizing < 0) return false;
      // The press point and the starting size are kept, so each move sizes from the start and
      // errors do not add up.
      FSizingFrom = FSizingAlong == Qt::Horizontal ? p.x() : p.y();
      FSizingStart = FSizingAlong == Qt::Horizontal ? columnWidth(FSizing) : rowHeight(FSizing);
      return true;
    }
    case QEvent::MouseMove: {
      const QPoint p = mouse->position().toPoint();
      // With no drag running, moves only set the cursor and pass on to the grid.
      if (FSizing < 0) {
        Qt::Orientation along;
        const int border = SizingBorderAt(p, along);
        if (border < 0)
          viewport()->unsetCursor();
        else
          viewport()->setCursor(along == Qt::Horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
        return false;
      }
      // Example: a column 64 wide, pressed at x 100 and moved to x 120, becomes 84. It never gets
      // narrower than 1.
      const int size = std::max(1, FSizingStart + (FSizingAlong == Qt::Horizontal ? p.x() : p.y()) - FSizingFrom);
      if (FSizingAlong == Qt::Horizontal)
        setColumnWidth(FSizing, size);
      else
        setRowHeight(FSizing, size);
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (FSizing < 0) return false;
      FSizing = -1;
      return true;
    // A double click on a border is swallowed, so it opens no cell.
    case QEvent::MouseButtonDblClick: return FSizing >= 0 || SizingBorderAt(mouse->position().toPoint(), FSizingAlong) >= 0;
    default: return false;
  }
}

bool TStringGrid::viewportEvent(QEvent* e) {
  if (SizingEvent(e)) return true;
  // OnMouseDown sees presses the border drag did not take, before the base handler moves the
  // current cell.
  if (e->type() == QEvent::MouseButtonPress && OnMouseDown) {
    const auto* press = static_cast<QMouseEvent*>(e);
    const QPoint p = press->position().toPoint();
    OnMouseDown(press->button(), press->modifiers(), p.x(), p.y());
  }
  return TControl<QTableWidget>::viewportEvent(e);
}

// ----------------------------------------------------------- TDateTimePicker

TDateTimePicker::TDateTimePicker(QWidget* parent, const QString& name, TDateTimeKind kind)
    : TControl<QDateTimeEdit>(parent), FKind(kind) {
  setObjectName(name);
  // The starting value fires no OnChange.
  WithFlag(FFromCode, [this] { setDateTime(QDateTime::currentDateTime()); });
  if (kind == TDateTimeKind::dtkDate) {
    // Date pickers open a calendar; time pickers show hours, minutes and seconds.
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
  } else {
    setDisplayFormat(QStringLiteral("HH:mm:ss"));
  }
  connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
    if (!FFromCode) Fire(OnChange);
  });
}

void TDateTimePicker::SetDate(const QDate& d) {
  WithFlag(FFromCode, [this, d] { setDate(d); });
}

void TDateTimePicker::SetTime(const QTime& t) {
  WithFlag(FFromCode, [this, t] { setTime(t); });
}

// ---------------------------------------------------------------- TSpinEdit

TSpinEdit::TSpinEdit(QWidget* parent, const QString& name) : TControl<QSpinBox>(parent) {
  setObjectName(name);
  ApplyRange();
  connect(this, &QSpinBox::valueChanged, this, [this] { Fire(OnChange); });
}

void TSpinEdit::SetMinValue(int v) {
  FMin = v;
  ApplyRange();
}

void TSpinEdit::SetMaxValue(int v) {
  FMax = v;
  ApplyRange();
}

void TSpinEdit::ApplyRange() {
  if (FMin == FMax)
    setRange(INT_MIN, INT_MAX);
  else if (FMin < FMax)
    setRange(FMin, FMax);
  // MinValue above MaxValue: a step between setting the two; the range waits.
}

// ---------------------------------------------- TGauge, TProgressBar, status

TProgressDisplay::TProgressDisplay(QWidget* parent, const QString& name, int minimum, int maximum)
    : TControl<QProgressBar>(parent), FMin(minimum), FMax(maximum), FValue(minimum) {
  setObjectName(name);
  Apply();
}

void TProgressDisplay::SetCurrent(int value) {
  FValue = value;
  Apply();
}

void TProgressDisplay::SetLowest(int value) {
  FMin = value;
  Apply();
}

void TProgressDisplay::SetHighest(int value) {
  FMax = value;
  Apply();
}

void TProgressDisplay::Apply() {
  // An empty range would show a busy bar; values outside would be ignored.
  const int highest = std::max(FMax, FMin + 1);
  setRange(FMin, highest);
  setValue(std::clamp(FValue, FMin, highest));
}

TGauge::TGauge(QWidget* parent, const QString& name) : TProgressDisplay(parent, name, 0, 100) {
  // The gauge shows its value as a percentage of the range.
  setFormat(QStringLiteral("%p%"));
  setTextVisible(true);
}

TProgressBar::TProgressBar(QWidget* parent, const QString& name) : TProgressDisplay(parent, name, 0, 100) {
  // The progress bar shows no text.
  setTextVisible(false);
}

// -------------------------------------------------------------------- menus

TMenuItem* TMenuContainer::Items(int index) const {
  // An index out of range gives null.
  return index >= 0 && index < Count() ? FItems[static_cast<size_t>(index)] : nullptr;
}

TMainMenu::TMainMenu(TForm* form, const QString& name) : TMenuContainer(form), FBar(new QMenuBar(form)) {
  setObjectName(name);
  // The bar is a child of the form outside any layout, laid over the form's top edge. The event
  // filter keeps it as wide as the form.
  FBar->setGeometry(0, 0, form->width(), FBar->sizeHint().height());
  form->installEventFilter(this);
}

int TMainMenu::BarHeight() const { return FBar->sizeHint().height(); }

void TMainMenu::AddAction(QAction* action) { FBar->addAction(action); }

bool TMainMenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
    // On every resize and show of the form, the bar is stretched to its width and raised above the
    // other children.
    FBar->setGeometry(0, 0, static_cast<QWidget*>(watched)->width(), BarHeight());
    FBar->raise();
  }
  return TMenuContainer::eventFilter(watched, event);
}

// The menu has no Qt parent; the unique pointer owns it.
TPopupMenu::TPopupMenu(QWidget* parent, const QString& name) : TMenuContainer(parent), FMenu(std::make_unique<QMenu>()) {
  setObjectName(name);
}

TPopupMenu::~TPopupMenu() = default;

void TPopupMenu::AttachTo(QWidget* control) {
  control->setContextMenuPolicy(Qt::CustomContextMenu);
  // A right click on the control opens the menu at the click's screen position.
  connect(control, &QWidget::customContextMenuRequested, this,
          [this, control](const QPoint& pos) { Popup(control->mapToGlobal(pos)); });
}

void TPopupMenu::Popup(const QPoint& globalPos) {
  // OnPopup runs before the menu opens, so it can change the items first.
  Fire(OnPopup);
  FMenu->popup(globalPos);
}

void TPopupMenu::AddAction(QAction* action) { FMenu->addAction(action); }

TMenuItem::TMenuItem(TMenuContainer* parent, const QString& name, const QString& caption, const QString& shortCut)
    : TMenuContainer(parent), FAction(new QAction(this)) {
  setObjectName(name);
  SetCaption(caption);
  SetShortCut(shortCut);
  connect(FAction, &QAction::triggered, this, [this] {
    // Choosing a checkable item does not change its tick; only SetChecked does.
    if (FAction->isCheckable()) FAction->setChecked(FChecked);  // choosing does not tick the item
    Click();
  });
  if (parent) {
    // The item joins the parent's item list, and its action goes into the parent's bar, menu or
    // submenu.
    parent->FItems.push_back(this);
    parent->AddAction(FAction);
  }
  // Shortcuts work wherever the item's window is active.
  for (QObject* o = parent; o; o = o->parent())
    if (auto* widget = qobject_cast<QWidget*>(o)) {
      // The action goes to the window of the nearest widget ancestor, only once.
      widget->window()->addAction(FAction);
      break;
    }
}

TMenuItem::~TMenuItem() {
  if (auto* container = qobject_cast<TMenuContainer*>(parent())) {
    auto& items = container->FItems;
    // The item leaves its container's list before its action is deleted.
    items.erase(std::remove(items.begin(), items.end(), this), items.end());
  }
  delete FAction;
  FAction = nullptr;
}

QString TMenuItem::Caption() const { return FCaption; }

void TMenuItem::SetCaption(const QString& caption) {
  FCaption = caption;
  // The caption "-" makes the item a separator.
  FAction->setSeparator(caption == QLatin1String("-"));
  FAction->setText(caption);
}

QString TMenuItem::ShortCut() const { return FAction->shortcut().toString(QKeySequence::PortableText); }

void TMenuItem::SetShortCut(const QString& shortCut) {
  // Shortcuts are read and written in portable form, such as "Ctrl+S".
  FAction->setShortcut(QKeySequence(shortCut, QKeySequence::PortableText));
}

bool TMenuItem::Visible() const { return FAction->isVisible(); }

void TMenuItem::SetVisible(bool visible) { FAction->setVisible(visible); }

bool TMenuItem::Enabled() const { return FEnabled; }

void TMenuItem::SetEnabled(bool enabled) {
  FEnabled = enabled;
  FAction->setEnabled(enabled);
}

bool TMenuItem::Checked() const { return FChecked; }

void TMenuItem::SetChecked(bool on) {
  FChecked = on;
  // Unchecking keeps the item checkable; only checking makes it checkable.
  if (on) FAction->setCheckable(true);
  FAction->setChecked(on);
}

void TMenuItem::Click() { Fire(OnClick); }

void TMenuItem::AddAction(QAction* action) {
  // The submenu is made when the first child item is added.
  if (!FSubMenu) {
    FSubMenu = std::make_unique<QMenu>();
    FAction->setMenu(FSubMenu.get());
  }
  FSubMenu->addAction(action);
}

// ------------------------------------------------------------------- TImage

TImage::TImage(QWidget* parent, const QString& name) : TControl<QLabel>(parent) { setObjectName(name); }

bool TImage::LoadFromFile(const QString& path) {
  // Read as every file is (a FIFO or a device is refused, not waited on).
  QByteArray bytes;
  QPixmap picture;
  // On a failed read or an undecodable picture, false is returned and the old picture stays.
  if (!plat::ReadWholeFile(path, bytes) || !picture.loadFromData(bytes)) return false;
  setPixmap(picture);
  return true;
}

namespace plat {

namespace {

// Runs f on the component as the first caption kind it is.
template <class F>
auto WithCaptionKind(QObject* c, F&& f) {
  // The first cast that matches decides, so the order of these tests fixes the kind.
  if (auto* x = qobject_cast<TButton*>(c)) return f(x, TCaptionKind::Button);
  if (auto* x = qobject_cast<TTabSheet*>(c)) return f(x, TCaptionKind::TabSheet);
  if (auto* x = qobject_cast<TGroupBox*>(c)) return f(x, TCaptionKind::GroupBox);
  if (auto* x = qobject_cast<TLabel*>(c)) return f(x, TCaptionKind::Label);
  if (auto* x = qobject_cast<TRadioGroup*>(c)) return f(x, TCaptionKind::RadioGroup);
  if (auto* x = qobject_cast<TMenuItem*>(c)) return f(x, TCaptionKind::MenuItem);
  if (auto* x = qobject_cast<TRadioButton*>(c)) return f(x, TCaptionKind::RadioButton);
  if (auto* x = qobject_cast<TCheckBox*>(c)) return f(x, TCaptionKind::CheckBox);
  // The null TButton pointer gives the callback one type in every branch. The callbacks test for
  // null to handle components without a caption.
  return f(static_cast<TButton*>(nullptr), TCaptionKind::None);
}

}  // namespace

TCaptionKind CaptionKind(const QObject* component) {
  // Components of no listed kind give None.
  return WithCaptionKind(const_cast<QObject*>(component), [](auto*, TCaptionKind kind) { return kind; });
}

QString CaptionOf(const QObject* component) {
  // A component without a caption kind reads an empty text.
  return WithCaptionKind(const_cast<QObject*>(component),
                         [](auto* x, TCaptionKind) { return x ? x->Caption() : QString(); });
}

bool SetCaptionOf(QObject* component, const QString& caption) {
  return WithCaptionKind(component, [&caption](auto* x, TCaptionKind) {
    // A component without a caption kind is left unchanged, and false is returned.
    if (!x) return false;
    x->SetCaption(caption);
    return true;
  });
}

}  // namespace plat
