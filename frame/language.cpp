/*
 * Runs the language form and the start-up language steps. The form works in three steps.
 * Button1Click lists a window's captions, each with its component. Button2Click copies them into
 * the editorial list. Each double-click passes one text to Form15 through DefaultText and
 * TranslatedText, and Button3Click merges the edited texts into a language file. Button4Click and
 * Button5Click store the active language file in the settings file and end the program. At
 * start-up, ApplyLanguageFile reads the file once for the welcome window and keeps the parsed
 * sections tied to Form3, so that the later step for the other windows can reuse them.
 */
#include "frame/language.h"

#include <QFileInfo>
#include <QPointer>

#include <utility>
#include <vector>

#include "device/events/DeviceTexts.h"
#include "platform/DialogsTranslation.h"
#include "frame/DialogSupport.h"
#include "frame/LanguageFile.h"
#include "frame/ProgramBlock.h"
#include "frame/Unit15.h"
#include "frame/Upstart.h"
#include "platform/Pump.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Placement.h"

// Stays null until the language form is made; SettingsReadFailedText and LanguageReadFailedText
// fall back to their designed texts while it is null.
TForm14* Form14 = nullptr;
// ListBox2DblClick fills DefaultText and TranslatedText before Form15 is shown modally, then reads
// TranslatedText back once it closes.
QString DefaultText;
QString TranslatedText;

namespace {

// The hidden label of a device text, with its designed caption.
TLabel* TextLabel(QWidget* form, TDeviceText id) {
  // The label's name and design caption both come from the id, so each CommText, FuncText and
  // device-layer lbl member of the form stands for one TDeviceText entry.
  return new TLabel(form, DeviceTextLabelName(id), DesignedDeviceText(id), false);
}

// The part after '#' handed to the editor is cut to this length: a line "Open#" followed by 500
// characters gives the first 400 of them.
constexpr int MaxTranslationLength = 400;

// Each design text serves twice: as its hidden label's first caption, and as the message used
// before Form14 exists.
constexpr char SettingsReadFailedDesign[] = "The settings file cannot be read:";
constexpr char LanguageReadFailedDesign[] = "The language file cannot be read:";

// The language file as the welcome window's application read it: the start
// step applies the same reading to the other windows (the file is read and
// parsed once, and a reason reported then is not reported again). It belongs
// to the welcome window that was shown and is dropped with it.
struct TWelcomeReading {
  // The QPointer turns null when the welcome window is destroyed, and then the reading is no
  // longer reused.
  QPointer<TForm> Welcome;
  QString FileName;
  std::vector<lang::TLanguageSection> Sections;
};

// A single function-local instance shared by both start-up steps.
TWelcomeReading& WelcomeReading() {
  static TWelcomeReading reading;
  return reading;
}

// The sections of the file; false when it is named, there and cannot be read
// (the reason in *error).
bool ReadSections(const QString& fileName, std::vector<lang::TLanguageSection>* sections, QString* error) {
  *sections = lang::ReadLanguageFile(fileName, error);
  // A language file that is named but missing is passed over; one that is
  // there and cannot be read (too large, a folder) is reported.
  return error->isEmpty() || !plat::PathPresent(fileName);
}

// The window's name for a key that differs from it.
QString FormNameOfKey(const QString& key) {
  // For example, the key "Form" looks for the window named "Form6".
  if (key == QLatin1String("Form")) return QStringLiteral("Form6");
  if (key == QLatin1String("STD_MESG")) return QStringLiteral("STD_Mesg");
  return key;
}

// Ends the program at once (the next start applies the language).
void WriteLanguageAndEnd(const QString& fileName) {
  // Settings are stored as the Language value of the settings section.
  TIniFile ini(SettingsFileName());
  // When the write fails, the error is shown and the program keeps running with its current
  // language.
  if (!ini.WriteString(QString::fromLatin1(SettingsSection), QStringLiteral("Language"), fileName)) {
    TranslatedShowMessage(ini.LastError());
    return;
  }
  // The program ends only after the new value is stored.
  plat::Terminate();
}

}  // namespace

