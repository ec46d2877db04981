// Language files applied by the start-up, and the language form that makes
// them: load, copy, edit, save, and choosing the active language.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <map>
#include <optional>
#include <functional>
#include <vector>

#include "device/link/Comm_unit.h"
#include "frame/DialogsUnit.h"
#include "frame/LanguageFile.h"
#include "frame/Unit15.h"
#include "frame/Unit6.h"
#include "frame/language.h"
#include "platform/DialogsTranslation.h"
#include "platform/IniFile.h"
#include "tests/frame/FrameFixture.h"
#include "tests/platform/TestFiles.h"

namespace {

using test::FrameTest;

class LanguageTest : public FrameTest {
 protected:
  QString LanguagePath() const { return FScene->FilePath(QStringLiteral("Deutsch.lng")); }
  void WriteLanguage(const QByteArray& text) {
    QFile f(LanguagePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }
  // The start-up with the language file active: the welcome window's step,
  // then the start step's.
  void StartWithLanguage(const QByteArray& text) {
    WriteLanguage(text);
    WriteSettings("[USER]\r\nLanguage=" + LanguagePath().toLocal8Bit() + "\r\n");
    Form3->Show();
    Form3->Timer1Timer();
  }
  // Loads the key's texts and copies them to the editorial list.
  void LoadAndCopy(const QString& key) {
    Form14->ComboBox1->SetText(key);
    Form14->Button1Click();
    Form14->Button2Click();
  }
  // Edits line i of the editorial list in the single-text editor.
  void Translate(int i, const QString& text) {
    Form14->ListBox2->SetItemIndex(i);
    Dialogs().AnswerForm([text](TForm&) {
      Form15->Edit2->SetText(text);
      Form15->Button1->Click();
      return Form15->ModalResult();
    });
    Form14->ListBox2DblClick();
  }
  void SaveTo(const QString& path) {
    Dialogs().AnswerFile(path);
    Form14->Button3Click();
  }
};

struct TApplyCase {
  const char* name;
  QByteArray file;
  std::function<void()> check;
};

TEST_F(LanguageTest, TheStartUpAppliesTheFileAsTheSectionsAndIdentsSay) {
  const std::vector<TApplyCase> cases = {
      {"Com Settings answers to the key Form, not Form6",
       "[Form6]\r\nButton1;OK#Falsch=0\r\n[Form]\r\nButton1;OK#Gut=0\r\n",
       [] { EXPECT_EQ(Form6->Button1->Caption(), "Gut"); }},
      {"the key Form6 alone changes nothing", "[Form6]\r\nButton1;OK#Falsch=0\r\n",
       [] { EXPECT_EQ(Form6->Button1->Caption(), "OK"); }},
      {"a text without # is applied", "[Form]\r\nLabel1;Anschluss=0\r\n",
       [] { EXPECT_EQ(Form6->Label1->Caption(), "Anschluss"); }},
      {"everything after the first #", "[Form]\r\nLabel2;Mode#Art#Weise=0\r\n",
       [] { EXPECT_EQ(Form6->Label2->Caption(), "Art#Weise"); }},
      {"an empty text empties the caption", "[Form]\r\nLabel3;=0\r\n",
       [] { EXPECT_EQ(Form6->Label3->Caption(), ""); }},
      {"the later of two captions of one key wins",
       "[FormCaption]\r\nForm1 Erste=0\r\nForm1 Zweite Fassung=0\r\nFormX Nichts=0\r\nForm1=0\r\n",
       [] { EXPECT_EQ(Form1->Caption(), "Zweite Fassung"); }},
      {"a section differing in case is skipped", "[form]\r\nButton1;OK#Gut=0\r\n",
       [] { EXPECT_EQ(Form6->Button1->Caption(), "OK"); }},
      {"component names without case; unknown ones and other kinds skipped",
       "[Form]\r\nbutton1;OK#Gut=0\r\nComboBox1;x#y=0\r\nNoSuchThing;a#b=0\r\nno semicolon=0\r\n",
       [] {
         EXPECT_EQ(Form6->Button1->Caption(), "Gut");
         EXPECT_EQ(Form6->ComboBox1->Text(), "COM1");
       }},
      {"tab pages, menu items and check boxes",
       "[Form1]\r\nTabSheet1;Welcome#Willkommen=0\r\nLanguage1;Language#Sprache=0\r\n"
       "[Form]\r\nCheckBox1;Enable Log#Protokoll=0\r\n",
       [] {
         EXPECT_EQ(Form1->TabSheet1->Caption(), "Willkommen");
         EXPECT_EQ(Form1->Language1->Caption(), "Sprache");
         EXPECT_EQ(Form6->CheckBox1->Caption(), "Protokoll");
       }},
      {"a section named twice is applied from its first occurrence",
       "[Form]\r\nButton1;OK#Erst=0\r\n[Form]\r\nButton1;OK#Dann=0\r\nLabel1;Port#Nie=0\r\n",
       [] {
         EXPECT_EQ(Form6->Button1->Caption(), "Erst");
         EXPECT_EQ(Form6->Label1->Caption(), "Port");
       }},
  };
  for (const TApplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    FreshWindows();
    CloseLink();
    StartWithLanguage(c.file);
    c.check();
  }
}

// The file is read once, as the welcome window is shown: the start step
// applies that reading (a file changed in between changes nothing).
TEST_F(LanguageTest, TheWelcomeWindowIsTranslatedWhenShownAndNotAgainByTheStep) {
  WriteLanguage("[FormCaption]\r\nForm3 Hallo=0\r\nForm1 Haupt=0\r\n"
                "[form3]\r\nButton1;x#falsch=0\r\n[Form3]\r\nButton1;x#Einstellungen=0\r\n");
  WriteSettings("[USER]\r\nLanguage=" + LanguagePath().toLocal8Bit() + "\r\n");
  Form3->Show();
  EXPECT_EQ(Form3->Caption(), "Hallo");
  EXPECT_EQ(Form3->Button1->Caption(), "Einstellungen");
  EXPECT_EQ(Form1->Caption(), "ZOLT Administration Program");  // not yet
  WriteLanguage("[FormCaption]\r\nForm1 Neu gelesen=0\r\n");
  Form3->Button1->SetCaption("as before");
  Form3->SetCaption("before");
  Form3->Timer1Timer();
  EXPECT_EQ(Form3->Button1->Caption(), "as before");
  EXPECT_EQ(Form3->Caption(), "Hallo");  // its caption ident applies in both steps
  EXPECT_EQ(Form1->Caption(), "Haupt");
}

TEST_F(LanguageTest, DeviceMessagesAndDialogButtonsShowTheTranslation) {
  StartWithLanguage("[Form14]\r\nCommText17;Communication Error#Verbindungsfehler=0\r\n"
                    "[DialogsForm]\r\nlblOk;Ok#Gut=0\r\nlblInformation;Information#Hinweis=0\r\n");
  ASSERT_TRUE(VACom && VACom->Active());
  VACom->SetFailWrites(true);
  Dialogs().ClearRecords();
  SendEnq();
  VACom->SetFailWrites(false);
  ASSERT_FALSE(Dialogs().Records().empty());
  const plat::DialogRecord& box = Dialogs().Records().back();
  EXPECT_EQ(box.text, "Verbindungsfehler");
  EXPECT_EQ(box.buttons, QStringList{"Gut"});
}

TEST_F(LanguageTest, LoadListsTheWindowsTextsInComponentOrder) {
  Form14->ComboBox1->SetText("Form");
  Form14->Button1Click();
  EXPECT_EQ(Form14->Edit1->Text(), "Com Settings");
  EXPECT_EQ(Form14->ListBox1->Items().ToStringList(), (QStringList{"Enable Log", "OK", "Port", "Mode", "Baud"}));
  EXPECT_EQ(Form14->ListBox1->Items().ObjectPtr(1), static_cast<void*>(Form6->Button1));

  Form14->ComboBox1->SetText("Form15");  // the editor's lengths are empty before it was shown
  Form14->Button1Click();
  EXPECT_EQ(Form14->ListBox1->Items().ToStringList(),
            (QStringList{"Default Text :", "Recommended length of text:", "", "TranslatedText :",
                         "Current length of text :", "", "Done", "Cancel"}));

  Form14->ComboBox1->SetText("DialogsForm");  // labels only
  Form14->Button1Click();
  EXPECT_EQ(Form14->ListBox1->Count(), 16);

  Form14->ComboBox1->SetText("Form99");  // no key: nothing listed, nothing said
  Form14->Button1Click();
  EXPECT_EQ(Form14->ListBox1->Count(), 0);
  EXPECT_TRUE(MessageTexts().isEmpty());

  Form14->ComboBox1->SetText("");
  Form14->Button1Click();
  EXPECT_EQ(MessageTexts(), QStringList{"No Form Selected !!"});
}

TEST_F(LanguageTest, SaveWritesTheKeysSectionAnewAndTheStartUpAppliesIt) {
  const QString path = FScene->FilePath("new.lng");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[FormCaption]\r\nForm1 Haupt=0\r\nForm Alt=0\r\n\r\n[Form]\r\nLabel9;alt=0\r\n[Form1]\r\nTabSheet1;W#V=0\r\n");
  }
  LoadAndCopy("Form");
  Translate(1, "Gut");
  EXPECT_EQ(Form14->ListBox2->Items().Strings(1), "OK#Gut");
  // The editor showed the default text and both lengths.
  EXPECT_EQ(Form15->Edit1->Text(), "OK");
  EXPECT_EQ(Form15->Label4->Caption(), "2");
  EXPECT_EQ(Form15->Label6->Caption(), "3");
  Translate(1, "Prima");  // a translation is replaced, not appended to
  EXPECT_EQ(Form14->ListBox2->Items().Strings(1), "OK#Prima");
  Form14->ListBox2->SetItemIndex(2);
  Dialogs().AnswerForm([](TForm&) {
    EXPECT_EQ(Form15->Edit2->Text(), "");
    Form15->Button2->Click();
    return Form15->ModalResult();
  });
  Form14->ListBox2DblClick();  // Cancel leaves the line
  EXPECT_EQ(Form14->ListBox2->Items().Strings(2), "Port");

