// Language files applied by the start-up, and the language form that makes
// them: load, copy, edit, save, and choosing the active language.
#include <gtest/gtest.h>

#include <QFile>
#include <functional>
#include <vector>

#include "device/Comm_unit.h"
#include "device/DialogsTranslation.h"
#include "frame/DialogsUnit.h"
#include "frame/LanguageFile.h"
#include "frame/Unit15.h"
#include "frame/Unit6.h"
#include "frame/language.h"
#include "platform/IniFile.h"
#include "tests/frame/FrameFixture.h"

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

TEST_F(LanguageTest, TheWelcomeWindowIsTranslatedWhenShownAndNotAgainByTheStep) {
  WriteLanguage("[FormCaption]\r\nForm3 Hallo=0\r\nForm1 Haupt=0\r\n"
                "[form3]\r\nButton1;x#falsch=0\r\n[Form3]\r\nButton1;x#Einstellungen=0\r\n");
  WriteSettings("[USER]\r\nLanguage=" + LanguagePath().toLocal8Bit() + "\r\n");
  Form3->Show();
  EXPECT_EQ(Form3->Caption(), "Hallo");
  EXPECT_EQ(Form3->Button1->Caption(), "Einstellungen");
  EXPECT_EQ(Form1->Caption(), "ZOLT Administration Program");  // not yet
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

}  // namespace