using plat::HiddenLabel;
using plat::PlacedButton;
using plat::PlacedLabel;

// Keys that lang::IsWindowKey rejects return null before any search; otherwise the program's
// windows are searched by name after the key is mapped, so "STD_MESG" finds the window "STD_Mesg".
TForm* WindowOfLanguageKey(const QString& key) {
  if (!lang::IsWindowKey(key)) return nullptr;
  const QString name = FormNameOfKey(key);
  for (TForm* form : ProgramForms())
    if (form->Name() == name) return form;
  return nullptr;
}

void ApplyLanguageFile(const QString& fileName, bool welcomeWindow) {
  TWelcomeReading& kept = WelcomeReading();
  // Reuse happens only on the step for the other windows, only while the kept welcome window still
  // exists and is still Form3, and only for the same file name.
  const bool readAtWelcome =
      !welcomeWindow && kept.Welcome && kept.Welcome == Form3 && kept.FileName == fileName;
  std::vector<lang::TLanguageSection> sections;
  if (readAtWelcome) {
    // Moving the sections out is harmless here, because kept is reset just below in any case.
    sections = std::move(kept.Sections);
  } else {
    QString error;
    // A named but missing file gives no message. When the file cannot be read, the message is
    // shown, but whatever sections the reading returned are still applied below.
    if (!ReadSections(fileName, &sections, &error))
      TranslatedMessageDlg(LanguageReadFailedText() + QLatin1Char(' ') + error, mtError, mbOK);
  }
  // Clearing the reading before applying it means a reading is kept only by the welcome step and
  // is used at most once.
  kept = TWelcomeReading{};
  lang::ApplyLanguage(sections,
                      welcomeWindow ? lang::TApplyScope::WelcomeWindow : lang::TApplyScope::OtherWindows,
                      WindowOfLanguageKey);
  // Stores the reading for the next call, which is expected to come with welcomeWindow false and
  // the same file name.
  if (welcomeWindow) kept = TWelcomeReading{Form3, fileName, std::move(sections)};
}

// Once the form exists, the label's caption is returned, which may already be translated.
QString SettingsReadFailedText() {
  return Form14 ? Form14->lblSettingsReadFailed->Caption() : QString::fromLatin1(SettingsReadFailedDesign);
}

QString LanguageReadFailedText() {
  return Form14 ? Form14->lblLanguageReadFailed->Caption() : QString::fromLatin1(LanguageReadFailedDesign);
}

void InstallLanguage() {
  // The welcome hook stores the reading that the other hook uses; if the other hook runs first, or
  // with another file, it reads the file again itself.
  TranslateWelcomeWindow = [](const QString& fileName) { ApplyLanguageFile(fileName, true); };
  TranslateOtherWindows = [](const QString& fileName) { ApplyLanguageFile(fileName, false); };
}

