// Forms: modal runs and how they end, the form events, finding components.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <stdexcept>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Pump.h"

namespace {

// A form with an OK button whose ModalResult is mrOk, and a group box holding a nested edit. It
// counts each form event so tests can check how often each one ran.
class TTestForm : public TForm {
 public:
  explicit TTestForm(const QString& name = QStringLiteral("TestForm")) : TForm(name) {
    Ok = new TButton(this, QStringLiteral("Button1"), QStringLiteral("OK"));
    Ok->ModalResult = mrOk;
    Group = new TGroupBox(this, QStringLiteral("GroupBox1"), QStringLiteral("Group"));
    Inner = new TEdit(Group, QStringLiteral("Edit1"));
  }
  void FormCreate() override { ++Creates; }
  void FormShow() override { ++Shows; }
  void FormActivate() override { ++Activations; }
  // Each refusal left sets caNone and is used up, so with Refusals = 1 the first close is refused
  // and the second goes through.
  void FormClose(TCloseAction& action) override {
    ++Closes;
    if (Refusals > 0) {
      --Refusals;
      action = TCloseAction::caNone;
    }
  }
  TButton* Ok;
  TGroupBox* Group;
  TEdit* Inner;
  int Creates = 0, Shows = 0, Activations = 0, Closes = 0, Refusals = 0;
};

TEST(Form, CreatedRunsFormCreateOnce) {
  TTestForm form;
  form.Created();
  EXPECT_EQ(form.Creates, 1);
}

TEST(Form, ShowModalEndsByAButtonWithAModalResult) {
  TTestForm form;
  bool modalWhileUp = false;
  // A zero-time single shot runs once ShowModal's event loop handles events, so the lambda sees
  // the form while it is modal.
  QTimer::singleShot(0, [&] {
    modalWhileUp = form.Modal() && QApplication::activeModalWidget() == &form;
    form.Ok->click();
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_TRUE(modalWhileUp);
  EXPECT_FALSE(form.Visible());
  EXPECT_FALSE(form.Modal());
  EXPECT_EQ(form.Shows, 1);
  EXPECT_EQ(form.Activations, 1);
  EXPECT_EQ(form.Closes, 1);
}

TEST(Form, FormCloseCanRefuseTheEndOfAModalRun) {
  TTestForm form;
  form.Refusals = 1;
  bool visibleAfterRefusal = false;
  QTimer::singleShot(0, [&] {
    form.Ok->click();  // refused: stays up
    // The second click is queued as a new event, so it runs after the refused close has returned
    // to the loop. Closes goes 1 (refused), then 2 (ending with mrOk).
    QTimer::singleShot(0, [&] {
      visibleAfterRefusal = form.Visible() && form.ModalResult() == mrNone;
      form.Ok->click();
    });
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_TRUE(visibleAfterRefusal);
  EXPECT_EQ(form.Closes, 2);
}

TEST(Form, ClosingAModalFormGivesCancel) {
  TTestForm form;
  // Closing a modal form without a button result ends the run with mrCancel.
  QTimer::singleShot(0, [&] { form.Close(); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(form.Closes, 1);
  EXPECT_FALSE(form.Visible());
}

TEST(Form, TerminateEndsEveryNestedModalForm) {
  TTestForm outer(QStringLiteral("Outer")), inner(QStringLiteral("Inner"));
  int innerResult = -1;
  // The outer run's loop runs this lambda, which queues Terminate and then enters the inner run.
  // Terminate thus fires inside the inner loop and must end both runs with mrCancel.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(0, [] { plat::Terminate(); });
    innerResult = inner.ShowModal();
  });
  const int outerResult = outer.ShowModal();
  const bool gone = !outer.Visible() && !inner.Visible();
  // The terminated state is cleared before the checks, so it cannot carry into later tests.
  plat::ResetTerminated();
  EXPECT_EQ(innerResult, mrCancel);
  EXPECT_EQ(outerResult, mrCancel);
  EXPECT_TRUE(gone);
}

TEST(Form, CloseOfAShownFormHidesItUnlessRefused) {
  TTestForm form;
  // A form shown without a modal run is hidden by Close unless FormClose refuses.
  form.Show();
  form.Refusals = 1;
  form.Close();
  EXPECT_TRUE(form.Visible());
  form.Close();
  EXPECT_FALSE(form.Visible());
  EXPECT_EQ(form.Closes, 2);
  EXPECT_EQ(form.Shows, 1);
}

TEST(Form, ScriptAnswersAModalForm) {
  TTestForm form;
  plat::ScriptedDialogs script;
  bool shownDuringAnswer = false;
  // The answer runs while the form is shown. "edit1" in lower case finds Edit1, and Click sets the
  // ModalResult that the answer returns.
  script.AnswerForm([&](TForm& f) {
    shownDuringAnswer = f.Visible();
    f.Component<TEdit>(QStringLiteral("edit1"))->SetText(QStringLiteral("typed"));
    f.Component<TButton>(QStringLiteral("Button1"))->Click();
    return f.ModalResult();
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_TRUE(shownDuringAnswer);
  EXPECT_EQ(form.Inner->Text(), QStringLiteral("typed"));
  EXPECT_FALSE(form.Visible());

  // Nothing queued: cancelled without being shown.
  EXPECT_EQ(form.ShowModal(), mrCancel);
  // The run with no queued answer never showed the form, so Shows stays 1, yet it is recorded: two
  // records in all.
  EXPECT_EQ(form.Shows, 1);
  ASSERT_EQ(script.Records().size(), 2u);
  EXPECT_EQ(script.Records()[0].kind, plat::DialogRecord::Kind::Form);
  EXPECT_EQ(script.Records()[0].caption, QStringLiteral("TestForm"));
  EXPECT_EQ(script.Records()[0].result, mrOk);

  // A queued answer of the wrong kind for a form throws, and the form must not be left modal
  // afterwards.
  script.AnswerButton(QStringLiteral("OK"));
  EXPECT_THROW(form.ShowModal(), std::logic_error);
  EXPECT_FALSE(form.Modal());
}

TEST(Form, ADialogClosedOverAFormGivesItsActivationBack) {
  TTestForm owner(QStringLiteral("Owner"));
  TTestForm dialog(QStringLiteral("Dialog"));
  owner.Show();
  ASSERT_EQ(owner.Activations, 1);
  plat::ScriptedDialogs script;
  // Each dialog that ends over the shown owner gives it back its activation: 1, then 2 after the
  // message box, 3 after the cancelled file dialog and 4 after the modal form.
  script.AnswerResult(mrOk);
  plat::ShowMessageBox({QStringLiteral("c"), QStringLiteral("t"), plat::MessageIcon::Information,
                        {{QStringLiteral("OK"), QStringLiteral("OK"), mrOk}}});
  EXPECT_EQ(owner.Activations, 2);
  script.CancelFile();
  EXPECT_EQ(plat::ShowFileDialog({}), std::nullopt);
  EXPECT_EQ(owner.Activations, 3);
  // A modal form: it is activated when shown, its owner again when it ends.
  script.AnswerForm([](TForm&) { return int(mrOk); });
  EXPECT_EQ(dialog.ShowModal(), mrOk);
  EXPECT_EQ(dialog.Activations, 1);
  EXPECT_EQ(owner.Activations, 4);
  // A hidden form is not activated.
  owner.Hide();
  script.AnswerResult(mrOk);
  plat::ShowMessageBox({QStringLiteral("c"), QStringLiteral("t"), plat::MessageIcon::Information,
                        {{QStringLiteral("OK"), QStringLiteral("OK"), mrOk}}});
  // With the owner hidden the count stays at 4.
  EXPECT_EQ(owner.Activations, 4);
}

TEST(Form, FindComponentIgnoresCaseAndFindsNestedComponents) {
  TTestForm form;
  auto* pages = new TPageControl(&form, QStringLiteral("PageControl1"));
  auto* page = new TTabSheet(pages, QStringLiteral("TabSheet1"), QStringLiteral("Welcome"));
  auto* deep = new TLabel(page, QStringLiteral("lblDeep"), QStringLiteral("x"));
  auto* menu = new TMainMenu(&form, QStringLiteral("MainMenu1"));
  auto* file = new TMenuItem(menu, QStringLiteral("File1"), QStringLiteral("&File"));
  auto* save = new TMenuItem(file, QStringLiteral("Save1"), QStringLiteral("&Save"), QStringLiteral("Ctrl+S"));
  const struct {
    const char* name;
    QObject* expected;
  } cases[] = {{"BUTTON1", form.Ok}, {"edit1", form.Inner}, {"tabsheet1", page},
               {"LBLDEEP", deep},    {"save1", save},       {"Nothing", nullptr},
               {"", nullptr}};
  // The lookup ignores case, reaches components nested in pages and menus, and gives nullptr for
  // an unknown or empty name.
  for (const auto& c : cases) EXPECT_EQ(form.FindComponent(QLatin1String(c.name)), c.expected) << c.name;
  EXPECT_EQ(form.Component<TButton>(QStringLiteral("edit1")), nullptr);  // wrong class
  EXPECT_TRUE(form.Components().contains(save));
  // Components() keeps creation order, so the button made first comes before the edit.
  EXPECT_LT(form.Components().indexOf(form.Ok), form.Components().indexOf(form.Inner));
}

}  // namespace
