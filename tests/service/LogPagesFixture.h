#pragma once
// Pages of the Preferences form (the System Statistics and Call Statistic
// pages, the RFP and CLIP settings) against the controller emulator: the form
// opened from the menu on a page, what it sent and what it showed.
#include <functional>

#include "emulator/DeviceKinds.h"
#include "tests/mainwin/MainWindowFixture.h"

namespace logpagestest {

class LogPagesFixture : public mainwintest::MainWindowFixture {
 protected:
  void Connect(zemu::DeviceKind kind = zemu::DeviceKind::Solo) {
    zemu::ApplyKind(Model, kind);
    zemu::FillUsers(Model, 0, 0);
    ConnectWindow();
    ASSERT_FALSE(plat::Terminated());
    ASSERT_TRUE(ZoltSystem);
  }

  // Opens the form on page as the user does, clears what came before and
  // runs f while the form is up.
  void OnPage(TTabSheet* page, const std::function<void()>& f) {
    Dialogs().AnswerForm([&](TForm&) {
      Form2->PageControl1->SetActivePage(page);
      Model.ClearRequests();
      Dialogs().ClearRecords();
      f();
      return int(mrCancel);
    });
    Form1->Preferences1Click();
  }

  // The requests of class 27, as "cmd data" in hexadecimal.
  QStringList LogRequests() const {
    QStringList r;
    for (const QString& code : RequestCodes())
      if (code.startsWith(QLatin1String("27 "))) r << code.mid(3);
    return r;
  }

  QString File(const QString& name) const { return QDir(Folder()).filePath(name); }
};

}  // namespace logpagestest
