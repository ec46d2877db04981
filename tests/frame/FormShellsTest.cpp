// The program block's windows: their creation order, captions and the named
// components other units reach.
#include <gtest/gtest.h>

#include <QStringList>
#include <map>
#include <vector>

#include "frame/DialogsUnit.h"
#include "frame/ProgramBlock.h"
#include "frame/STDMesg.h"
#include "frame/Upstart.h"
#include "frame/language.h"
#include "mainwin/GUI.h"
#include "platform/Controls.h"
#include "platform/DialogsTranslation.h"
#include "platform/Forms.h"
#include "platform/Timer.h"
#include "service/Back_Rest.h"
#include "service/GUI2.h"
#include "service/SaveEepromUnit.h"
#include "service/ZOLT_Com.h"

namespace {

// One expected window: its component name, the class name its Qt meta-object reports, and the
// caption it has after creation.
struct TWindow {
  const char* name;
  const char* className;
  const char* caption;
};

// Listed in the order ProgramForms() returns the windows, so index i here must match index i
// there. The Form3 entry comes first and DialogsForm last; the re-creation test at the end relies
// on both ends.
const std::vector<TWindow> Windows = {
    {"Form3", "TForm3", "Welcome"},
    {"Form17", "TForm17", "About"},
    {"Form7", "TForm7", "Transferring data"},
    {"Form4", "TForm4", "Enter Password"},
    {"Form12", "TForm12", "Debug"},
    {"Form10", "TForm10", "Diagnostic"},
    {"Form8", "TForm8", "Phonebook Database"},
    {"STD_Mesg", "TSTD_Mesg", "System Message"},
    {"Form15", "TForm15", "Form15"},
    {"Form16", "TForm16", "Impedance Setup:"},
    {"Form13", "TForm13", "Search Status"},
    {"Form2", "TForm2", "Preferences"},
    {"Form9", "TForm9", "Database for IWU Codes"},
    {"Form14", "TForm14", "Language Definition :"},
    {"Form18", "TForm18", "User Search"},
    {"Message", "TMessage", "Message"},
    {"Form5", "TForm5", "Password required"},
    {"Form11", "TForm11", "Phone Book Administration"},
    {"Sio", "TSio", "Commandmode"},
    {"Form6", "TForm6", "Com Settings"},
    {"Form1", "TForm1", "ZOLT Administration Program"},
    {"myDebugForm", "TmyDebugForm", "myDebugForm"},
    {"SaveEepromForm", "TSaveEepromForm", "EEPROM Backup"},
    {"DialogsForm", "TDialogsForm", "Dialogs"},
};

TEST(FormShells, TheWindowsInCreationOrderWithTheirCaptions) {
  const std::vector<TForm*> forms = ProgramForms();
  // The size is asserted before the loop so that a missing or extra window stops the test instead
  // of indexing past the end of forms.
  ASSERT_EQ(forms.size(), Windows.size());
  for (std::size_t i = 0; i < Windows.size(); ++i) {
    SCOPED_TRACE(Windows[i].name);
    EXPECT_EQ(forms[i]->Name(), Windows[i].name);
    // The name and class are checked separately, so a window built from the right class but given
    // the wrong name still fails.
    EXPECT_STREQ(forms[i]->metaObject()->className(), Windows[i].className);
    EXPECT_EQ(forms[i]->Caption(), Windows[i].caption);
    // Every window starts hidden after creation; showing is left to the program's own start-up
    // steps.
    EXPECT_FALSE(forms[i]->Visible());
  }
}

// Each window asks its window manager for the title-bar buttons of its
// design (the Motif hints Qt derives from the flags) and, with a fixed
// border, keeps the user from sizing it; a window whose design names no
// border has every button.
TEST(FormShells, EachWindowAsksForTheBorderOfItsDesign) {
  // What the window manager is asked for: three title-bar buttons, and whether the size is fixed.
  struct TBorder {
    bool close, minimize, maximize, fixed;
  };
  // Derives a TBorder from the live window, not from its design. For example, flags with
  // CustomizeWindowHint and only WindowCloseButtonHint give {true, false, false, ...}.
  const auto asked = [](const TForm& form) {
    const Qt::WindowFlags f = form.windowFlags();
    // Without customization Qt asks for every button.
    const auto has = [&](Qt::WindowType hint) { return !(f & Qt::CustomizeWindowHint) || (f & hint); };
    // A window counts as fixed when its minimum and maximum sizes are equal, since that leaves the
    // user nothing to resize.
    return TBorder{has(Qt::WindowCloseButtonHint), has(Qt::WindowMinimizeButtonHint),
                   has(Qt::WindowMaximizeButtonHint), form.minimumSize() == form.maximumSize()};
  };
  // Windows missing from this map are only checked for having all three buttons; their sizing is
  // not checked.
  const std::map<QString, TBorder> designed = {
      {"Form3", {true, false, false, true}},     // fixed dialog border
      {"Form6", {true, false, false, true}},     // fixed dialog border
      {"Form2", {true, false, false, true}},     // fixed-size dialog
      {"Form1", {true, true, false, true}},      // single border, system menu and minimise button
      {"STD_Mesg", {false, false, false, true}}, // no system buttons
      {"Sio", {false, false, false, true}},      // no border icons; sized by what it shows
      {"SaveEepromForm", {false, false, false, true}},   // no close button
      // The windows of fixed layout keep their size (no sizing handle).
      {"Form13", {true, true, true, true}},
      {"Form7", {true, true, true, true}},
      {"Form11", {true, true, true, true}},
      {"Form12", {true, true, true, true}},
      {"myDebugForm", {true, true, true, false}},        // sizeable
  };
  for (TForm* form : ProgramForms()) {
    SCOPED_TRACE(form->Name().toStdString());
    const TBorder got = asked(*form);
    const auto it = designed.find(form->Name());
    // For an unlisted window, a failure here means a button was dropped that no design entry
    // accounts for.
    if (it == designed.end()) {
      EXPECT_TRUE(got.close && got.minimize && got.maximize);
      continue;
    }
    EXPECT_EQ(got.close, it->second.close);
    EXPECT_EQ(got.minimize, it->second.minimize);
    EXPECT_EQ(got.maximize, it->second.maximize);
    EXPECT_EQ(got.fixed, it->second.fixed);
  }
  // Besides its border, the EEPROM backup window also carries the stays-on-top flag.
  EXPECT_TRUE(SaveEepromForm->windowFlags() & Qt::WindowStaysOnTopHint) << "the EEPROM backup stays on top";
}

// Enter presses the dialog's default button (the platform's forms do it):
// each dialog has the one of its design.
TEST(FormShells, EachDialogHasTheDefaultButtonOfItsDesign) {
  // Each dialog is paired with the object name of the one button its design marks as default.
  const struct {
    const char* form;
    const char* button;
  } cases[] = {{"Form17", "Button1"}, {"Form4", "Button1"}, {"Form15", "Button1"}, {"Form13", "Button1"},
               {"Form9", "Button4"},  {"Form18", "Button1"}, {"Form5", "Button1"}, {"Form6", "Button1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.form);
    // The form is found by name among ProgramForms(). If two forms shared a name, the later one
    // would be kept.
    TForm* form = nullptr;
    for (TForm* f : ProgramForms())
      if (f->Name() == QLatin1String(c.form)) form = f;
    // ASSERT ends the current test case when the dialog is missing, so form is never dereferenced
    // while null.
    ASSERT_NE(form, nullptr);
    QStringList defaults;
    // findChildren searches at any depth, so a default button inside a panel still counts.
    // Comparing against a one-element list makes both no default and two defaults fail.
    for (const TButton* b : form->findChildren<TButton*>())
      if (b->Default()) defaults << b->objectName();
    EXPECT_EQ(defaults, QStringList{c.button});
  }
}

TEST(FormShells, MessageLabelsAreFoundByNameIgnoringCase) {
  // The lower-case name must still reach CommText17, which shows that FindComponent matches names
  // regardless of case. qobject_cast yields null if the component is not a label.
  auto* label = qobject_cast<TLabel*>(Form14->FindComponent("commtext17"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label, Form14->CommText17);
  EXPECT_EQ(label->Caption(), "Communication Error");
  EXPECT_FALSE(label->Visible());
  // Some captions end in a blank, for example "PP load of Menu released, "; the comparison keeps
  // it.
  EXPECT_EQ(Form14->CommText31->Caption(), "PP load of Menu released, ");
  EXPECT_EQ(Form14->FuncText4->Caption(), "A critical error, program shutting down ");
  EXPECT_EQ(Form14->FuncText17->Caption(), "User Data");
  EXPECT_EQ(Form2->Form2Text16->Caption(), "Connection Established to ZOLT");
  EXPECT_EQ(Form2->Form2Text17->Caption(), "Awaiting Restart Command !");
  EXPECT_EQ(Form1->Form1lblError->Caption(), "Error!!");
  EXPECT_EQ(Form1->Form1Iwu21->Caption(), "Status message level set to :");
}

TEST(FormShells, PreferencesButtonsSitOnTheirPages) {
  const struct {
    TButton* button;
    TTabSheet* page;
  } cases[] = {{Form2->Button3, Form2->TabSheet1},  {Form2->Button28, Form2->TabSheet1},
               {Form2->Button32, Form2->TabSheet1}, {Form2->Button31, Form2->TabSheet3},
               {Form2->Button24, Form2->TabSheet7}, {Form2->Button25, Form2->TabSheet7}};
  // isAncestorOf accepts any depth, so a button inside a panel on the page still counts as sitting
  // on it.
  for (const auto& c : cases)
    EXPECT_TRUE(c.page->isAncestorOf(c.button))
        << c.button->objectName().toStdString() << " on " << c.page->objectName().toStdString();
}

// The two lists are compared in order: the labels must come in this order among DialogsForm's
// components, and lblCustom's caption is "Info", not "Custom".
TEST(FormShells, DialogLabelsHoldTheDialogTextsInTheirOrder) {
  const QStringList names = {"lblWarning", "lblError", "lblInformation", "lblConfirmation", "lblCustom",
                             "lblYes", "lblNo", "lblOk", "lblCancel", "lblAbort", "lblRetry",
                             "lblIgnore", "lblAll", "lblNoToAll", "lblYesToAll", "lblHelp"};
  const QStringList captions = {"Warning", "Error", "Information", "Confirmation", "Info", "Yes", "No", "Ok",
                                "Cancel", "Abort", "Retry", "Ignore", "All", "No to All", "Yes to All", "Help"};
  QStringList labelNames;
  QStringList labelCaptions;
  // Components that are not labels are skipped, so only the order of the labels among themselves
  // matters.
  for (QObject* component : DialogsForm->Components()) {
    if (auto* label = qobject_cast<TLabel*>(component)) {
      labelNames << label->objectName();
      labelCaptions << label->Caption();
    }
  }
  EXPECT_EQ(labelNames, names);
  EXPECT_EQ(labelCaptions, captions);
}

// Each timer is looked up by name on its form and must exist, start disabled and carry its design
// interval.
TEST(FormShells, TimersOfTheLinkStartDisabled) {
  struct Case {
    TForm* form;
    const char* timer;
    int interval;
  };
  const std::vector<Case> cases = {
      {Form1, "Timer1", 30000}, {Form1, "Restarttimer", 10000}, {Sio, "Timer1", 5000}, {Form7, "Timer1", 1000}};
  for (const Case& c : cases) {
    auto* timer = qobject_cast<TTimer*>(c.form->FindComponent(c.timer));
    ASSERT_NE(timer, nullptr) << c.timer;
    EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), c.interval);
  }
  // The link-related globals also start cleared: not in modem mode and no open command line.
  EXPECT_FALSE(ModemMode);
  EXPECT_FALSE(Link.CmdLineOpen);
}

// The flag is cleared and the timer enabled first, so the checks show that the handler itself sets
// the flag and stops the timer.
TEST(FormShells, MainWindowTimer1EndsItsWait) {
  Form1->WaitTimedOut = false;
  Form1->Timer1->SetEnabled(true);
  Form1->Timer1Timer();
  EXPECT_TRUE(Form1->WaitTimedOut);
  EXPECT_FALSE(Form1->Timer1->Enabled());
}

// Only the Welcome page's tab is shown at start; TabSheet3 exists but its tab is hidden.
TEST(FormShells, MainWindowWelcomePage) {
  EXPECT_EQ(Form1->TabSheet1->Caption(), "Welcome");
  EXPECT_EQ(Form1->TabSheet1->PageControl(), Form1->PageControl1);
  EXPECT_TRUE(Form1->TabSheet1->TabVisible());
  EXPECT_FALSE(Form1->TabSheet3->TabVisible());
  // This is the same case-insensitive lookup as for the labels, here reaching the grid component.
  EXPECT_EQ(Form1->FindComponent("isdnusergrid"), Form1->ISDNUserGrid);
}

// FreeForms empties the list and sets the form globals to null, and CreateForms rebuilds the same
// windows in the same order. A second CreateForms adds nothing, so the count stays at
// Windows.size(). Later tests in this file see the rebuilt windows.
TEST(FormShells, FreeFormsClearsTheVariablesAndCreateFormsMakesThemAgain) {
  FreeForms();
  EXPECT_TRUE(ProgramForms().empty());
  EXPECT_EQ(Form3, nullptr);
  EXPECT_EQ(Form1, nullptr);
  EXPECT_EQ(DialogsForm, nullptr);
  CreateForms();
  ASSERT_EQ(ProgramForms().size(), Windows.size());
  EXPECT_EQ(ProgramForms().front(), Form3);
  EXPECT_EQ(ProgramForms().back(), DialogsForm);
  CreateForms();  // once only
  EXPECT_EQ(ProgramForms().size(), Windows.size());
}

}  // namespace
