#pragma once
// The language form: lists a window's texts, lets the user translate them
// one by one and saves them into a language file; selects the active
// language file. It also holds the device layer's message labels and the
// windows' shared busy message.
#include <QString>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"

class TForm14 : public TForm {
  Q_OBJECT
 public:
  TForm14();

  TLabel* Label1;  // "Choose Form to be altered"
  TComboBox* ComboBox1;  // the window keys (editable)
  TButton* Button1;      // "Load Form texts"
  TLabel* Label2;        // "Default texts i current language :"
  TEdit* Edit1;          // caption of the loaded window
  TListBox* ListBox1;    // loaded texts, each line carrying its component
  TLabel* Label3;        // "Edit the current language :"
  TEdit* Edit2;          // caption to save
  TListBox* ListBox2;    // the editorial list: the lines to save
  TButton* Button2;      // "Texts to editorial"
  TButton* Button3;      // "Save the new texts"
  TButton* Button4;      // "Load Language from file"
  TButton* Button5;      // "Set language to English"
  plat::FileDialogRequest Save_Language_Dialog;
  plat::FileDialogRequest Open_Language_Dialog;
  TLabel* Form14Text1;  // "No Form Selected !!"
  TLabel* Form14Text2;
  TLabel* Form14text3;
  TLabel* Form14Text4;
  TLabel* Form14Text5;  // a text holding "="
  TLabel* Form14Text6;  // a text Windows-1252 cannot hold
  TLabel* Form14Text7;  // a text with a blank at either end
  TLabel* lblLanguageReadFailed;
  TLabel* lblLanguagePathNot1252;

  void Button1Click();
  void Button2Click();
  void ListBox2DblClick();
  void Button3Click();
  void Button4Click();
  void Button5Click();

  TLabel* CommText1;
  TLabel* CommText2;
  TLabel* CommText3;
  TLabel* CommText4;
  TLabel* CommText5;
  TLabel* CommText6;
  TLabel* CommText7;
  TLabel* CommText8;
  TLabel* CommText9;
  TLabel* CommText10;
  TLabel* CommText11;
  TLabel* CommText12;
  TLabel* CommText13;
  TLabel* CommText14;
  TLabel* CommText15;
  TLabel* CommText16;
  TLabel* CommText17;
  TLabel* CommText18;
  TLabel* CommText19;
  TLabel* CommText20;
  TLabel* CommText21;
  TLabel* CommText22;
  TLabel* CommText23;
  TLabel* CommText24;
  TLabel* CommText25;
  TLabel* CommText26;
  TLabel* CommText27;
  TLabel* CommText28;
  TLabel* CommText29;
  TLabel* CommText30;
  TLabel* CommText31;
  TLabel* FuncText1;
  TLabel* FuncText2;
  TLabel* FuncText3;
  TLabel* FuncText4;
  TLabel* FuncText5;
  TLabel* FuncText6;
  TLabel* FuncText7;
  TLabel* FuncText8;
  TLabel* FuncText9;
  TLabel* FuncText10;
  TLabel* FuncText11;
  TLabel* FuncText12;
  TLabel* FuncText13;
  TLabel* FuncText14;
  TLabel* FuncText15;
  TLabel* FuncText16;
  TLabel* FuncText17;
  // A press that needs the link while another exchange holds it.
  TLabel* lblLinkBusy;
  // Messages of the dialogs' shared checks (frame/DialogSupport.h); "%1" and
  // "%2" stand for the values shown.
  TLabel* lblPasswordRefused;
  TLabel* lblPortNotSerial;
  TLabel* lblPortMissing;
  TLabel* lblPortUse;
  TLabel* lblSettingsNotSaved;
  TLabel* lblSettingsReadFailed;
  // Further messages of the device layer.
  TLabel* lblFrameTooLong;
  TLabel* lblRestartTimedOut;
  TLabel* lblPortLost;
  TLabel* lblZoltSilent;
  TLabel* lblCaptureWriteFailed;
  TLabel* lblPortOpenFailed;
  TLabel* lblPortNotFound;
  TLabel* lblPortInUse;
  TLabel* lblPortJoinGroup;
  TLabel* lblPortNoRight;
  TLabel* lblQzmCannotRead;
  TLabel* lblQzmNoRecords;
  TLabel* lblQzmTruncated;
  TLabel* lblQzmWrongChecksum;
  TLabel* lblQzmTooLarge;


 private:
  // Whether the editorial list belongs to the key the key box names.
  bool EditorialMatchesKey();
  // Shows the "=" refusal when text holds one.
  bool RefusedText(const QString& text);
  QString FLoadedKey;  // the key whose texts the loaded list holds
  QString FCopiedKey;  // the key whose texts the editorial list holds (empty: none)
};

extern TForm14* Form14;

// The text being translated in the single-text editor, and its translation
// (empty: none, or the edit was cancelled).
extern QString DefaultText;
extern QString TranslatedText;

// The window of a language-file key among the program's windows, or null.
TForm* WindowOfLanguageKey(const QString& key);
// Installs the start-up's two language steps (welcome window; the others).
void InstallLanguage();
// Reads the language file and applies it to the windows (false: others).
void ApplyLanguageFile(const QString& fileName, bool welcomeWindow);
// The labels of a settings or language file that cannot be read: the
// language form's captions (translated) once it is made, the same texts as
// designed before that (the start reads both files while only the welcome
// window exists).
QString SettingsReadFailedText();
QString LanguageReadFailedText();

