// Every button and menu item of the program's windows does something when
// pressed: it has a click handler, or a modal result that ends its modal
// window. Walked over the windows as the program builds them, connected to
// the controller.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QMenuBar>
#include <QRadioButton>
#include <QSet>
#include <QStringList>
#include <QTabBar>
#include <QTimer>
#include <functional>
#include <vector>

#include "device/api/Comm_commands.h"
#include "frame/ProgramBlock.h"
#include "frame/Chg_Password_GUI.h"
#include "frame/language.h"
#include "mainwin/Ph_Book.h"
#include "service/Iwu_Option.h"
#include "service/Unit16.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "tests/mainwin/MainWindowFixture.h"

using namespace mainwintest;

namespace {

// "Form.Component" of a component of a form.
QString PathOf(const TForm* form, const QObject* component) {
  return form->Name() + QLatin1Char('.') + component->objectName();
}

// Menu items that are headings over the items below them: they name a group
// and run nothing, by design.
const QSet<QString> MenuHeadings = {
    QStringLiteral("Form1.QDVFunctions1"),   // "QDV Functions:" over the message database items
    QStringLiteral("Form1.Registration1"),   // "Registration/Setup Menu Options:" over the backup file items
};

// A menu item the user can choose that has nothing to run: a separator, a
// submenu's head or a heading is no such item.
bool DeadMenuItem(const TForm* form, const TMenuItem* item) {
  return item->Caption() != QLatin1String("-") && item->Count() == 0 && !item->OnClick &&
         !MenuHeadings.contains(PathOf(form, item));
}

// Buttons of a kind the check does not know (not TButton, not a state
// control such as a check box or radio button, not an inner part of a Qt
// control): a new kind must be taught to the check.
bool UnknownButton(const QAbstractButton* button) {
  if (qobject_cast<const TButton*>(button) || qobject_cast<const QCheckBox*>(button) ||
      qobject_cast<const QRadioButton*>(button))
    return false;
  // Tab scroll arrows, a grid's corner button and the menu bar's overflow
  // arrow are parts of those Qt controls.
  const QWidget* parent = button->parentWidget();
  return !qobject_cast<const QTabBar*>(parent) && !qobject_cast<const QAbstractItemView*>(parent) &&
         !qobject_cast<const QMenuBar*>(parent);
}

// Every button and menu item of the program's windows without an action,
// as "Form.Component" with its caption.
QStringList ButtonsWithoutAction() {
  QStringList dead;
  for (TForm* form : ProgramForms()) {
    for (const TButton* button : form->findChildren<TButton*>())
      if (!button->OnClick && button->ModalResult == 0)
        dead << QStringLiteral("%1 button \"%2\"").arg(PathOf(form, button), button->Caption());
    for (const TMenuItem* item : form->findChildren<TMenuItem*>())
      if (DeadMenuItem(form, item)) dead << QStringLiteral("%1 menu item \"%2\"").arg(PathOf(form, item), item->Caption());
    for (const QAbstractButton* button : form->findChildren<QAbstractButton*>())
      if (UnknownButton(button))
        dead << QStringLiteral("%1 %2 \"%3\" of a kind this check does not know")
                    .arg(PathOf(form, button), QLatin1String(button->metaObject()->className()), button->text());
  }
  dead.removeDuplicates();
  return dead;
}

class ButtonActionsTest : public MainWindowFixture {};

}  // namespace

TEST_F(ButtonActionsTest, EveryButtonAndMenuItemHasAnAction) {
  Form1->AfterConstruction();
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  const QStringList dead = ButtonsWithoutAction();
  EXPECT_TRUE(dead.isEmpty()) << "Pressing these does nothing:\n" << dead.join(QLatin1Char('\n')).toStdString();
}

namespace {

// A press of a component of the program's windows.
struct TPress {
  const char* name;
  std::function<void()> press;
};

template <class C>
TPress PressOf(const char* name, C* component) {
  return {name, [component] { component->Click(); }};
}

}  // namespace