// Builds every control with its design caption. The hidden labels are never shown themselves;
// their captions are read when a message is needed, as Form14Text1 is in Button1Click.
TForm14::TForm14()
    : TForm("Form14"),
      Label1(PlacedLabel(this, "Label1", "Choose Form to be altered", 10, 10)),
      ComboBox1(new TComboBox(this, "ComboBox1", TComboBoxStyle::csDropDown)),
      Button1(PlacedButton(this, "Button1", "Load Form texts", 200, 30, 150)),
      Label2(PlacedLabel(this, "Label2", "Default texts i current language :", 10, 66)),
      Edit1(plat::PlacedEdit(this, "Edit1", 0, 10, 86, 270)),
      ListBox1(new TListBox(this, "ListBox1")),
      Label3(PlacedLabel(this, "Label3", "Edit the current language :", 300, 66)),
      Edit2(plat::PlacedEdit(this, "Edit2", 0, 300, 86, 270)),
      ListBox2(new TListBox(this, "ListBox2")),
      Button2(PlacedButton(this, "Button2", "Texts to editorial", 10, 376, 270)),
      Button3(PlacedButton(this, "Button3", "Save the new texts", 300, 376, 270)),
      Button4(PlacedButton(this, "Button4", "Load Language from file", 10, 414, 270)),
      Button5(PlacedButton(this, "Button5", "Set language to English", 300, 414, 270)),
      Form14Text1(HiddenLabel(this, "Form14Text1", "No Form Selected !!")),
      Form14Text2(HiddenLabel(this, "Form14Text2",
                              "To set the language to English the program has to restart, sure you want to continue ?")),
      Form14text3(HiddenLabel(this, "Form14text3",
                              "To set the language the program has to restart, sure you want to continue ?")),
      Form14Text4(HiddenLabel(this, "Form14Text4", "Language change aborted by user ")),
      Form14Text5(HiddenLabel(this, "Form14Text5",
                              "A text of a language file cannot hold \"=\": the file would cut it there.")),
      Form14Text6(HiddenLabel(this, "Form14Text6",
                              "A text of a language file holds only characters of the Windows-1252 code page.")),
      Form14Text7(HiddenLabel(this, "Form14Text7",
                              "A text of a language file can neither begin nor end with a blank.")),
      lblLanguageReadFailed(HiddenLabel(this, "lblLanguageReadFailed", LanguageReadFailedDesign)),
      lblLanguagePathNot1252(HiddenLabel(
          this, "lblLanguagePathNot1252",
          "The settings file cannot hold this path (only characters of the Windows-1252 code page), choose another:")),
      CommText1(TextLabel(this, TDeviceText::CommText1)),
      CommText2(TextLabel(this, TDeviceText::CommText2)),
      CommText3(TextLabel(this, TDeviceText::CommText3)),
      CommText4(TextLabel(this, TDeviceText::CommText4)),
      CommText5(TextLabel(this, TDeviceText::CommText5)),
      CommText6(TextLabel(this, TDeviceText::CommText6)),
      CommText7(TextLabel(this, TDeviceText::CommText7)),
      CommText8(TextLabel(this, TDeviceText::CommText8)),
      CommText9(TextLabel(this, TDeviceText::CommText9)),
      CommText10(TextLabel(this, TDeviceText::CommText10)),
      CommText11(TextLabel(this, TDeviceText::CommText11)),
      CommText12(TextLabel(this, TDeviceText::CommText12)),
      CommText13(TextLabel(this, TDeviceText::CommText13)),
      CommText14(TextLabel(this, TDeviceText::CommText14)),
      CommText15(TextLabel(this, TDeviceText::CommText15)),
      CommText16(TextLabel(this, TDeviceText::CommText16)),
      CommText17(TextLabel(this, TDeviceText::CommText17)),
      CommText18(TextLabel(this, TDeviceText::CommText18)),
      CommText19(TextLabel(this, TDeviceText::CommText19)),
      CommText20(TextLabel(this, TDeviceText::CommText20)),
      CommText21(TextLabel(this, TDeviceText::CommText21)),
      CommText22(TextLabel(this, TDeviceText::CommText22)),
      CommText23(TextLabel(this, TDeviceText::CommText23)),
      CommText24(TextLabel(this, TDeviceText::CommText24)),
      CommText25(TextLabel(this, TDeviceText::CommText25)),
      CommText26(TextLabel(this, TDeviceText::CommText26)),
      CommText27(TextLabel(this, TDeviceText::CommText27)),
      CommText28(TextLabel(this, TDeviceText::CommText28)),
      CommText29(TextLabel(this, TDeviceText::CommText29)),
      CommText30(TextLabel(this, TDeviceText::CommText30)),
      CommText31(TextLabel(this, TDeviceText::CommText31)),
      FuncText1(TextLabel(this, TDeviceText::FuncText1)),
      FuncText2(TextLabel(this, TDeviceText::FuncText2)),
      FuncText3(TextLabel(this, TDeviceText::FuncText3)),
      FuncText4(TextLabel(this, TDeviceText::FuncText4)),
      FuncText5(TextLabel(this, TDeviceText::FuncText5)),
      FuncText6(TextLabel(this, TDeviceText::FuncText6)),
      FuncText7(TextLabel(this, TDeviceText::FuncText7)),
      FuncText8(TextLabel(this, TDeviceText::FuncText8)),
      FuncText9(TextLabel(this, TDeviceText::FuncText9)),
      FuncText10(TextLabel(this, TDeviceText::FuncText10)),
      FuncText11(TextLabel(this, TDeviceText::FuncText11)),
      FuncText12(TextLabel(this, TDeviceText::FuncText12)),
      FuncText13(TextLabel(this, TDeviceText::FuncText13)),
      FuncText14(TextLabel(this, TDeviceText::FuncText14)),
      FuncText15(TextLabel(this, TDeviceText::FuncText15)),
      FuncText16(TextLabel(this, TDeviceText::FuncText16)),
      FuncText17(TextLabel(this, TDeviceText::FuncText17)),
      lblLinkBusy(HiddenLabel(this, "lblLinkBusy",
                              "Another request to the ZOLT is still running. Try again when it has ended.")),
      lblPasswordRefused(HiddenLabel(this, "lblPasswordRefused",
                                     SharedTextDesign::lblPasswordRefused)),
      lblPortNotSerial(HiddenLabel(this, "lblPortNotSerial", SharedTextDesign::lblPortNotSerial)),
      lblPortMissing(HiddenLabel(this, "lblPortMissing", SharedTextDesign::lblPortMissing)),
      lblPortUse(HiddenLabel(this, "lblPortUse", SharedTextDesign::lblPortUse)),
      lblSettingsNotSaved(HiddenLabel(this, "lblSettingsNotSaved", SharedTextDesign::lblSettingsNotSaved)),
      lblSettingsReadFailed(HiddenLabel(this, "lblSettingsReadFailed", SettingsReadFailedDesign)),
      lblFrameTooLong(TextLabel(this, TDeviceText::lblFrameTooLong)),
      lblRestartTimedOut(TextLabel(this, TDeviceText::lblRestartTimedOut)),
      lblPortLost(TextLabel(this, TDeviceText::lblPortLost)),
      lblZoltSilent(TextLabel(this, TDeviceText::lblZoltSilent)),
      lblCaptureWriteFailed(TextLabel(this, TDeviceText::lblCaptureWriteFailed)),
      lblPortOpenFailed(TextLabel(this, TDeviceText::lblPortOpenFailed)),
      lblPortNotFound(TextLabel(this, TDeviceText::lblPortNotFound)),
      lblPortInUse(TextLabel(this, TDeviceText::lblPortInUse)),
      lblPortJoinGroup(TextLabel(this, TDeviceText::lblPortJoinGroup)),
      lblPortNoRight(TextLabel(this, TDeviceText::lblPortNoRight)),
      lblQzmCannotRead(TextLabel(this, TDeviceText::lblQzmCannotRead)),
      lblQzmNoRecords(TextLabel(this, TDeviceText::lblQzmNoRecords)),
      lblQzmTruncated(TextLabel(this, TDeviceText::lblQzmTruncated)),
      lblQzmWrongChecksum(TextLabel(this, TDeviceText::lblQzmWrongChecksum)),
      lblQzmTooLarge(TextLabel(this, TDeviceText::lblQzmTooLarge)) {
  SetCaption("Language Definition :");
  setFixedSize(580, 452);
  ComboBox1->setGeometry(10, 30, 180, 25);
  // The combo box is editable, so a typed key may not be in this list; WindowOfLanguageKey then
  // returns null and Button1Click stops without a message.
  for (const QString& key : lang::WindowKeys()) ComboBox1->Items().Add(key);
  ListBox1->setGeometry(10, 116, 270, 250);
  ListBox2->setGeometry(300, 116, 270, 250);
  Edit1->SetReadOnly(true);
  // Only the save request is marked for saving; the open request keeps its defaults.
  Save_Language_Dialog.save = true;
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  Button5->OnClick = [this] { Button5Click(); };
  ListBox2->OnDblClick = [this] { ListBox2DblClick(); };
}

