// Every window the program creates holds its texts: each visible caption,
// grid text and list item fits its control with the application font, at
// the normal and at the large-font setting, with the program's own
// definition file and a controller whose users have full serial numbers.
#include <gtest/gtest.h>

#include <QFile>
#include <QTableWidget>
#include <map>

#include "emulator/DeviceKinds.h"
#include "frame/ProgramBlock.h"
#include "platform/DesignFont.h"
#include "platform/Forms.h"
#include "tests/mainwin/MainWindowFixture.h"
#include "tests/support/TextFit.h"

using namespace mainwintest;

namespace {

// The sizes of every widget and grid line of the program's windows, put
// back when it ends (the large-font adjustment changes them).
class TSavedSizes {
 public:
  TSavedSizes() {
    for (TForm* form : ProgramForms()) {
      Save(form);
      for (QWidget* w : form->findChildren<QWidget*>()) Save(w);
    }
  }
  ~TSavedSizes() {
    for (auto& [w, saved] : FWidgets) {
      w->setMinimumSize(saved.min);
      w->setMaximumSize(saved.max);
      w->setGeometry(saved.geometry);
    }
    for (auto& [grid, lines] : FGrids) {
      for (int c = 0; c < int(lines.first.size()) && c < grid->columnCount(); ++c) grid->setColumnWidth(c, lines.first[c]);
      for (int r = 0; r < int(lines.second.size()) && r < grid->rowCount(); ++r) grid->setRowHeight(r, lines.second[r]);
    }
  }

 private:
  struct Saved {
    QRect geometry;
    QSize min, max;
  };
  void Save(QWidget* w) {
    FWidgets[w] = {w->geometry(), w->minimumSize(), w->maximumSize()};
    if (auto* grid = qobject_cast<QTableWidget*>(w)) {
      auto& lines = FGrids[grid];
      for (int c = 0; c < grid->columnCount(); ++c) lines.first.push_back(grid->columnWidth(c));
      for (int r = 0; r < grid->rowCount(); ++r) lines.second.push_back(grid->rowHeight(r));
    }
  }
  std::map<QWidget*, Saved> FWidgets;
  std::map<QTableWidget*, std::pair<std::vector<int>, std::vector<int>>> FGrids;
};

class TextFitTest : public MainWindowFixture, public ::testing::WithParamInterface<int> {
 protected:
  void UseProgramDefinitions() {
    QFile f(QStringLiteral(ZOLT_SOURCE_DIR "/data/SYSTEM/prgdef.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QFile out(QDir(Folder()).filePath(QStringLiteral("SYSTEM/prgdef.ini")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(f.readAll());
  }
};

}  // namespace

TEST_P(TextFitTest, EveryWindowHoldsItsTexts) {
  TSavedSizes saved;
  SetScreenPixelsPerInch(GetParam());
  Form1->AfterConstruction();
  UseProgramDefinitions();
  zemu::FillUsers(Model, 0);
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  QStringList clipped;
  for (TForm* form : ProgramForms()) clipped << testsupport::ClippedTexts(form);
  SetScreenPixelsPerInch(0);
  EXPECT_TRUE(clipped.isEmpty()) << GetParam() << " pixels per inch, font "
                                 << plat::DesignFont(GetParam()).toString().toStdString() << ":\n"
                                 << clipped.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(NormalAndLargeFont, TextFitTest, ::testing::Values(96, 120));