// The windows stay live while an exchange waits for the controller: a press
// whose work needs the link then tells the user that it did nothing, and
// sends nothing.
TEST_F(ButtonActionsTest, PressesThatNeedTheLinkWhileItIsBusySaySo) {
  Form1->AfterConstruction();
  ConnectWindow();
  ASSERT_FALSE(plat::Terminated());
  const std::vector<TPress> presses = {
      PressOf("Registration Create/Edit", Form1->EditBtn),
      PressOf("Registration Delete", Form1->DelBtn),
      PressOf("Registration Move", Form1->MoveBtn),
      PressOf("File > Reload IWU", Form1->ReloadIWU1),
      PressOf("File > User on Local No.", Form1->UseronLocalNo1),
      PressOf("File > Get user with LID", Form1->GetuserwithLID1),
      PressOf("File > Open (user backup)", Form1->Open2),
      PressOf("File > Save (user backup)", Form1->Save2),
      PressOf("File > Save As (user backup)", Form1->SaveAs2),
      PressOf("ZOLT Setup Save IWU Data", Form1->Button1),
      PressOf("ZOLT Setup Cancel Edits", Form1->Button2),
      PressOf("ZOLT Setup Set Date/time", Form1->Button3),
      PressOf("ZOLT Setup Ring Delay Write", Form1->btnWriteRingerDelay),
      PressOf("ISDN/VoIP Read All Users", Form1->GetUserBtn),
      PressOf("ISDN/VoIP Get User", Form1->Button18),
      PressOf("ISDN/VoIP Create", Form1->Button17),
      PressOf("ISDN/VoIP Edit", Form1->Button19),
      PressOf("ISDN/VoIP Create All Users", Form1->btnCreateAllUsers),
      PressOf("ISDN/VoIP Delete All Users", Form1->btnDeleteAllUsers),
      PressOf("Preferences RFP Diagnostic", Form2->Button23),
      PressOf("Preferences Clear Master EEprom", Form2->Button28),
      PressOf("Preferences Clear Slave EEprom", Form2->Button29),
      PressOf("Preferences Set IWU Card to Default settings", Form2->Button1),
      PressOf("Preferences Restart System", Form2->Button6),
      PressOf("Preferences Block New Calls", Form2->Button30),
      PressOf("Preferences Allow New Calls", Form2->Button32),
      PressOf("Preferences Measure RFP Cable Delay (All)", Form2->Button8),
      PressOf("Preferences Measure RFP Cable Delay (Chosen)", Form2->Button31),
      PressOf("Preferences Get Statistic", Form2->Button15),
      PressOf("Preferences Reset Statistics", Form2->Button17),
      PressOf("Preferences Read Clip", Form2->btnReadClip),
      PressOf("Preferences Write Clip", Form2->btnWriteClip),
      PressOf("Preferences date and time Read", Form2->btnReadDateTime),
      PressOf("Preferences date and time Write", Form2->btnWriteDateTime),
      PressOf("Preferences frequency hopping Read All", Form2->btnReadFreqHop),
      PressOf("Preferences frequency hopping mode", Form2->miMode2),
      PressOf("Preferences Assign as link system", Form2->Button27),
      PressOf("Preferences RFP management card Read", Form2->btnReadCard),
      PressOf("Preferences RFP management card Write", Form2->btnWriteCard),
      PressOf("Preferences RFP management RFP Read", Form2->btnReadRfp),
      PressOf("Preferences RFP management RFP Write", Form2->btnWriteRfp),
      PressOf("Preferences Start Log", Form2->Button9),
      PressOf("Preferences Stop Log", Form2->Button10),
      PressOf("Preferences Get Trafficlog ZOLT", Form2->Button11),
      PressOf("Preferences Get Tracelog ZOLT", Form2->Button14),
      PressOf("Preferences Backup EEPROM Data to PC", Form2->Button2),
      PressOf("Preferences Restore EEPROM Data to ZOLT", Form2->Button3),
      PressOf("Preferences Transfer Flash Code to ZOLT", Form2->Button4),
      PressOf("Change password Save", Form4->Button1),
      PressOf("IWU codes database OK", Form9->Button4),
      PressOf("Debug Get RFP Data", Form12->Button1),
      PressOf("Debug Read PP data", Form12->Button2),
      PressOf("Debug Load Code", Form12->Button31),
      PressOf("Debug Transfer Flash Code to ZOLT", Form12->Button3),
      PressOf("Impedance Read", Form16->Button1),
      PressOf("Impedance Set all lines to Real", Form16->Button2),
      PressOf("Impedance Set all lines to Complex", Form16->Button3),
      PressOf("Impedance Write Setup", Form16->Button4),
      PressOf("Phone book Add new Entry", Form11->Button1),
      PressOf("Phone book Edit Entry", Form11->Button2),
      PressOf("Phone book Delete Entry", Form11->Button4),
  };
  for (const TPress& p : presses) {
    SCOPED_TRACE(p.name);
    Dialogs().ClearRecords();
    Model.ClearRequests();
    bool pressed = false;
    // The press comes while the status level read waits for its reply.
    QTimer::singleShot(0, [&] {
      EXPECT_TRUE(LinkBusy());
      p.press();
      pressed = true;
    });
    EXPECT_GE(ReadStatusMessageLevel(), 0);
    ASSERT_TRUE(pressed);
    EXPECT_EQ(MessageTexts(), QStringList{Form14->lblLinkBusy->Caption()});
    EXPECT_EQ(Dialogs().Records().size(), 1u);
    EXPECT_EQ(RequestCodes(), QStringList{QStringLiteral("25 20")});
  }
}