// Both keys are cleared first, so a failed or empty load leaves no editorial list that could be
// saved.
void TForm14::Button1Click() {
  ListBox1->Clear();
  Edit1->SetText(QString());
  // The editorial list no longer pairs with the loaded one.
  FCopiedKey.clear();
  FLoadedKey.clear();
  const QString key = ComboBox1->Text();
  // An empty key shows the "No Form Selected" message, and both lists stay empty.
  if (key.isEmpty()) {
    TranslatedShowMessage(Form14Text1->Caption());
    return;
  }
  TForm* form = WindowOfLanguageKey(key);
  // An unknown key returns silently, with FLoadedKey left empty.
  if (!form) return;
  FLoadedKey = key;
  Edit1->SetText(form->Caption());
  // For the "DialogsForm" key only labels are listed; components of any other caption kind are
  // skipped.
  const bool labelsOnly = key == QLatin1String("DialogsForm");
  for (QObject* component : form->Components()) {
    const plat::TCaptionKind kind = plat::CaptionKind(component);
    if (kind == plat::TCaptionKind::None || (labelsOnly && kind != plat::TCaptionKind::Label)) continue;
    // Each line keeps its component as the object, so Button3Click can later take its objectName.
    ListBox1->Items().AddObject(plat::CaptionOf(component), component);
  }
}