  Form14->Edit2->SetText("Kom Einstellung");
  SaveTo(path);
  EXPECT_EQ(ReadFile("new.lng"),
            "[FormCaption]\r\nForm1 Haupt=0\r\nForm Kom Einstellung=0\r\n\r\n[Form1]\r\nTabSheet1;W#V=0\r\n"
            "[Form]\r\nCheckBox1;Enable Log=0\r\nButton1;OK#Prima=0\r\nLabel1;Port=0\r\nLabel2;Mode=0\r\n"
            "Label3;Baud=0\r\n");

  // Saved again with other captions: the caption saved last applies.
  Form14->Edit2->SetText("B");
  SaveTo(path);
  Form14->Edit2->SetText("Kom Einstellung");
  SaveTo(path);
  const QByteArray saved = ReadFile("new.lng");
  EXPECT_EQ(saved.count("Form Kom Einstellung=0"), 1);
  EXPECT_FALSE(saved.contains("Form B=0"));

  FreshWindows();
  CloseLink();
  StartWithLanguage(saved);
  EXPECT_EQ(Form6->Caption(), "Kom Einstellung");
  EXPECT_EQ(Form6->Button1->Caption(), "Prima");
  EXPECT_EQ(Form6->Label1->Caption(), "Port");
}

TEST_F(LanguageTest, EditAndSaveRefuseWhatTheyCannotPairOrStore) {
  struct TRefusal {
    const char* name;
    std::function<void()> prepare;
    const char* message;
  };
  const std::vector<TRefusal> cases = {
      {"nothing copied", [] { Form14->ComboBox1->SetText("Form"); }, "No Form Selected !!"},
      {"the key box names another key", [this] { LoadAndCopy("Form"); Form14->ComboBox1->SetText("Form1"); },
       "No Form Selected !!"},
      {"the key box is empty", [this] { LoadAndCopy("Form"); Form14->ComboBox1->SetText(""); },
       "No Form Selected !!"},
      {"loaded again after the copy",
       [this] { LoadAndCopy("Form"); Form14->ComboBox1->SetText("Form1"); Form14->Button1Click();
                Form14->ComboBox1->SetText("Form"); },
       "No Form Selected !!"},
      {"a caption holding =", [this] { LoadAndCopy("Form"); Form14->Edit2->SetText("a=b"); },
       "A text of a language file cannot hold \"=\": the file would cut it there."},
  };
  for (const TRefusal& c : cases) {
    SCOPED_TRACE(c.name);
    FreshWindows();
    c.prepare();
    Dialogs().ClearRecords();
    Form14->Button3Click();  // refused before the file is asked for
    EXPECT_EQ(MessageTexts(), QStringList{c.message});
    EXPECT_EQ(Dialogs().Records().size(), 1u);
  }
  // A translation holding "=" is refused at the edit.
  FreshWindows();
  LoadAndCopy("Form");
  Dialogs().ClearRecords();
  Translate(0, "x=y");
  EXPECT_EQ(Form14->ListBox2->Items().Strings(0), "Enable Log");
  EXPECT_EQ(MessageTexts(), QStringList{"A text of a language file cannot hold \"=\": the file would cut it there."});
}

TEST_F(LanguageTest, ChoosingALanguageWritesTheSettingsAndEndsAtOnce) {
  Form3->Show();
  Form3->Timer1Timer();  // the direct road: the link is open
  ASSERT_TRUE(VACom && VACom->Active());
  const QString settings = FScene->FilePath("ZOLT_Adm.ini");

  // Declined, and cancelled in the file dialog: nothing written, the program runs.
  Dialogs().AnswerResult(mrNo);
  Form14->Button4Click();
  Dialogs().AnswerResult(mrYes);
  Dialogs().CancelFile();
  Form14->Button4Click();
  EXPECT_EQ(MessageTexts().last(), "Language change aborted by user ");
  EXPECT_FALSE(plat::Terminated());
  EXPECT_FALSE(TIniFile(settings).ValueExists("USER", "Language"));

  VACom->TakeWritten();
  Dialogs().AnswerResult(mrYes);
  Dialogs().AnswerFile(LanguagePath());
  Form14->Button4Click();
  EXPECT_TRUE(plat::Terminated());
  EXPECT_EQ(TIniFile(settings).ReadString("USER", "Language", "-"), LanguagePath());
  plat::ProcessMessages();
  EXPECT_EQ(VACom->TakeWritten(), QByteArray());  // no close sequence
  plat::ResetTerminated();

  Dialogs().AnswerResult(mrNo);
  Form14->Button5Click();
  EXPECT_FALSE(plat::Terminated());
  Dialogs().AnswerResult(mrYes);
  Form14->Button5Click();
  EXPECT_TRUE(plat::Terminated());
  EXPECT_EQ(TIniFile(settings).ReadString("USER", "Language", "-"), "");
  EXPECT_EQ(VACom->TakeWritten(), QByteArray());
  plat::ResetTerminated();
}

// Every window the program builds: each text gets a translation through the
// editor (Windows-1252 letters beyond ASCII included), each key is saved into
// one file, and the start-up applies the file to fresh windows: every
// component and every caption shows its translation. Built-in texts holding
// "=" or "#" do not stop the save.
TEST_F(LanguageTest, EveryWindowsTextsSurviveTheEditorAndTheStartUp) {
  const QString path = FScene->FilePath(QString::fromUtf8("Grüße.lng"));
  const auto translation = [](const QString& key, int i) {
    return QString::fromUtf8("Grüße € %1 %2").arg(key).arg(i);
  };
  std::map<QString, int> counts;
  int withEquals = 0;
  for (const QString& key : lang::WindowKeys()) {
    SCOPED_TRACE(key.toStdString());
    LoadAndCopy(key);
    const int n = Form14->ListBox2->Count();
    ASSERT_EQ(n, Form14->ListBox1->Count());
    counts[key] = n;
    for (int i = 0; i < n; ++i) {
      withEquals += Form14->ListBox1->Items().Strings(i).contains('=');
      Translate(i, translation(key, i));
    }
    Form14->Edit2->SetText(QString::fromUtf8("Fenster € ") + key);
    Dialogs().ClearRecords();
    SaveTo(path);
    EXPECT_EQ(MessageTexts(), QStringList{});
  }
  EXPECT_GT(withEquals, 0);  // texts like "Setting Mode = 0" were among them
  EXPECT_GT(counts["Form1"], 100);

  FreshWindows();
  ApplyLanguageFile(path, true);
  ApplyLanguageFile(path, false);
  for (const QString& key : lang::WindowKeys()) {
    SCOPED_TRACE(key.toStdString());
    ASSERT_NE(WindowOfLanguageKey(key), nullptr);
    EXPECT_EQ(WindowOfLanguageKey(key)->Caption(), QString::fromUtf8("Fenster € ") + key);
    Form14->ComboBox1->SetText(key);
    Form14->Button1Click();
    ASSERT_EQ(Form14->ListBox1->Count(), counts[key]);
    for (int i = 0; i < counts[key]; ++i) {
      const auto* component = static_cast<const QObject*>(Form14->ListBox1->Items().ObjectPtr(i));
      EXPECT_EQ(Form14->ListBox1->Items().Strings(i), translation(key, i)) << component->objectName().toStdString();
    }
  }
}

// The rule for default texts the file cannot hold whole: with a translation
// the record is cut before its first "=", "#" or line feed; without one the
// ident is left out and the component keeps its built-in text.
TEST_F(LanguageTest, DefaultTextsTheFileCannotHoldAreCutOrLeftOut) {
  struct Case {
    const char* name;
    QString defaultText, line;
    std::optional<QString> ident;
  };
  const std::vector<Case> cases = {
      {"plain, translated", "OK", "OK#Gut", QString("B;OK#Gut")},
      {"plain, untranslated", "OK", "OK", QString("B;OK")},
      {"= translated", "Setting Mode = 0", "Setting Mode = 0#Modus", QString("B;Setting Mode #Modus")},
      {"= untranslated", "Link is up, CDV =", "Link is up, CDV =", std::nullopt},
      {"# translated", "No #1", "No #1#Nr", QString("B;No #Nr")},
      {"# untranslated", "No #1", "No #1", std::nullopt},
      {"line feed translated", "a\nb", "a\nb#c", QString("B;a#c")},
      {"blank at the end, untranslated", "aborted ", "aborted ", std::nullopt},
      {"blank at the end, translated", "aborted ", "aborted #Abbruch", QString("B;aborted #Abbruch")},
      {"empty, untranslated", "", "", QString("B;")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lang::EditorialIdent("B", c.defaultText, c.line), c.ident);
  }
  // Written and read back: each translation whole.
  const QStringList idents = {"Label1;Setting Mode #Modus", "Label2;No #Nr#x"};
  const std::vector<lang::TLanguageSection> back =
      lang::ReadLanguageText(lang::WithWindowTexts({}, "Form", "C", idents));
  ASSERT_EQ(back.size(), 2u);
  QString component, text;
  ASSERT_TRUE(lang::SplitComponentIdent(back[1].Idents[0], &component, &text));
  EXPECT_EQ(text, "Modus");
  ASSERT_TRUE(lang::SplitComponentIdent(back[1].Idents[1], &component, &text));
  EXPECT_EQ(text, "Nr#x");
}

TEST_F(LanguageTest, TextsAndPathsTheFileCannotHoldAreRefusedWithTheReason) {
  LoadAndCopy("Form");
  Dialogs().ClearRecords();
  Translate(0, QString::fromUtf8("Ελληνικά"));
  EXPECT_EQ(Form14->ListBox2->Items().Strings(0), "Enable Log");
  EXPECT_EQ(MessageTexts(), QStringList{Form14->Form14Text6->Caption()});
  Translate(0, QString::fromUtf8("Grüße €"));
  EXPECT_EQ(Form14->ListBox2->Items().Strings(0), QString::fromUtf8("Enable Log#Grüße €"));
  // A blank at either end would be dropped when the file is read again.
  for (const char* text : {" Log", "Log ", "\tLog"}) {
    SCOPED_TRACE(text);
    Dialogs().ClearRecords();
    Translate(0, QString::fromLatin1(text));
    EXPECT_EQ(Form14->ListBox2->Items().Strings(0), QString::fromUtf8("Enable Log#Grüße €"));
    EXPECT_EQ(MessageTexts(), QStringList{Form14->Form14Text7->Caption()});
  }
  // So is the window's caption; nothing is saved.
  Dialogs().ClearRecords();
  Form14->Edit2->SetText(QStringLiteral("Titel "));
  Form14->Button3Click();
  EXPECT_EQ(MessageTexts(), QStringList{Form14->Form14Text7->Caption()});
  EXPECT_EQ(Dialogs().Records().size(), 1u) << "no save dialog";

  // A language file whose path the settings file cannot hold.
  const QString settings = FScene->FilePath("ZOLT_Adm.ini");
  const QString greek = FScene->FilePath(QString::fromUtf8("Ελληνικά.lng"));
  Dialogs().ClearRecords();
  Dialogs().AnswerResult(mrYes);
  Dialogs().AnswerFile(greek);
  Form14->Button4Click();
  EXPECT_FALSE(plat::Terminated());
  EXPECT_EQ(MessageTexts(), (QStringList{Form14->Form14text3->Caption(),
                                          Form14->lblLanguagePathNot1252->Caption() + " " + greek}));
  EXPECT_FALSE(TIniFile(settings).ValueExists("USER", "Language"));
}

// A language file that is there and cannot be read says so at start, and a
// Save into it says so and leaves it; no language file, or one named and
// gone, says nothing.
TEST_F(LanguageTest, ALanguageFileThatCannotBeReadSaysWhyAtStartAndOnSave) {
  ApplyLanguageFile(QString(), false);
  ApplyLanguageFile(FScene->FilePath("gone.lng"), false);
  EXPECT_EQ(MessageTexts(), QStringList{});
  const QString path = FScene->FilePath("unreadable.lng");
  for (const testfiles::TUnreadableFile& c : testfiles::UnreadableFiles(path, "[Form1]\r\n")) {
    SCOPED_TRACE(c.name);
    if (!c.make()) continue;
    Dialogs().ClearRecords();
    ApplyLanguageFile(path, false);
    const QStringList texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith(Form14->lblLanguageReadFailed->Caption() + " ")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(c.telling, Qt::CaseInsensitive)) << texts[0].toStdString();

    const bool file = QFileInfo(path).isFile();
    LoadAndCopy("Form");
    Dialogs().ClearRecords();
    SaveTo(path);
    const QStringList saved = MessageTexts();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0].startsWith(Form14->lblLanguageReadFailed->Caption() + " ")) << saved[0].toStdString();
    EXPECT_TRUE(saved[0].contains(c.telling, Qt::CaseInsensitive)) << saved[0].toStdString();
    EXPECT_EQ(QFileInfo(path).isFile(), file);
  }
  testfiles::Clear(path);
}

// An ident repeated many times is one key of the INI file: it is applied once,
// as is the file's first spelling of it.
TEST_F(LanguageTest, ARepeatedIdentIsOneKeyAppliedOnce) {
  QByteArray text = "[Form]\r\n";
  for (int i = 0; i < 50000; ++i) text += "Button1;OK#Gut=0\r\nbutton1;ok#GUT=0\r\n";
  text += "Label1;Port#Anschluss=0\r\n";
  const std::vector<lang::TLanguageSection> sections = lang::ReadLanguageText(text);
  ASSERT_EQ(sections.size(), 1u);
  EXPECT_EQ(sections[0].Idents, (QStringList{"Button1;OK#Gut", "Label1;Port#Anschluss"}));
  lang::ApplyLanguage(sections, lang::TApplyScope::OtherWindows, WindowOfLanguageKey);
  EXPECT_EQ(Form6->Button1->Caption(), "Gut");
  EXPECT_EQ(Form6->Label1->Caption(), "Anschluss");
}

}  // namespace
