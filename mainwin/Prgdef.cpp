/*
 * Applies the program definition file to the open forms, in the order ApplyProgramDefinition
 * gives. The file's "System" switches come first. They show or hide menu items and tab sheets and
 * set FirstPage, and the later steps depend on them: the ZOLT Setup lists and the alarm list are
 * filled only when their tabs are shown. Card codes rejected while the lists are filled are
 * collected and reported together in one message. The identity labels and card lists are built
 * from the device model (ZoltSystem, ZoltSlave) and the flags SmallSystem and IsdnVoipSystem.
 */
#include "mainwin/Prgdef.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "device/model/ZOLT_Classes.h"
#include "mainwin/GUI.h"
#include "platform/DialogsTranslation.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "service/Debug.h"
#include "service/GUI2.h"

namespace {

// The section read for the switches and for the version texts.
const QString SystemSection = QStringLiteral("System");

// Parts are joined with one space each, also when a part is empty: {"Part", "No.", ""} gives "Part
// No. " with a trailing space.
QString Joined(std::initializer_list<QString> parts) {
  QStringList list(parts);
  return list.join(QLatin1Char(' '));
}

// A page or tab shown when its switch is on; returns whether it is shown.
bool ApplySwitch(const TIniFile& ini, const QString& key, TTabSheet* page) {
  // A missing page pointer still reads the switch, so the result can be used for FirstPage choices
  // without the page.
  const bool on = SwitchOn(ini, key);
  if (page) page->SetTabVisible(on);
  return on;
}

void ApplyMenuSwitch(const TIniFile& ini, const QString& key, TMenuItem* item) {
  if (item) item->SetVisible(SwitchOn(ini, key));
}

// Steps 2: the switches of section "System", in the file's documented order.
void ApplySystemSwitches(const TIniFile& ini) {
  // Form1 is dereferenced without a check; ApplyProgramDefinition only calls this after testing
  // Form1.
  TForm1& f = *Form1;
  // FirstPage stays null when none of the switches M, C, S or R is on.
  FirstPage = nullptr;  // chosen anew at every connect
  ApplyMenuSwitch(ini, QStringLiteral("O"), f.Preferences1);
  ApplyMenuSwitch(ini, QStringLiteral("SM"), f.StatusMessageLevel1);
  if (Form2) {
    ApplySwitch(ini, QStringLiteral("CLIPPBX"), Form2->tsClipFromPbxDecodeSetup);
    ApplySwitch(ini, QStringLiteral("FREQHOP"), Form2->tsFreqHop);
    ApplySwitch(ini, QStringLiteral("RFPMAN"), Form2->tsRfpMan);
  }
  if (Form12) {
    ApplySwitch(ini, QStringLiteral("PPPCS"), Form12->TabSheet1);
    ApplySwitch(ini, QStringLiteral("RFPDATA"), Form12->TabSheet2);
    ApplySwitch(ini, QStringLiteral("RFPFLASH"), Form12->TabSheet3);
  }
  ApplyMenuSwitch(ini, QStringLiteral("MENUDEBUG"), f.Debug1);
  // Each shown page overwrites FirstPage, so the last one shown in the order M, C, S, R wins. For
  // example, with M and S on and C and R off, FirstPage ends as Status.
  const auto page = [&](const QString& key, TTabSheet* sheet) {
    if (ApplySwitch(ini, key, sheet)) FirstPage = sheet;
  };
  // On an ISDN / VoIP system the QDV page is hidden whatever its switch says, and it never becomes
  // FirstPage.
  if (IsdnVoipSystem) {
    f.QDV->SetTabVisible(false);
  } else {
    page(QStringLiteral("M"), f.QDV);
  }
  page(QStringLiteral("C"), f.ZOLT);
  // Status and Registration follow the same rule as QDV: hidden on ISDN / VoIP and never chosen
  // there.
  if (IsdnVoipSystem) {
    f.Status->SetTabVisible(false);
    f.Registration->SetTabVisible(false);
  } else {
    page(QStringLiteral("S"), f.Status);
    page(QStringLiteral("R"), f.Registration);
  }
  if (Form2) {
    ApplySwitch(ini, QStringLiteral("AO"), Form2->TabSheet1);
    ApplySwitch(ini, QStringLiteral("IV"), Form2->TabSheet2);
    ApplySwitch(ini, QStringLiteral("BS"), Form2->TabSheet3);
    ApplySwitch(ini, QStringLiteral("PC"), Form2->TabSheet4);
    if (IsdnVoipSystem)
      Form2->TabSheet5->SetTabVisible(false);
    else
      ApplySwitch(ini, QStringLiteral("D"), Form2->TabSheet5);
    ApplySwitch(ini, QStringLiteral("CS"), Form2->TabSheet6);
    ApplySwitch(ini, QStringLiteral("OD"), Form2->TabSheet7);
    ApplySwitch(ini, QStringLiteral("LS"), Form2->TabSheet8);
  }
  // The ISDN / VoIP page belongs to that system only, also after a connect
  // to it earlier in the run.
  if (IsdnVoipSystem)
    ApplySwitch(ini, QStringLiteral("NIC"), f.TabSheet3);
  else
    f.TabSheet3->SetTabVisible(false);
}

// Maps a stored choice to a radio-group index: negative gives -1 (nothing chosen), and anything
// past the end gives the last item. For example, value 5 with 3 items gives 2; with no items at
// all, any value gives -1.
int GroupChoice(int value, int count) {
  if (value < 0) return -1;
  return value >= count ? count - 1 : value;
}

// Step 3: the ZOLT Setup lists, only when its tab is shown.
void FillZoltSetupLists(const TIniFile& ini, QStringList& rejected) {
  TForm1& f = *Form1;
  // This depends on ApplySystemSwitches having run first, because it sets the visibility of the
  // ZOLT tab.
  if (!f.ZOLT->TabVisible()) return;
  // Ringing modes are not card codes, so they are not checked and never added to rejected.
  FillValueList(*f.RingingMode, ini, QStringLiteral("Ringing"), false);
  f.RadioGroup1->SetItemIndex(GroupChoice(ini.ReadInteger(QStringLiteral("Dialmode"), QStringLiteral("DTMF"), 0),
                                          f.RadioGroup1->Items().Count()));
  FillValueList(*f.DTMFCombo, ini, QStringLiteral("DTMFTiming"), true, &rejected);
  FillValueList(*f.PulseCombo, ini, QStringLiteral("Pulse"), true, &rejected);
  f.RadioGroup2->SetItemIndex(GroupChoice(
      ini.ReadInteger(QStringLiteral("Recall"), QStringLiteral("Loopbreak"), 0), f.RadioGroup2->Items().Count()));
  FillValueList(*f.LoopCombo, ini, QStringLiteral("Loopbreak"), true, &rejected);
  FillValueList(*f.EarthCombo, ini, QStringLiteral("Earthpulse"), true, &rejected);
  FillValueList(*f.RingingFreqCombo, ini, QStringLiteral("RingingFreq"), true, &rejected);
  FillValueList(*f.DialtoneCombo, ini, QStringLiteral("DialtoneFilter"), true, &rejected);
  FillValueList(*f.PauseTimeCombo, ini, QStringLiteral("Pausetime"), true, &rejected);
  FillValueList(*f.SuppressionCombo, ini, QStringLiteral("Suppression"), true, &rejected);
}

// The link-setup text is shown in the Preferences memo, with its lines joined by CR LF.
void LoadLinkText() {
  const QString path = plat::ProgramFile(QStringLiteral("SYSTEM\\LinkText.txt"));
  QStringList lines;
  QString error;
  if (QFileInfo::exists(path) && ReadTextLines(path, lines, &error)) {
    if (Form2) Form2->Memo1->SetText(lines.join(QStringLiteral("\r\n")));
    return;
  }
  // A file that exists but cannot be read is reported with the read error. Every other failure
  // gets the message for a missing file.
  if (!error.isEmpty()) {
    TranslatedMessageDlg(Form1->lblLinkTextReadFailed->Caption() + QLatin1Char(' ') + error, mtError, mbOK);
    return;
  }
  TranslatedMessageDlg(plat::AppPath() + Form1->lblLinkTextMissing->Caption(), mtError, mbOK);
}

// The caption is set before visibility, so a label that is shown never displays an old text first.
void SetLabel(TLabel* label, const QString& text, bool visible = true) {
  label->SetCaption(text);
  label->SetVisible(visible);
}

// Step 7: the controller identity on the Preferences form.
void FillIdentityLabels() {
  if (!Form2) return;
  TForm1& f = *Form1;
  TForm2& p = *Form2;
  // Either pointer may be null. The lambdas then give empty texts, so each label still shows its
  // heading.
  const TZOLT* master = ZoltSystem.get();
  const TZOLTSlave* slave = ZoltSlave.get();
  const auto part = [](const TZOLT* z) { return z ? z->GetPartNumber() : QString(); };
  const auto flash = [](const TZOLT* z) { return z ? z->GetFlashEdition() : QString(); };
  const auto boot = [](const TZOLT* z) { return z ? z->GetBootEdition() : QString(); };
  const auto dateTime = [](const TZOLT* z) { return z ? z->GetDateTime() : QString(); };
  // The heading of the first group names the controller kind, with one text when a slave is
  // present and another when it is not.
  SetLabel(p.Label9, slave ? f.Form1text1->Caption() : f.Form1Text9->Caption());
  SetLabel(p.Label10, Joined({f.Form1Text3->Caption(), f.Form1Text4->Caption(), part(master)}));
  SetLabel(p.Label11, Joined({f.Form1Text3->Caption(), f.Form1Text5->Caption(), flash(master)}));
  SetLabel(p.Label12, Joined({f.Form1text6->Caption(), boot(master)}));
  SetLabel(p.Label13, Joined({f.Form1Text7->Caption(), master ? master->GetSystemAri() : QString()}));
  SetLabel(p.Label14, Joined({f.Form1Text8->Caption(), dateTime(master)}));
  // Every slave label is hidden without a slave, but each one is still given its caption.
  SetLabel(p.Label15, f.Form1Text2->Caption(), slave);
  SetLabel(p.Label16, Joined({f.Form1Text3->Caption(), f.Form1Text4->Caption(), part(slave)}), slave);
  SetLabel(p.Label17, Joined({f.Form1Text3->Caption(), f.Form1Text5->Caption(), flash(slave)}), slave);
  SetLabel(p.Label18, Joined({f.Form1text6->Caption(), boot(slave)}), slave);
  SetLabel(p.Label19, Joined({f.Form1Text7->Caption(), slave ? slave->GetOwnAri() : QString()}), slave);
  SetLabel(p.Label20, Joined({f.Form1Text8->Caption(), dateTime(slave)}), slave);
  // On a small system this replaces the date-and-time caption set above. The master's FDate2 and
  // FTime2 are shown without the heading.
  if (SmallSystem && master) SetLabel(p.Label14, Joined({master->FDate2, master->FTime2}));
}

// Step 8: the card lists.
void FillCardLists() {
  TForm1& f = *Form1;
  f.IWUCombo->Items().Clear();
  f.ZOLTIWUCombo->Items().Clear();
  // The move targets are the system's cards too, so a move to a slave that
  // is not there is never offered.
  f.mIWUCombo->Items().Clear();
  // The Preferences card list is the only one that starts with an extra first item, the caption of
  // Form1Text10. Index 0 then selects that item and not card 0.
  TComboBox* cardCombo = Form2 ? Form2->IWUCardCombo : nullptr;
  if (cardCombo) {
    cardCombo->Items().Clear();
    cardCombo->Items().Add(f.Form1Text10->Caption());
  }
  const auto add = [&](const QString& card) {
    f.ZOLTIWUCombo->Items().Add(card);
    f.IWUCombo->Items().Add(card);
    f.mIWUCombo->Items().Add(card);
    if (cardCombo) cardCombo->Items().Add(card);
  };
  // The number of cards offered: one card "0" on a small system, 16 (cards 0 to 15) with a slave,
  // otherwise 8.
  if (SmallSystem) {
    add(QStringLiteral("0"));
  } else {
    const int cards = ZoltSlave ? 16 : 8;
    for (int card = 0; card < cards; ++card) add(QString::number(card));
  }
  // The other three combo boxes are left with nothing selected, because adding items to a
  // TComboBox selects nothing.
  if (cardCombo) cardCombo->SetItemIndex(0);
}

}  // namespace

