#include "frame/ProgramBlock.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "frame/About.h"
#include "frame/Chg_Password_GUI.h"
#include "frame/Dialer.h"
#include "frame/DialogsUnit.h"
#include "frame/LinkWiring.h"
#include "frame/LocalNO_Search.h"
#include "frame/Message_Form.h"
#include "frame/Password_GUI.h"
#include "frame/STDMesg.h"
#include "frame/Status_Sort.h"
#include "frame/Unit15.h"
#include "frame/Unit6.h"
#include "frame/Upstart.h"
#include "frame/language.h"
#include "frame/myDebug.h"
#include "mainwin/GUI.h"
#include "mainwin/Ph_Book.h"
#include "service/Back_Rest.h"
#include "service/Debug.h"
#include "service/Diag_Old.h"
#include "service/GUI2.h"
#include "service/Iwu_Option.h"
#include "service/SaveEepromUnit.h"
#include "service/Unit16.h"
#include "service/ZOLT_Com.h"

#include "device/events/TraceFeed.h"

#include <QDir>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace {

struct TCreatedForm {
  std::unique_ptr<TForm> form;
  std::function<void()> clearVariable;
};

// In creation order; the owner of every window. Itself never destroyed: an
// exit() that does not come through the end of main leaves the windows as
// they are (see UnhookWindowsAtExit), and no static destructor reaches them.
std::vector<TCreatedForm>& CreatedForms() {
  static auto& forms = *new std::vector<TCreatedForm>;
  return forms;
}

// An exit() from anywhere but the end of main (Qt's display connection lost,
// from whatever loop runs: the main loop, a wait, a message box, a file
// dialog, a modal form) ends the process where it stands: nothing returns to
// the loops and windows on the stack, and none of them is destroyed under
// them (a dialog held there is the child of a window). Only the device
// layer's hooks into the windows go, so that nothing of the static clean-up
// reaches a window. The windows end with the process; nothing is saved.
void UnhookWindowsAtExit() {
  if (CreatedForms().empty()) return;  // freed at the end of main
  RemoveLinkWiring();
  if (myDebugForm && TraceSink == myDebugForm) TraceSink = nullptr;
}

void UnhookWindowsAtAnyExit() {
  // Registered as the first window is made, after the device layer's static
  // objects exist, so it runs before their clean-up.
  static const bool registered = std::atexit(UnhookWindowsAtExit) == 0;
  (void)registered;
}

template <class T>
void CreateForm(T*& variable) {
  auto form = std::make_unique<T>();
  T* raw = form.get();
  CreatedForms().push_back({std::move(form), [&variable] { variable = nullptr; }});
  variable = raw;
  // The creation event runs once the window is fully constructed.
  if constexpr (requires { raw->Created(); }) raw->Created();
  // The construction step that follows it (the main window's rescaling of
  // the windows for large fonts).
  if constexpr (requires { raw->AfterConstruction(); }) raw->AfterConstruction();
}

}  // namespace

void RemoveProgramTempFiles() {
  // The settings, definition, message database, site book and language files
  // live in the program's folder and its "system" folder; logs and captures
  // are written in the current folder.
  for (const QString& folder : {plat::AppPath(), plat::ProgramFile(QStringLiteral("system")), QDir::currentPath()})
    plat::RemoveStaleTempFiles(folder);
}

void CreateWelcomeForm() {
  if (!CreatedForms().empty()) return;
  RemoveProgramTempFiles();
  UnhookWindowsAtAnyExit();
  CreateForm(Form3);
  InstallLanguage();
}

bool FormsCreated() { return CreatedForms().size() > 1; }

void CreateForms() {
  if (FormsCreated()) return;
  CreateWelcomeForm();
  CreateForm(Form17);
  CreateForm(Form7);
  CreateForm(Form4);
  CreateForm(Form12);
  CreateForm(Form10);
  CreateForm(Form8);
  CreateForm(STD_Mesg);
  CreateForm(Form15);
  CreateForm(Form16);
  CreateForm(Form13);
  CreateForm(Form2);
  CreateForm(Form9);
  CreateForm(Form14);
  CreateForm(Form18);
  CreateForm(Message);
  CreateForm(Form5);
  CreateForm(Form11);
  CreateForm(Sio);
  CreateForm(Form6);
  CreateForm(Form1);
  CreateForm(myDebugForm);
  CreateForm(SaveEepromForm);
  CreateForm(DialogsForm);
  InstallLinkWiring();
  InstallLanguage();
}

std::vector<TForm*> ProgramForms() {
  std::vector<TForm*> forms;
  for (const TCreatedForm& created : CreatedForms()) forms.push_back(created.form.get());
  return forms;
}

void FreeForms() {
  std::vector<TCreatedForm>& created = CreatedForms();
  if (!created.empty()) RemoveLinkWiring();
  while (!created.empty()) {
    TCreatedForm last = std::move(created.back());
    created.pop_back();
    last.clearVariable();
    last.form.reset();
  }
}