// Copies the caption and every line. FCopiedKey follows FLoadedKey, so it is empty when the last
// load failed.
void TForm14::Button2Click() {
  Edit2->SetText(Edit1->Text());
  ListBox2->Items().Assign(ListBox1->Items());
  FCopiedKey = FLoadedKey;
}

// Saving or editing needs the editorial list to come from the key now shown and both lists to have
// equal counts. For example, loading and copying "Form" and then typing "STD_MESG" without
// reloading is refused with the "No Form Selected" message.
bool TForm14::EditorialMatchesKey() {
  if (!FCopiedKey.isEmpty() && FCopiedKey == ComboBox1->Text() && ListBox1->Count() == ListBox2->Count())
    return true;
  TranslatedShowMessage(Form14Text1->Caption());
  return false;
}

// Returns true after showing the message for the fault that lang::TranslationFault reports, and
// false, without a message, when there is no fault.
bool TForm14::RefusedText(const QString& text) {
  const TLabel* reason = nullptr;
  switch (lang::TranslationFault(text)) {
    case lang::TTranslationFault::None: return false;
    case lang::TTranslationFault::HoldsEquals: reason = Form14Text5; break;
    case lang::TTranslationFault::BlankAtEnd: reason = Form14Text7; break;
    case lang::TTranslationFault::Not1252: reason = Form14Text6; break;
  }
  TranslatedShowMessage(reason->Caption());
  return true;
}

