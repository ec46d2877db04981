// The main window's layout: every control of every page lies inside its page
// and no two overlap; the large-font sizes above 110 pixels per inch.
// With ZOLT_SCREENSHOT_DIR set, each page of the connected window is also
// saved there as a picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPixmap>

#include "frame/STDMesg.h"
#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

namespace {

class LayoutTest : public MainWindowFixture {};

QString Describe(const QWidget* w) {
  const QRect r = w->geometry();
  return QStringLiteral("%1 (%2,%3 %4x%5)").arg(w->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

TEST_F(LayoutTest, ControlsLieInsideTheirPageWithoutOverlapping) {
  const QString shots = qEnvironmentVariable("ZOLT_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    // The Welcome page as the connect leaves it.
    Form1->Show();
    Form1->ListBox3->Items().Add("Setting DefaultMode");
    Form1->ProgressBar1->SetMax(44);
    Form1->ProgressBar1->SetPosition(20);
    QDir().mkpath(shots);
    Form1->TabSheet1->grab().save(QDir(shots).filePath(QStringLiteral("TabSheet1.png")));
  }
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  EXPECT_LE(Form1->PageControl1->geometry().bottom(), Form1->height());
  EXPECT_GE(Form1->PageControl1->y(), Form1->Menu->BarHeight());
  // A page that has never been the active one is sized when it becomes it:
  // every page gets the active page's area.
  const QRect area(QPoint(0, 0), Form1->PageControl1->ActivePage()->size());
  for (int i = 0; i < Form1->PageControl1->PageCount(); ++i) {
    TTabSheet* page = Form1->PageControl1->Pages(i);
    std::vector<QWidget*> controls;
    for (QObject* child : page->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (w && !w->isHidden()) controls.push_back(w);
    }
    for (QWidget* w : controls) {
      if (auto* label = qobject_cast<QLabel*>(w)) {
        EXPECT_GE(label->width(), label->sizeHint().width()) << "clipped: " << Describe(w).toStdString();
      }
      EXPECT_TRUE(area.contains(w->geometry())) << page->objectName().toStdString() << ": " << Describe(w).toStdString();
      for (QWidget* other : controls) {
        if (other != w && other < w) {
          EXPECT_FALSE(w->geometry().intersects(other->geometry()))
              << page->objectName().toStdString() << ": " << Describe(w).toStdString() << " / "
              << Describe(other).toStdString();
        }
      }
    }
    if (!shots.isEmpty() && page != Form1->TabSheet1) {
      Form1->PageControl1->SetActivePage(page);
      QDir().mkpath(shots);
      Form1->grab().save(QDir(shots).filePath(page->objectName() + QStringLiteral(".png")));
    }
  }
}

TEST_F(LayoutTest, LargeFontSizesAboveOneHundredTenPixelsPerInch) {
  TStringGrid* grid = Form1->Usergrid;
  const QSize prefs = Form2->size(), message = STD_Mesg->size();
  std::vector<int> widths, heights;
  for (int i = 0; i < 8; ++i) {
    widths.push_back(grid->ColWidths(i));
    heights.push_back(grid->RowHeights(i));
  }
  SetScreenPixelsPerInch(110);
  Form2->setFixedSize(100, 100);  // the form has a fixed size
  Form1->AfterConstruction();
  EXPECT_EQ(Form2->size(), QSize(100, 100));
  EXPECT_EQ(grid->ColWidths(0), widths[0]);

  SetScreenPixelsPerInch(111);
  Form1->AfterConstruction();
  EXPECT_EQ(Form2->size(), QSize(715, 525));
  EXPECT_EQ(STD_Mesg->size(), QSize(296, 207));
  EXPECT_EQ(grid->ColWidths(0), 35);  // 28 x 1.26 = 35.28
  EXPECT_EQ(grid->ColWidths(2), 132);  // 105 x 1.26 = 132.3
  EXPECT_EQ(grid->ColWidths(7), widths[7]);
  EXPECT_EQ(grid->RowHeights(0), 23);  // 18 x 1.27 = 22.86
  EXPECT_EQ(grid->RowHeights(7), heights[7]);

  SetScreenPixelsPerInch(0);
  Form2->setFixedSize(prefs);
  STD_Mesg->resize(message);
  for (int i = 0; i < 8; ++i) {
    grid->SetColWidths(i, widths[i]);
    grid->SetRowHeights(i, heights[i]);
  }
}