// The combo box is cleared even when the section gives no items. It then stays empty with no
// selection.
void FillValueList(TComboBox& Combo, const TIniFile& Ini, const QString& Section, bool CardCodes,
                   QStringList* Rejected) {
  Combo.Items().Clear();
  for (const QString& item : ReadValueList(Ini, Section, CardCodes, Rejected)) Combo.Items().Add(item);
  if (Combo.Items().Count() > 0) Combo.SetItemIndex(0);
}

void ApplyProgramDefinition() {
  // Without a main form nothing is applied, not even the link-setup text.
  if (!Form1) return;
  TForm1& f = *Form1;
  LoadLinkText();
  const QString path = ProgramDefinitionPath();
  // A missing file is only reported. Reading still goes on, so every switch then reads off and
  // every list is emptied.
  if (!QFileInfo::exists(path))
    TranslatedMessageDlg(f.lblPrgdefMissing->Caption() + QLatin1Char(' ') + path, mtError, mbOK);
  const TIniFile ini(path);
  ApplySystemSwitches(ini);
  // The existence check keeps a missing file from being reported twice.
  if (!ini.ReadError().isEmpty() && QFileInfo::exists(path))
    TranslatedMessageDlg(f.lblPrgdefReadFailed->Caption() + QLatin1Char(' ') + ini.ReadError(), mtError, mbOK);
  // Rejected card codes from all lists are collected here and shown together in one message after
  // the version texts.
  QStringList rejected;
  FillZoltSetupLists(ini, rejected);
  // The alarm list depends on the QDV tab visibility set by ApplySystemSwitches.
  if (!IsdnVoipSystem && f.QDV->TabVisible()) FillValueList(*f.AlertCombo, ini, QStringLiteral("AlarmType"), false);
  if (Form2) {
    FillValueList(*Form2->ComboBox3, ini, QStringLiteral("Statistic"), false);
    // A missing version key shows as "Unknown".
    const auto text = [&](const char* key) { return ini.ReadString(SystemSection, key, QStringLiteral("Unknown")); };
    Form2->Label5->SetCaption(text("SoftwareVersion") + QStringLiteral(" No 72950412"));
    Form2->Label6->SetCaption(text("SoftwareFirm"));
    Form2->Label7->SetCaption(text("Copyright") + QStringLiteral(" \u00A9"));
  }
  if (!rejected.isEmpty())
    TranslatedMessageDlg(f.lblPrgdefBadCode->Caption() + QLatin1Char('\r') + rejected.join(QLatin1Char('\r')),
                         mtError, mbOK);
  FillIdentityLabels();
  FillCardLists();
  // The button is shown only when a slave is present.
  if (Form2) Form2->Button24->SetVisible(ZoltSlave != nullptr);
}
