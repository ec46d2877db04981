// The controls: which change from code fires which event, and the item,
// line, page and cell models the forms rely on.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTabBar>
#include <set>
#include <tuple>
#include <vector>

#include "platform/Controls.h"
#include "platform/ListGrid.h"
#include "platform/Forms.h"
#include "platform/Pump.h"

namespace {

class Controls : public ::testing::Test {
 protected:
  TForm Form{QStringLiteral("ControlsForm")};
  std::vector<std::string> Events;
  // Returns a handler that appends `what` to Events. Only the pointer is captured, so it must be a
  // string literal or must outlive the handler.
  std::function<void()> Log(const char* what) {
    return [this, what] { Events.push_back(what); };
  }
};

// Sends one key press straight to w, with no release and no text. The tests use it to act as the
// user, so a user choice can be told apart from a change made by a setter.
void SendKey(QWidget* w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

// Caption() keeps each CR as it was given, while the shown text turns each CR or CRLF into one
// newline. For example, "a\r\rb" shows two line breaks and "one\r\ntwo" shows one.
TEST_F(Controls, LabelShowsCrBreaksAndKeepsTheExactCaption) {
  const struct {
    const char* caption;
    const char* shown;
  } cases[] = {{"one\rtwo", "one\ntwo"}, {"one\r\ntwo", "one\ntwo"}, {"plain", "plain"}, {"a\r\rb", "a\n\nb"}};
  // With the last argument false, the label is expected to read as not visible once the loop ends.
  TLabel label(&Form, QStringLiteral("Label1"), QString(), false);
  for (const auto& c : cases) {
    label.SetCaption(QLatin1String(c.caption));
    EXPECT_EQ(label.Caption(), QLatin1String(c.caption));
    EXPECT_EQ(label.text(), QLatin1String(c.shown));
  }
  EXPECT_FALSE(label.Visible());
}

// Visible() and Enabled() report the control's own setting, not the state it inherits. The edit
// reads visible although the form is never shown, and enabled although the form is disabled.
TEST_F(Controls, VisibleAndEnabledAreTheControlsOwnSettings) {
  auto* edit = new TEdit(&Form, QStringLiteral("Edit1"));  // the form is not shown
  EXPECT_TRUE(edit->Visible());
  Form.setEnabled(false);
  EXPECT_TRUE(edit->Enabled());
  edit->SetVisible(false);
  edit->SetEnabled(false);
  EXPECT_FALSE(edit->Visible());
  EXPECT_FALSE(edit->Enabled());
}

// OnClick fires only when the checked state changes. The sequence true, true, false therefore
// gives two events.
TEST_F(Controls, CheckBoxCheckedFromCodeFiresOnClickOnChange) {
  TCheckBox box(&Form, QStringLiteral("CheckBox1"), QStringLiteral("Enable Log"));
  box.OnClick = Log("click");
  box.SetChecked(true);
  box.SetChecked(true);  // no change, no event
  box.SetChecked(false);
  EXPECT_EQ(Events, (std::vector<std::string>{"click", "click"}));
}

// Checking b unchecks a, but only the button that becomes checked fires. Unchecking b from code
// leaves neither button checked and fires nothing.
TEST_F(Controls, RadioButtonFiresWhenItBecomesCheckedAndCanBeUnchecked) {
  TRadioButton a(&Form, QStringLiteral("RadioButton1")), b(&Form, QStringLiteral("RadioButton2"));
  a.OnClick = Log("a");
  b.OnClick = Log("b");
  a.SetChecked(true);
  b.SetChecked(true);
  EXPECT_FALSE(a.Checked());
  b.SetChecked(false);
  EXPECT_FALSE(b.Checked());
  EXPECT_EQ(Events, (std::vector<std::string>{"a", "b"}));
}

TEST_F(Controls, EditSetTextFiresOnChange) {
  TEdit edit(&Form, QStringLiteral("Edit1"));
  edit.OnChange = Log("change");
  edit.SetText(QStringLiteral("abc"));
  EXPECT_EQ(Events, std::vector<std::string>{"change"});
  // A MaxLength of 0 means no limit, so maxLength() becomes large instead of zero.
  edit.SetMaxLength(3);
  edit.SetPasswordChar(QLatin1Char('*'));
  EXPECT_EQ(edit.echoMode(), QLineEdit::Password);
  edit.SetMaxLength(0);
  EXPECT_GT(edit.maxLength(), 1000);  // 0: no limit
}

// MaxLength limits only the user. Traced: "Christina" (9 characters) stays whole under a limit of
// 4, and a typed x is refused. "ab" with insert "123" at position 1 takes only the two characters
// that fit, giving "a12b". A backspace at the end frees one place, so x gives "a12x".
TEST_F(Controls, EditMaxLengthLimitsTypingAndPastingButNotTextFromCode) {
  TEdit edit(&Form, QStringLiteral("UserTxt"));
  edit.SetMaxLength(4);
  edit.SetText(QStringLiteral("Christina"));
  EXPECT_EQ(edit.Text(), QStringLiteral("Christina"));  // kept whole
  QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
  QApplication::sendEvent(&edit, &x);
  EXPECT_EQ(edit.Text(), QStringLiteral("Christina"));  // no room to type
  edit.SetText(QStringLiteral("ab"));
  edit.setCursorPosition(1);
  edit.insert(QStringLiteral("123"));  // as a paste: what fits goes in at the cursor
  EXPECT_EQ(edit.Text(), QStringLiteral("a12b"));
  QApplication::sendEvent(&edit, &x);
  EXPECT_EQ(edit.Text(), QStringLiteral("a12b"));
  edit.setCursorPosition(4);
  QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
  QApplication::sendEvent(&edit, &back);
  QApplication::sendEvent(&edit, &x);
  EXPECT_EQ(edit.Text(), QStringLiteral("a12x"));
}

TEST_F(Controls, EditInUpperCaseTurnsTypedPastedAndSetLettersUp) {
  TEdit edit(&Form, QStringLiteral("edtClip"));
  edit.SetText(QStringLiteral("ab"));
  // Switching to upper case also converts the text already there, so "ab" becomes "AB" at once.
  edit.SetCharCase(TEditCharCase::ecUpperCase);
  EXPECT_EQ(edit.Text(), QStringLiteral("AB"));
  edit.SetText(QStringLiteral("0a"));
  EXPECT_EQ(edit.Text(), QStringLiteral("0A"));
  // A limit of 3 on "0A" leaves room for one typed letter, and "f" arrives as "F".
  edit.SetMaxLength(3);
  QKeyEvent f(QEvent::KeyPress, Qt::Key_F, Qt::NoModifier, QStringLiteral("f"));
  QApplication::sendEvent(&edit, &f);
  EXPECT_EQ(edit.Text(), QStringLiteral("0AF"));
  edit.SetText(QString());
  edit.insert(QStringLiteral("c1d"));
  EXPECT_EQ(edit.Text(), QStringLiteral("C1D"));
}

TEST_F(Controls, ComboBoxFromCodeFiresNothingAndAddingSelectsNothing) {
  // Both styles run the same checks. Each pass uses a fresh combo and cleared Events.
  for (auto style : {TComboBoxStyle::csDropDownList, TComboBoxStyle::csDropDown}) {
    TComboBox combo(&Form, QStringLiteral("ComboBox1"), style);
    Events.clear();
    combo.OnChange = Log("change");
    combo.Items().Add(QStringLiteral("br19200"));
    // AddObject attaches a QVariant that Objects(i) returns. Adding items leaves ItemIndex at -1.
    combo.Items().AddObject(QStringLiteral("br9600"), QVariant(9600));
    EXPECT_EQ(combo.ItemIndex(), -1);
    combo.SetItemIndex(1);
    EXPECT_EQ(combo.Text(), QStringLiteral("br9600"));
    EXPECT_EQ(combo.Items().Objects(1).toInt(), 9600);
    // Setting a text that differs from an item only in case fires nothing, like every other change
    // from code in this test.
    combo.SetText(QStringLiteral("BR19200"));
    EXPECT_TRUE(Events.empty());
    combo.SetItemIndex(0);
    // Index 0 is set from code first, so the Down key moves to index 1. That move is the only
    // action that fires OnChange.
    SendKey(&combo, Qt::Key_Down);  // a user choice
    EXPECT_EQ(combo.ItemIndex(), 1);
    EXPECT_EQ(Events, std::vector<std::string>{"change"});
  }
}

TEST_F(Controls, ListBoxItemsCarryObjectsAndItemIndexFromCodeFiresNothing) {
  TListBox list(&Form, QStringLiteral("ListBox5"));
  list.OnClick = Log("click");
  int payload = 42;
  // Items hold raw pointers. An item added with Add has a null ObjectPtr, and IndexOf ignores
  // case, so "SECOND" is found at 1.
  list.Items().AddObject(QStringLiteral("first"), &payload);
  list.Items().Add(QStringLiteral("second"));
  list.SetItemIndex(1);
  EXPECT_EQ(list.ItemIndex(), 1);
  EXPECT_EQ(list.Items().ObjectPtr(0), &payload);
  EXPECT_EQ(list.Items().ObjectPtr(1), nullptr);
  EXPECT_EQ(list.Items().IndexOf(QStringLiteral("SECOND")), 1);
  list.Items().Delete(0);
  list.SetItemIndex(-1);
  EXPECT_TRUE(Events.empty());
  list.Items().Add(QStringLiteral("third"));
  // Only the key press, a user action, fires OnClick. The Delete and SetItemIndex(-1) calls before
  // it fire nothing.
  SendKey(&list, Qt::Key_Down);
  EXPECT_EQ(Events, std::vector<std::string>{"click"});

  TListBox copy(&Form, QStringLiteral("ListBox2"));
  // Assign copies both texts and object pointers. The payload now set on "second" at index 0
  // therefore shows up in the copy.
  list.Items().SetObject(0, &payload);
  copy.Items().Assign(list.Items());
  EXPECT_EQ(copy.Items().ToStringList(), QStringList({"second", "third"}));
  EXPECT_EQ(copy.Items().ObjectPtr(0), &payload);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(Controls, SortedMultiSelectListBoxKeepsNameOrderAndReportsItsSelection) {
  TListBox list(&Form, QStringLiteral("ListBox1"));
  list.SetSorted(true);
  list.SetMultiSelect(true);
  int payload = 7;
  // Sorting ignores case and is stable among equal names. "Alice,1" was added before "alice,9" and
  // stays first. "Bea,4" lands at index 2 and carries its payload with it.
  for (const char* text : {"bob,2", "Alice,1", "carl,3", "alice,9"}) list.Items().Add(QString::fromLatin1(text));
  list.Items().AddObject(QStringLiteral("Bea,4"), &payload);
  // Case ignored; a line equal to one already there goes after it.
  EXPECT_EQ(list.Items().ToStringList(), QStringList({"Alice,1", "alice,9", "Bea,4", "bob,2", "carl,3"}));
  EXPECT_EQ(list.Items().ObjectPtr(2), &payload);
  EXPECT_TRUE(list.SelectedStrings().isEmpty());
  // Rows 3 and 0 are selected in that order. SelectedStrings still lists them in list order, Alice
  // before bob.
  list.item(3)->setSelected(true);
  list.item(0)->setSelected(true);
  EXPECT_TRUE(list.Selected(0));
  EXPECT_FALSE(list.Selected(1));
  // An index past the end reads as not selected.
  EXPECT_FALSE(list.Selected(99));
  EXPECT_EQ(list.SelectedStrings(), QStringList({"Alice,1", "bob,2"}));
  // An unsorted list keeps the order of its additions.
  list.SetSorted(false);
  // Once Sorted is off, "Aaron,5" goes to the end, index 5, instead of to the front.
  list.Items().Add(QStringLiteral("Aaron,5"));
  EXPECT_EQ(list.Items().Strings(5), "Aaron,5");
}

// SetItemIndex fires OnClick only on a change. The three events are: the first SetItemIndex(2),
// the user's click on radio 0, and SetItemIndex(-1), which unchecks every radio.
TEST_F(Controls, RadioGroupItemIndexFiresOnClickOnChange) {
  TRadioGroup group(&Form, QStringLiteral("RadioGroup1"), QStringLiteral("Mode"));
  group.OnClick = Log("click");
  group.Items().SetStringList({"Solo", "Master", "Slave"});
  group.SetColumns(2);
  EXPECT_EQ(group.ItemIndex(), -1);
  group.SetItemIndex(2);
  group.SetItemIndex(2);
  EXPECT_EQ(Events, std::vector<std::string>{"click"});
  // The group holds one radio button per item, three here.
  const auto radios = group.findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 3);
  radios[0]->click();  // the user
  EXPECT_EQ(group.ItemIndex(), 0);
  group.SetItemIndex(-1);
  for (auto* r : group.findChildren<QRadioButton*>()) EXPECT_FALSE(r->isChecked());
  EXPECT_EQ(Events.size(), 3u);
}

// Lines().Text() ends every line with CRLF, the last one included. An empty line between others
// counts as a line.
TEST_F(Controls, MemoLines) {
  TMemo memo(&Form, QStringLiteral("Memo1"));
  EXPECT_EQ(memo.Lines().Count(), 0);
  memo.Lines().Add(QStringLiteral("one"));
  memo.Lines().Add(QString());
  memo.Lines().Add(QStringLiteral("three"));
  EXPECT_EQ(memo.Lines().Count(), 3);
  EXPECT_EQ(memo.Lines().Strings(1), QString());
  EXPECT_EQ(memo.Lines().Text(), QStringLiteral("one\r\n\r\nthree\r\n"));
  // The memo's own text is what was typed: no line end after the last line.
  EXPECT_EQ(memo.Text(), QStringLiteral("one\r\n\r\nthree"));
  memo.Lines().Delete(0);
  EXPECT_EQ(memo.Lines().Count(), 2);
  EXPECT_EQ(memo.Lines().Strings(1), QStringLiteral("three"));
  // After Delete(0), the lines are "" and "three". Deleting "three" leaves only an empty trailing
  // line, which counts as no line, so Count is 0.
  memo.Lines().Delete(1);
  EXPECT_EQ(memo.Lines().Count(), 0);  // a trailing empty line is no line
  // SetText takes a lone CR and CRLF alike as line breaks. The trailing CRLF adds no empty line,
  // so the lines are a, b and c.
  memo.SetText(QStringLiteral("a\rb\r\nc\r\n"));
  EXPECT_EQ(memo.Lines().Count(), 3);
  EXPECT_EQ(memo.Lines().Strings(2), QStringLiteral("c"));
  memo.Clear();
  EXPECT_EQ(memo.Lines().Count(), 0);
}

// Three sheets each log their own exit, enter and show events, prefixed by the sheet name. The
// page control logs OnChange.
class Pages : public Controls {
 protected:
  void SetUp() override {
    Control = new TPageControl(&Form, QStringLiteral("PageControl1"));
    for (const char* name : {"TabSheet1", "TabSheet2", "TabSheet3"}) {
      // The sheet's name is also passed as its caption, which is why tabText later equals the
      // name.
      auto* page = new TTabSheet(Control, QLatin1String(name), QLatin1String(name));
      // The name is copied into a std::string so each lambda can build its own labels by
      // concatenation.
      const std::string n = name;
      page->OnExit = [this, n] { Events.push_back(n + ".exit"); };
      page->OnEnter = [this, n] { Events.push_back(n + ".enter"); };
      page->OnShow = [this, n] { Events.push_back(n + ".show"); };
      Sheets.push_back(page);
    }
    Control->OnChange = Log("change");
  }
  // The tests use the control's tab bar to act as the user and to count the tabs shown.
  QTabBar* Tabs() { return Control->findChild<QTabBar*>(); }
  TPageControl* Control = nullptr;
  std::vector<TTabSheet*> Sheets;
};

TEST_F(Pages, SwitchingFromCodeRunsExitShowEnterBeforeItReturns) {
  Form.Show();
  Events.clear();
  // The first page starts active. A switch from code runs the old page's exit, then the new page's
  // show and enter, and fires no OnChange.
  Control->SetActivePage(Sheets[2]);
  EXPECT_EQ(Events, (std::vector<std::string>{"TabSheet1.exit", "TabSheet3.show", "TabSheet3.enter"}));
  Events.clear();
  Control->SetActivePageIndex(1);
  EXPECT_EQ(Events, (std::vector<std::string>{"TabSheet3.exit", "TabSheet2.show", "TabSheet2.enter"}));
  Events.clear();
  // Choosing the page that is already active fires nothing.
  Control->SetActivePage(Sheets[1]);  // already active
  EXPECT_TRUE(Events.empty());
}

TEST_F(Pages, ATabClickAlsoFiresOnChange) {
  // A user change through the tab bar fires exit, then enter, then OnChange. The expected list for
  // this form, which is not shown, has no show entry.
  Tabs()->setCurrentIndex(1);
  EXPECT_EQ(Control->ActivePage(), Sheets[1]);
  EXPECT_EQ(Events, (std::vector<std::string>{"TabSheet1.exit", "TabSheet2.enter", "change"}));
}

TEST_F(Pages, TabVisibleIsIndependentOfTheActivePage) {
  Control->SetActivePage(Sheets[1]);
  // Hiding the active page's tab drops it from the bar (3 tabs become 2) but keeps the page
  // active.
  Sheets[1]->SetTabVisible(false);
  EXPECT_EQ(Control->ActivePage(), Sheets[1]);
  EXPECT_EQ(Tabs()->count(), 2);
  Sheets[2]->SetTabVisible(false);
  Control->SetActivePage(Sheets[2]);  // a page without a tab can still be shown
  // ActivePageIndex counts all pages, not shown tabs, so the page without a tab reads as index 2.
  EXPECT_EQ(Control->ActivePageIndex(), 2);
  EXPECT_EQ(Tabs()->count(), 1);
  Sheets[1]->SetTabVisible(true);
  // The bar now holds the tabs of TabSheet1 and TabSheet2, so TabSheet2's restored tab is at bar
  // index 1.
  EXPECT_EQ(Tabs()->tabText(1), QStringLiteral("TabSheet2"));
  EXPECT_EQ(Control->ActivePage(), Sheets[2]);
}

TEST_F(Pages, HidingTheActivePagesTabCanHandTheWindowToAShownTab) {
  Control->SetActivePage(Sheets[0]);
  Sheets[0]->SetTabVisible(false);
  // ActivateShownTab picks the preferred page when its tab shows. Otherwise it picks the first
  // page whose tab shows.
  Control->ActivateShownTab(Sheets[2]);  // the preferred page, its tab shown
  EXPECT_EQ(Control->ActivePage(), Sheets[2]);
  EXPECT_EQ(Tabs()->tabText(Tabs()->currentIndex()), QStringLiteral("TabSheet3"));
  Sheets[2]->SetTabVisible(false);
  // Sheets 0 and 2 have hidden tabs, so the first page whose tab shows is Sheets[1].
  Control->ActivateShownTab(Sheets[0]);  // preferred without a tab: the first tab shown
  EXPECT_EQ(Control->ActivePage(), Sheets[1]);
  Events.clear();
  Control->ActivateShownTab();  // its tab shows: nothing changes
  EXPECT_TRUE(Events.empty());
}

TEST_F(Pages, ChoosingAPageKeepsTheTabBarWhereTheUserScrolledIt) {
  // Twelve more tabs in a control 220 pixels wide overflow the bar, so the bar shows its scroll
  // arrow buttons.
  for (int i = 0; i < 12; ++i) new TTabSheet(Control, QStringLiteral("Extra%1").arg(i), QStringLiteral("Extra page %1").arg(i));
  Control->setGeometry(0, 0, 220, 120);
  Form.resize(240, 140);
  Form.Show();
  // Scrolled by its arrow button as the user does, then a page chosen.
  QTabBar* bar = Tabs();
  const int start = bar->tabRect(0).x();
  std::vector<QAbstractButton*> arrows;
  for (QAbstractButton* b : bar->findChildren<QAbstractButton*>()) arrows.push_back(b);
  ASSERT_FALSE(arrows.empty());
  // Every arrow found is clicked four times. The bar ends up scrolled whatever order findChildren
  // returns the arrows in.
  for (QAbstractButton* arrow : arrows)
    for (int i = 0; i < 4; ++i) arrow->click();  // left arrow first does nothing at the start
  const int scrolled = bar->tabRect(0).x();
  ASSERT_NE(scrolled, start);
  // The tab under the bar's middle is one the user can see, so choosing it must not move the bar.
  const int visibleTab = bar->tabAt(QPoint(bar->width() / 2, bar->height() / 2));
  ASSERT_GE(visibleTab, 0);
  bar->setCurrentIndex(visibleTab);
  EXPECT_EQ(Control->ActivePageIndex(), visibleTab);
  EXPECT_EQ(bar->tabRect(0).x(), scrolled);
  // The test switches from code to another page (3, or 4 when 3 is the visible tab) and back. The
  // scroll offset must survive both switches.
  Control->SetActivePage(Control->Pages(visibleTab == 3 ? 4 : 3));
  Control->SetActivePage(Control->Pages(visibleTab));
  EXPECT_EQ(bar->tabRect(0).x(), scrolled);
}

TEST_F(Controls, EnterPressesTheFormsDefaultButtonUnlessAControlTakesIt) {
  auto* edit = new TEdit(&Form, QStringLiteral("Edit1"));
  auto* memo = new TMemo(&Form, QStringLiteral("Memo1"));
  auto* other = new TButton(&Form, QStringLiteral("Button2"), QStringLiteral("Cancel"));
  auto* search = new TButton(&Form, QStringLiteral("Button1"), QStringLiteral("Search"));
  search->SetDefault(true);
  search->OnClick = Log("search");
  other->OnClick = Log("cancel");
  Form.Show();
  // The event carries the text "\r", as a real Return key press does.
  const auto enter = [](QWidget* w, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
  };
  enter(edit, Qt::Key_Return);
  enter(edit, Qt::Key_Enter);
  EXPECT_EQ(Events, (std::vector<std::string>{"search", "search"}));
  Events.clear();
  // The memo takes Return for itself, so the default button is not pressed.
  enter(memo, Qt::Key_Return);  // a new line in the memo
  EXPECT_TRUE(Events.empty());
  search->SetEnabled(false);
  // A disabled default button is not pressed, and the other button is not pressed in its place.
  enter(edit, Qt::Key_Return);
  EXPECT_TRUE(Events.empty());
}

// By default the grid has one fixed row and column, so Row and Col start at 1. Cells takes the
// column first: (3, 2) is column 3, row 2. A cell never set reads empty.
TEST_F(Controls, GridRowFromCodeAsksSelectCellAndFiresOnClick) {
  TStringGrid grid(&Form, QStringLiteral("ISDNUserGrid"));
  grid.SetColCount(9);
  grid.SetRowCount(4);
  grid.SetCells(3, 2, QStringLiteral("4711"));
  grid.SetCells(0, 0, QStringLiteral("No."));
  EXPECT_EQ(grid.Cells(3, 2), QStringLiteral("4711"));
  EXPECT_EQ(grid.Cells(0, 0), QStringLiteral("No."));
  EXPECT_EQ(grid.Cells(8, 3), QString());
  EXPECT_EQ(grid.Row(), 1);
  EXPECT_EQ(grid.Col(), 1);

  int refuseRow = -1;
  // OnSelectCell receives column, then row. Setting canSelect to false vetoes the move.
  grid.OnSelectCell = [&](int col, int row, bool& canSelect) {
    Events.push_back("select " + std::to_string(col) + "," + std::to_string(row));
    canSelect = row != refuseRow;
  };
  grid.OnClick = Log("click");
  // SetRow asks about the current column 1 with the new row 2, then fires OnClick.
  grid.SetRow(2);
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(Events, (std::vector<std::string>{"select 1,2", "click"}));
  Events.clear();
  refuseRow = 3;
  // The refused move keeps row 2 and fires no OnClick.
  grid.SetRow(3);
  EXPECT_EQ(grid.Row(), 2);
  EXPECT_EQ(Events, std::vector<std::string>{"select 1,3"});
  Events.clear();
  // Neither choosing the fixed row 0 nor shrinking the row count asks OnSelectCell or fires
  // OnClick.
  grid.SetRow(0);  // a fixed row cannot be chosen
  grid.SetRowCount(2);
  EXPECT_TRUE(Events.empty());
}

TEST_F(Controls, GridPressTellsButtonAndPointAndTheCellUnderIt) {
  TStringGrid grid(&Form, QStringLiteral("sgFreqHop"));
  grid.SetColCount(2);
  grid.SetRowCount(4);
  // With 20-pixel rows and columns of 40 and 100: y 45 falls in row 2 and x 50 in column 1; (10,
  // 5) is cell (0, 0). y 150 is below the four rows, so the row comes back as -1.
  grid.SetDefaultRowHeight(20);
  grid.SetColWidths(0, 40);
  grid.SetColWidths(1, 100);
  grid.resize(200, 200);
  std::vector<std::tuple<Qt::MouseButton, int, int>> presses;
  grid.OnMouseDown = [&](Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    int col = 0, row = 0;
    grid.MouseToCell(x, y, col, row);
    presses.emplace_back(button, col, row);
  };
  const auto press = [&](Qt::MouseButton button, QPoint at) {
    // The press goes to the viewport, whose coordinates OnMouseDown passes on to MouseToCell.
    QMouseEvent e(QEvent::MouseButtonPress, at, grid.viewport()->mapToGlobal(at), button, button, Qt::NoModifier);
    QApplication::sendEvent(grid.viewport(), &e);
  };
  press(Qt::RightButton, {50, 45});
  press(Qt::LeftButton, {10, 5});
  press(Qt::RightButton, {50, 150});  // below the last row
  EXPECT_EQ(presses, (std::vector<std::tuple<Qt::MouseButton, int, int>>{
                         {Qt::RightButton, 1, 2}, {Qt::LeftButton, 0, 0}, {Qt::RightButton, 1, -1}}));
}

// With no fixed cells, Row and Col start at 0. RowSelect makes the selection cover all 8 cells of
// the current row.
TEST_F(Controls, GridWithoutFixedCellsStartsAtTheFirstCellAndSelectsWholeRows) {
  TStringGrid grid(&Form, QStringLiteral("Usergrid"));
  grid.OnClick = Log("click");
  grid.SetColCount(8);
  grid.SetRowCount(8);
  grid.SetFixedCols(0);
  grid.SetFixedRows(0);
  grid.SetRowSelect(true);
  EXPECT_EQ(grid.Row(), 0);
  EXPECT_EQ(grid.Col(), 0);
  // Returns the rows that hold selected cells together with the number of selected cells. ({0}, 8)
  // means exactly row 0's eight cells.
  const auto selectedRows = [&grid] {
    std::set<int> rows;
    int cells = 0;
    for (const QModelIndex& index : grid.selectionModel()->selectedIndexes()) {
      rows.insert(index.row());
      ++cells;
    }
    return std::make_pair(rows, cells);
  };
  EXPECT_EQ(selectedRows(), std::make_pair(std::set<int>{0}, 8));
  grid.SetRow(5);
  EXPECT_EQ(selectedRows(), std::make_pair(std::set<int>{5}, 8));
  // SetRow(5) moves the whole-row selection and fires OnClick once.
  EXPECT_EQ(Events, std::vector<std::string>{"click"});
}

// Rows added one by one keep the fixed cells' style, and style new rows only.
TEST_F(Controls, GridGrowsRowByRowAndStylesOnlyItsNewFixedCells) {
  TStringGrid grid(&Form, QStringLiteral("StringGrid1"));
  grid.SetColCount(3);
  grid.SetFixedCols(1);
  grid.SetFixedRows(1);
  grid.SetRowCount(2);
  grid.SetCells(1, 1, QStringLiteral("kept"));
  // Growing one row at a time runs the row-adding path once for each new row.
  for (int rows = 3; rows <= 50; ++rows) grid.SetRowCount(rows);
  // The checked rows are the fixed title row, the row that existed before growing, and the last
  // new row. Each must have a fixed-column item that is enabled but neither selectable nor
  // editable.
  for (int row : {0, 1, 49}) {
    ASSERT_NE(grid.item(row, 0), nullptr) << row;
    EXPECT_EQ(grid.item(row, 0)->flags(), Qt::ItemIsEnabled) << row;
  }
  EXPECT_EQ(grid.Cells(1, 1), QStringLiteral("kept"));
  EXPECT_EQ(grid.item(49, 1), nullptr);  // a cell that is not fixed is made when it gets a text
}

// A grid drawn only where rows came into view or changed shows on screen
// what a drawing of the whole grid shows, whether it grows within its view
// or below it, scrolls to its new rows or not, or loses rows.
TEST_F(Controls, AGrowingGridShowsWhatAWholeDrawingShows) {
  TStringGrid grid(&Form, QStringLiteral("Phone_Book_Grid"));
  grid.SetColCount(3);
  grid.SetFixedCols(0);
  grid.SetFixedRows(1);
  grid.SetRowSelect(true);
  for (int col = 0; col < 3; ++col) grid.SetColWidths(col, 60 + 20 * col);
  grid.setGeometry(0, 0, 260, 250);
  grid.SetRowCount(2);
  Form.resize(300, 300);
  Form.Show();
  // The test waits until the window is exposed, so that screen grabs capture drawn pixels.
  ASSERT_TRUE(plat::WaitUntil([this] { return Form.windowHandle() && Form.windowHandle()->isExposed(); }, 200000));
  // The counter makes every text unique, so a stale cell draws differently from a fresh one.
  int texts = 0;
  // Puts texts into rows from..to-1 of a grid of `to` rows and more.
  const auto fill = [&](int from, int to) {
    for (int row = from; row < to; ++row)
      for (int col = 0; col < 3; ++col) grid.SetCells(col, row, QStringLiteral("r%1 c%2 %3").arg(row).arg(col).arg(++texts));
  };
  // Appends rows below the bottom row and fills the old bottom row and the new ones.
  const auto grow = [&](int rows, bool follow) {
    // Traced from 2 rows, grow(3): bottom is 1, the count becomes 5, and fill writes rows 1 to 3,
    // leaving row 4 without texts.
    const int bottom = grid.RowCount() - 1;
    grid.SetRowCount(bottom + 1 + rows);
    fill(bottom, bottom + rows);
    // With autoScroll off, making the last row current does not scroll the view to it. It is
    // turned back on so the next step starts from the default.
    grid.setAutoScroll(follow);
    grid.SetRow(grid.RowCount() - 1);
    grid.setAutoScroll(true);
  };
  // What the screen shows of the grid, once the pending layout and drawing are done.
  const auto onScreen = [&] {
    grid.indexAt(QPoint());  // lays the items out, as the event loop would next
    // Flushing the pending update request paints the window before the screen is grabbed.
    QCoreApplication::sendPostedEvents(&Form, QEvent::UpdateRequest);
    const QPoint at = grid.viewport()->mapTo(&Form, QPoint());
    // The screen grab shows what is actually displayed, while whole() renders the viewport afresh.
    // Both are converted to RGB32 so the images can be compared.
    return Form.screen()
        ->grabWindow(Form.winId(), at.x(), at.y(), grid.viewport()->width(), grid.viewport()->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
  };
  const auto whole = [&] { return grid.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
  const struct {
    const char* what;
    std::function<void()> change;
  } steps[] = {
      {"three rows within the view", [&] { grow(3, false); }},
      {"rows beyond the view's bottom", [&] { grow(12, false); }},
      {"rows below the view", [&] { grow(40, false); }},
      {"a text above the new rows", [&] {
         // The step adds five empty rows and then changes a cell in row 2, which is already in
         // view.
         grid.SetRowCount(grid.RowCount() + 5);
         grid.SetCells(1, 2, QStringLiteral("changed"));
       }},
      {"rows scrolled to", [&] { grow(30, true); }},
      {"rows gone, then rows added", [&] {
         grid.SetRowCount(grid.RowCount() - 20);
         grow(2, true);
       }},
      {"rows added, then rows gone", [&] {
         grow(6, true);
         grid.SetRowCount(grid.RowCount() - 4);
       }},
  };
  // The steps build on one another on the same grid. SCOPED_TRACE names the step that fails.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const QImage shown = onScreen();
    ASSERT_FALSE(shown.isNull());
    EXPECT_TRUE(shown == whole());
  }
}

// A list grid asks for a row's cells only when it shows or reads them: a
// list of a million rows is there at once, and its title row cannot be chosen.
TEST_F(Controls, ListGridShowsALongListAtOnceAndAsksOnlyForTheRowsItNeeds) {
  TListGrid grid(&Form, QStringLiteral("StringGrid1"));
  grid.setGeometry(0, 0, 300, 150);
  const int count = 1000000;
  int asked = 0;
  // The grid gets 4 columns, 3 titles, count data rows, and a callback that returns 3 texts for a
  // data row. Grid row r asks for row r-1, and the title row makes RowCount 1 + count.
  grid.SetList(4, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, count, [&asked](int row) {
    ++asked;
    return QStringList{QString::number(row), QStringLiteral("b%1").arg(row), QStringLiteral("c")};
  });
  grid.FitColumns();
  Form.Show();
  plat::ProcessMessages();
  EXPECT_EQ(grid.RowCount(), 1 + count);
  EXPECT_EQ(grid.ColCount(), 4);
  // Showing the grid asked for far fewer rows than it holds, so rows are fetched only as they are
  // needed.
  EXPECT_LT(asked, 1000);
  EXPECT_EQ(grid.Cells(0, 0), QStringLiteral("A"));
  EXPECT_EQ(grid.Cells(3, 0), QString());
  for (int row : {1, 2, count / 2, count}) {
    EXPECT_EQ(grid.Cells(0, row), QString::number(row - 1));
    EXPECT_EQ(grid.Cells(1, row), QStringLiteral("b%1").arg(row - 1));
    EXPECT_EQ(grid.Cells(2, row), QStringLiteral("c"));
    EXPECT_EQ(grid.Cells(3, row), QString());  // beyond the row's cells
  }
  EXPECT_EQ(grid.Cells(0, count + 1), QString());
  // The current cell starts on the first data row, because the title row cannot be chosen.
  EXPECT_EQ(grid.currentIndex().row(), 1);
  EXPECT_EQ(grid.currentIndex().column(), 0);
  // Title cells are not selectable. Data cells are selectable but not editable.
  EXPECT_FALSE(grid.model()->flags(grid.model()->index(0, 1)) & Qt::ItemIsSelectable);
  EXPECT_TRUE(grid.model()->flags(grid.model()->index(1, 1)) & Qt::ItemIsSelectable);
  EXPECT_FALSE(grid.model()->flags(grid.model()->index(1, 1)) & Qt::ItemIsEditable);
  EXPECT_GE(grid.columnWidth(1), grid.fontMetrics().horizontalAdvance(QStringLiteral("b63")));

  // With zero rows, no callback is given, and the grid keeps only its title row.
  grid.SetList(2, {QStringLiteral("only")}, 0, nullptr);
  EXPECT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.Cells(0, 0), QStringLiteral("only"));
  EXPECT_EQ(grid.Cells(0, 1), QString());
}

TEST_F(Controls, SpinEditWithoutLimitsAndGaugeKeepsItsValue) {
  TSpinEdit spin(&Form, QStringLiteral("SpinEdit1"));
  spin.OnChange = Log("change");
  // No limits are set yet, so 100000 is kept.
  spin.SetValue(100000);
  EXPECT_EQ(spin.Value(), 100000);
  spin.SetMinValue(1);
  // Lowering the maximum below the value clamps it to 10. Together with SetValue, this gives the
  // two OnChange events; SetMinValue(1) left the value alone.
  spin.SetMaxValue(10);
  EXPECT_EQ(spin.Value(), 10);
  EXPECT_EQ(Events.size(), 2u);

  TGauge gauge(&Form, QStringLiteral("Gauge1"));
  // A maximum of 0 does not clamp the progress; 5 is kept.
  gauge.SetMaxValue(0);
  gauge.SetProgress(5);
  EXPECT_EQ(gauge.Progress(), 5);
}

TEST_F(Controls, MenuItemsClickAndKeepTheirState) {
  auto* menu = new TMainMenu(&Form, QStringLiteral("MainMenu1"));
  auto* help = new TMenuItem(menu, QStringLiteral("Help1"), QStringLiteral("&Help"));
  auto* quick = new TMenuItem(help, QStringLiteral("QuickReference1"), QStringLiteral("Quick Reference"), QStringLiteral("Ctrl+Q"));
  quick->OnClick = Log("quick");
  // Triggering the action and calling Click() both run OnClick.
  quick->Action()->trigger();
  quick->Click();
  EXPECT_EQ(Events, (std::vector<std::string>{"quick", "quick"}));
  EXPECT_FALSE(quick->Checked());
  quick->SetChecked(true);
  // A trigger leaves a checked item checked, just as the earlier triggers left it unchecked.
  quick->Action()->trigger();
  EXPECT_TRUE(quick->Checked());
  EXPECT_EQ(quick->ShortCut(), QStringLiteral("Ctrl+Q"));
  EXPECT_EQ(help->Count(), 1);
  EXPECT_EQ(help->Items(0), quick);
  quick->SetCaption(QStringLiteral("Kurzreferenz"));
  EXPECT_EQ(quick->Caption(), QStringLiteral("Kurzreferenz"));
  // Visible and Enabled are separate properties: hiding an item does not
  // make it read as disabled, and showing it again keeps a disabled one so.
  quick->SetVisible(false);
  EXPECT_TRUE(quick->Enabled());
  quick->SetEnabled(false);
  quick->SetVisible(true);
  EXPECT_FALSE(quick->Enabled());
  EXPECT_FALSE(quick->Action()->isEnabled());
  // Deleting the item removes it from its parent's Items, so Count drops to 0.
  delete quick;
  EXPECT_EQ(help->Count(), 0);
}

TEST_F(Controls, ButtonClickSetsTheFormsModalResultThenRunsOnClick) {
  TButton button(&Form, QStringLiteral("Button1"), QStringLiteral("OK"));
  button.ModalResult = mrOk;
  int seen = -1;
  button.OnClick = [&] { seen = Form.ModalResult(); };
  // Click sets the form's ModalResult before OnClick runs, so the handler already sees mrOk.
  button.Click();
  EXPECT_EQ(seen, mrOk);
}

}  // namespace