// No selection (index -1) does nothing.
void TForm14::ListBox2DblClick() {
  const int i = ListBox2->ItemIndex();
  if (i < 0) return;
  if (!EditorialMatchesKey()) return;
  DefaultText = ListBox1->Items().Strings(i);
  const QString line = ListBox2->Items().Strings(i);
  // The translation is whatever follows the first '#': "Cancel#Abbrechen" gives "Abbrechen", and a
  // line without '#' gives an empty text.
  const qsizetype hash = line.indexOf(QLatin1Char('#'));
  TranslatedText = hash < 0 ? QString() : line.mid(hash + 1, MaxTranslationLength);
  // Without Form15, TranslatedText keeps the value taken from the line, so that translation is
  // written back unchanged.
  if (Form15) Form15->ShowModal();
  // An empty result leaves the line as it was; a refused text shows its reason and also leaves the
  // line unchanged.
  if (TranslatedText.isEmpty() || RefusedText(TranslatedText)) return;
  // The line is rebuilt from the loaded default text, not from the old line's own prefix.
  ListBox2->Items().SetStrings(i, DefaultText + QLatin1Char('#') + TranslatedText);
}

// The caption and every translated line are checked first; one refused text aborts the save before
// the file dialog opens.
void TForm14::Button3Click() {
  if (!EditorialMatchesKey()) return;
  if (RefusedText(Edit2->Text())) return;
  // What the user typed is refused when the file cannot hold it; the default
  // texts are records and follow lang::EditorialIdent's rule.
  QStringList idents;
  for (int i = 0; i < ListBox2->Count(); ++i) {
    const auto* component = static_cast<const QObject*>(ListBox1->Items().ObjectPtr(i));
    const QString defaultText = ListBox1->Items().Strings(i);
    const QString line = ListBox2->Items().Strings(i);
    const QString head = defaultText + QLatin1Char('#');
    // Only lines of the form "default#text" have their translation checked; every line is still
    // offered to lang::EditorialIdent.
    if (line.startsWith(head) && RefusedText(line.mid(head.size()))) return;
    // A line for which EditorialIdent gives no value is left out of the file. A missing component
    // is passed as an empty name.
    if (const std::optional<QString> ident =
            lang::EditorialIdent(component ? component->objectName() : QString(), defaultText, line))
      idents << *ident;
  }
  // Cancelling the dialog saves nothing.
  const std::optional<QString> file = plat::ShowFileDialog(Save_Language_Dialog);
  if (!file) return;
  QByteArray old;
  QString error;
  // A missing file is created; one that exists and cannot be read is kept.
  if (!plat::ReadFileIfPresent(*file, old, &error)) {
    TranslatedShowMessage(lblLanguageReadFailed->Caption() + QLatin1Char(' ') + error);
    return;
  }
  // The window's caption and records are merged into the existing contents under FCopiedKey. When
  // the write fails, the error is shown.
  if (!plat::WriteFileAtomic(*file, lang::WithWindowTexts(old, FCopiedKey, Edit2->Text(), idents), &error))
    TranslatedShowMessage(error);
}

void TForm14::Button4Click() {
  // Declining the restart warning returns without any message.
  if (TranslatedMessageDlg(Form14text3->Caption(), mtWarning, mbYes | mbNo) != mrYes) return;
  const std::optional<QString> file = plat::ShowFileDialog(Open_Language_Dialog);
  if (!file) {
    // Cancelling the file dialog shows the abort message instead.
    TranslatedShowMessage(Form14Text4->Caption());
    return;
  }
  // An absolute path is stored, so the next start finds the file whatever its current folder.
  const QString path = QFileInfo(*file).absoluteFilePath();
  // The settings file is Windows-1252: a path it cannot hold would be stored
  // with "?" and never found again.
  if (plat::FromCp1252(plat::ToCp1252(path)) != path) {
    // The path is shown after the reason, so the user can see which name could not be stored.
    TranslatedMessageDlg(lblLanguagePathNot1252->Caption() + QLatin1Char(' ') + path, mtError, mbOK);
    return;
  }
  // Stores the path and ends the program; the next start applies the language.
  WriteLanguageAndEnd(path);
}

void TForm14::Button5Click() {
  if (TranslatedMessageDlg(Form14Text2->Caption(), mtWarning, mbYes | mbNo) != mrYes) return;
  // An empty Language value is stored, and the program ends just as with a chosen file.
  WriteLanguageAndEnd(QString());
}
