/*
 * Runs the modem dialler window: a phone book of sites kept in a combo box sorted by name, two
 * pages of fields for a telephone modem or a LAN modem, and buttons that dial, hang up, go on to
 * the main window or cancel the run. FSites owns the sites while each combo item carries a raw
 * pointer to one, so the list and the vector must change together. The site file is read on the
 * first activation and rewritten in full after every add, edit or removal; a failed write rolls
 * the list back to match the file. Fields are checked before they reach the file or the modem.
 */
#include "frame/Dialer.h"

#include "device/flows/Comm_modem.h"
#include "device/link/Comm_unit.h"
#include "frame/Upstart.h"
#include "mainwin/GUI.h"
#include "mainwin/Prgdef.h"
#include "platform/DialogsTranslation.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Placement.h"
#include "platform/Pump.h"

TForm8* Form8 = nullptr;
// Set false again by each TForm8 construction; FormActivate sets it true just before the one
// LoadSites call.
bool PhoneBookLoaded = false;

namespace {

using plat::HiddenLabel;
using plat::PlacedButton;
using plat::PlacedLabel;

// Places a caption label at x 10, 4 pixels below the edit's y, and a 160-wide edit at x 130; the
// label is handed back through labelOut.
TEdit* FieldEdit(QWidget* page, const char* name, const char* label, const char* labelName, int y, TLabel*& labelOut) {
  labelOut = PlacedLabel(page, labelName, QString::fromLatin1(label), 10, y + 4);
  return plat::PlacedEdit(page, name, 0, 130, y, 160);
}

}  // namespace

// The phone book lives under the program's system folder as Ph_book.Dat.
QString SiteFileName() { return plat::ProgramFile(QStringLiteral("system\\Ph_book.Dat")); }

// Each Label member is first initialised to nullptr and then overwritten by FieldEdit in its
// edit's initialiser; this works only because each label is declared just before its edit, so it
// is initialised first.
TForm8::TForm8()
    : TForm("Form8"),
      GroupBox1(new TGroupBox(this, "GroupBox1", "Phonebook Database")),
      GroupBox2(new TGroupBox(GroupBox1, "GroupBox2", " Company ")),
      ComboBox1(new TComboBox(GroupBox2, "ComboBox1", TComboBoxStyle::csDropDownList)),
      Edit4(plat::PlacedEdit(GroupBox2, "Edit4", 0, 10, 24, 170)),
      Button3(PlacedButton(GroupBox2, "Button3", "Add", 186, 23, 84)),
      Button4(PlacedButton(GroupBox2, "Button4", "Remove", 274, 23, 76)),
      Button6(PlacedButton(GroupBox2, "Button6", "Cancel", 354, 23, 72)),
      pcData(new TPageControl(GroupBox1, "pcData")),
      tsModem(new TTabSheet(pcData, "tsModem", "Modem")),
      Label1(nullptr),
      edit1(FieldEdit(tsModem, "edit1", "PBX Prefix:", "Label1", 8, Label1)),
      Label2(nullptr),
      edit2(FieldEdit(tsModem, "edit2", "Phone Number:", "Label2", 38, Label2)),
      Label3(nullptr),
      edit3(FieldEdit(tsModem, "edit3", "Extension:", "Label3", 68, Label3)),
      chkPulseDialing(new TCheckBox(tsModem, "chkPulseDialing", "Pulse dialing")),
      tsLanModem(new TTabSheet(pcData, "tsLanModem", "LAN Modem")),
      Label5(nullptr),
      edtIpUpperPort(FieldEdit(tsLanModem, "edtIpUpperPort", "Upper Port:", "Label5", 8, Label5)),
      Label6(nullptr),
      edtIpAddress(FieldEdit(tsLanModem, "edtIpAddress", "Address:", "Label6", 38, Label6)),
      Label7(nullptr),
      edtIpLowerPort(FieldEdit(tsLanModem, "edtIpLowerPort", "Lower Port:", "Label7", 68, Label7)),
      Button5(PlacedButton(GroupBox1, "Button5", "Save Database to File", 10, 222, 424)),
      Label4(PlacedLabel(this, "Label4", "Connection status :", 10, 270)),
      ListBox1(new TListBox(this, "ListBox1")),
      Button1(PlacedButton(this, "Button1", "Dial Number", 8, 410, 108)),
      Button8(PlacedButton(this, "Button8", "Hang up", 122, 410, 108)),
      Button7(PlacedButton(this, "Button7", "Proceed", 236, 410, 108)),
      Button2(PlacedButton(this, "Button2", "Cancel", 350, 410, 108)),
      Phdatatext1(HiddenLabel(this, "Phdatatext1", "Hang up and close")),
      Phdatatext2(HiddenLabel(this, "Phdatatext2", "Connecting")),
      Phdatatext3(HiddenLabel(this, "Phdatatext3", "Dialing")),
      PhdataText4(HiddenLabel(this, "PhdataText4", "Error opening File")),
      PhDataText5(HiddenLabel(this, "PhDataText5", "Are you sure you want to delete this entry ?")),
      lblSettingUpperPort(HiddenLabel(this, "lblSettingUpperPort", "Setting Upper Port")),
      lblSettingLowerPort(HiddenLabel(this, "lblSettingLowerPort", "Setting Lower Port")),
      PhDataText6(HiddenLabel(this, "PhDataText6", "A site's name and fields cannot hold \"=\" or \"<LAN MODEM>\".")),
      PhDataText7(HiddenLabel(this, "PhDataText7",
                              "Only dial characters (digits, blank , * # ! @ W P T) in the telephone fields, "
                              "digits in the ports and letters, digits . - : in the address can go to the modem.")),
      lblPrgdefReadFailed(
          HiddenLabel(this, "lblPrgdefReadFailed", "The program definition file cannot be read:")) {
  SetCaption("Phonebook Database");
  PhoneBookLoaded = false;  // the window lives as long as the run
  setFixedSize(466, 446);
  GroupBox1->setGeometry(8, 6, 450, 256);
  GroupBox2->setGeometry(8, 20, 434, 60);
  ComboBox1->setGeometry(10, 24, 170, 25);
  Edit4->SetVisible(false);
  Button6->SetVisible(false);
  pcData->setGeometry(8, 86, 434, 130);
  chkPulseDialing->setGeometry(300, 8, 120, 22);
  // Default LAN modem fields, shown until a site is chosen; ComboBox1Change and Add overwrite
  // them.
  edtIpUpperPort->SetText(QStringLiteral("56"));
  edtIpAddress->SetText(QStringLiteral("198"));
  edtIpLowerPort->SetText(QStringLiteral("12"));
  pcData->SetActivePage(tsModem);
  ListBox1->setGeometry(8, 290, 450, 110);
  PhDataText7->setWordWrap(true);
  ComboBox1->OnChange = [this] { ComboBox1Change(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  Button5->OnClick = [this] { Button5Click(); };
  Button6->OnClick = [this] { Button6Click(); };
  Button7->OnClick = [this] { Button7Click(); };
  Button8->OnClick = [this] { Button8Click(); };
}

TForm8::~TForm8() = default;

Company_Data* TForm8::ChosenSite() const {
  const int i = ComboBox1->ItemIndex();
  // Each item's object is a Company_Data owned by FSites; no selection (index -1) gives null.
  return i < 0 ? nullptr : static_cast<Company_Data*>(ComboBox1->Items().ObjectPtr(i));
}

int TForm8::InsertSite(std::unique_ptr<Company_Data> site) {
  TItemList& items = ComboBox1->Items();
  // Moves past every item whose name sorts before or equal to the new one, so an equal name goes
  // after the existing one; for example, with A and C listed, a new B stops at index 1.
  int at = 0;
  while (at < items.Count() && CompareSiteNames(items.Strings(at), site->FName) <= 0) ++at;
  items.Insert(at, site->FName);
  // The item points at the object before ownership moves into FSites; moving the unique_ptr leaves
  // the object where it is, so the pointer stays valid.
  items.SetObject(at, site.get());
  FSites.push_back(std::move(site));
  return at;
}

void TForm8::LoadSites() {
  QByteArray text;
  // No site file yet is an empty site book; one that is there and cannot be
  // read is named with the reason.
  FSitesReadError.clear();
  // On a read failure FSitesReadError keeps the reason and WriteSites then refuses to write, so an
  // unreadable file is never replaced by an empty book.
  if (!plat::ReadFileIfPresent(SiteFileName(), text, &FSitesReadError)) {
    TranslatedShowMessage(PhdataText4->Caption() + QStringLiteral(": ") + FSitesReadError);
    return;
  }
  // Each parsed site is inserted at its place by name, and the first item is chosen when there is
  // any.
  for (Company_Data& site : ReadSiteText(text)) InsertSite(std::make_unique<Company_Data>(std::move(site)));
  if (ComboBox1->Items().Count() > 0) ComboBox1->SetItemIndex(0);
}

bool TForm8::WriteSites() {
  std::vector<const Company_Data*> sites;
  // The sites are collected in list order, which is name order.
  for (int i = 0; i < ComboBox1->Items().Count(); ++i)
    sites.push_back(static_cast<const Company_Data*>(ComboBox1->Items().ObjectPtr(i)));
  QString error = FSitesReadError;
  // A pending read error skips the write and is shown as the reason instead.
  if (error.isEmpty() && plat::WriteFileAtomic(SiteFileName(), SiteText(sites), &error)) return true;
  TranslatedShowMessage(PhdataText4->Caption() + QStringLiteral(": ") + error);
  return false;
}

void TForm8::FormActivate() {
  // Loading happens only on the first activation, because the window is activated again after each
  // of its message boxes.
  if (!PhoneBookLoaded) {
    PhoneBookLoaded = true;
    LoadSites();
  }
  const TIniFile prgdef(ProgramDefinitionPath());
  const QString section = QStringLiteral("MODEM");
  const QString unknown = QStringLiteral("Unknown");
  // The three dial prefixes are reread at every activation; a missing key gives "Unknown".
  ModemTone = prgdef.ReadString(section, QStringLiteral("TONE"), unknown);
  ModemPulse = prgdef.ReadString(section, QStringLiteral("PULSE"), unknown);
  ModemWait = prgdef.ReadString(section, QStringLiteral("WAIT"), unknown);
  // A file that is there and cannot be read leaves the modem commands
  // "Unknown": said once, not again when the window is active after the box.
  const QString error = prgdef.ReadError();
  // Only a reason that differs from the last one is shown; a successful read clears
  // FPrgdefReported, so a later failure is reported again.
  const bool report = !error.isEmpty() && error != FPrgdefReported;
  FPrgdefReported = error;
  if (report) TranslatedShowMessage(lblPrgdefReadFailed->Caption() + QLatin1Char(' ') + error);
  // The window is active again after one of its own message boxes: a site
  // being added keeps what the user typed.
  if (!Adding()) ComboBox1Change();
}

void TForm8::ComboBox1Change() {
  const Company_Data* site = ChosenSite();
  if (!site) return;
  // A LAN modem site keeps its upper port, address and lower port in the prefix, number and
  // extension fields; the other page's edits are emptied.
  const bool lan = site->FLanModem;
  edit1->SetText(lan ? QString() : site->FPrefix);
  edit2->SetText(lan ? QString() : site->FNumber);
  edit3->SetText(lan ? QString() : site->FExtension);
  edtIpUpperPort->SetText(lan ? site->FPrefix : QString());
  edtIpAddress->SetText(lan ? site->FNumber : QString());
  edtIpLowerPort->SetText(lan ? site->FExtension : QString());
  pcData->SetActivePage(lan ? tsLanModem : tsModem);
}

void TForm8::FieldsOfPage(Company_Data& site) const {
  // The page shown decides the kind of site, mirroring how ComboBox1Change fills the pages.
  site.FLanModem = pcData->ActivePage() == tsLanModem;
  site.FPrefix = site.FLanModem ? edtIpUpperPort->Text() : edit1->Text();
  site.FNumber = site.FLanModem ? edtIpAddress->Text() : edit2->Text();
  site.FExtension = site.FLanModem ? edtIpLowerPort->Text() : edit3->Text();
}

bool TForm8::RefusedForFile(const Company_Data& site) {
  // With its separator, "<LAN MODEM>" in a field would read back as the marker.
  const QString marker = QString::fromLatin1(LanModemMarker).mid(1);
  // The first field that holds a refused text shows the message once and stops the check.
  for (const QString* field : {&site.FName, &site.FPrefix, &site.FNumber, &site.FExtension})
    if (field->contains(QLatin1Char('=')) || field->contains(marker)) {
      TranslatedShowMessage(PhDataText6->Caption());
      return true;
    }
  return false;
}

bool TForm8::RefusedForModem() {
  // Only the page being shown is checked, since only that page is dialled.
  const bool fine = pcData->ActivePage() == tsLanModem
                        ? LanFieldsDialable(edtIpUpperPort->Text(), edtIpAddress->Text(), edtIpLowerPort->Text())
                        : TelephoneFieldsDialable(edit1->Text(), edit2->Text(), edit3->Text());
  if (fine) return false;
  TranslatedShowMessage(PhDataText7->Caption());
  return true;
}

void TForm8::Button1Click() {
  if (RefusedForModem()) return;
  // Dial stays disabled while the lines are written and is enabled again at the end; Cancel's
  // caption becomes "Hang up and close".
  Button1->SetEnabled(false);
  ListBox1->Clear();
  Button2->SetCaption(Phdatatext1->Caption());
  AddStatus(Phdatatext2->Caption());
  BeginModemDialling();
  if (pcData->ActivePage() == tsLanModem) {
    // Each LAN step's caption and command line go to the status list before the line is written to
    // the modem.
    for (const TLanModemCommand& command :
         LanModemCommands(edtIpUpperPort->Text(), edtIpAddress->Text(), edtIpLowerPort->Text())) {
      AddStatus(StepCaption(command.Step));
      AddStatus(command.Line);
      WriteModemLine(command.Line);
    }
  } else {
    // The dial line is built from the tone, pulse and wait prefixes, the pulse-dialing choice and
    // the three telephone fields.
    const QString dial = TelephoneDialLine({ModemTone, ModemPulse, ModemWait}, chkPulseDialing->Checked(),
                                           edit1->Text(), edit2->Text(), edit3->Text());
    AddStatus(Phdatatext3->Caption());
    AddStatus(dial);
    WriteModemLine(dial);
    AddStatus(QString());
  }
  Button1->SetEnabled(true);
}

QString TForm8::StepCaption(TLanModemStep step) const {
  // Dial, and any value not named here, falls through to the dialling caption.
  switch (step) {
    case TLanModemStep::UpperPort:
      return lblSettingUpperPort->Caption();
    case TLanModemStep::LowerPort:
      return lblSettingLowerPort->Caption();
    case TLanModemStep::Dial:
      break;
  }
  return Phdatatext3->Caption();
}

void TForm8::Button8Click() { ModemHangUpAndRearm(); }

void TForm8::ShowPortLost() {
  // Shows nothing unless the window is visible, the link is in dialler mode and the port is marked
  // lost.
  if (!Visible() || !Link.DialerMode || !Link.PortLost) return;
  const QString text = TakePortLostText();
  AddStatus(text);
  TranslatedShowMessage(text);
}

void TForm8::Button2Click() {
  ModemHangUp();
  // FLeaving makes FormClose skip its own hang-up and Terminate during this Close, since both are
  // done here.
  FLeaving = true;
  Close();
  FLeaving = false;
  plat::Terminate();
}

void TForm8::FormClose(TCloseAction& /*action*/) {
  // Closed from its title bar: the same as Cancel.
  if (FLeaving) return;
  ModemHangUp();
  plat::Terminate();
}

void TForm8::Button7Click() {
  // Unlike Cancel, nothing hangs up here: the link goes on into the main window, and FLeaving
  // keeps FormClose from hanging up and terminating.
  EndModemDialling();
  FLeaving = true;
  Close();
  FLeaving = false;
  ShowMainWindowConnecting();
  BeginModemLink();
}

void TForm8::Button3Click() {
  // Add mode: Edit4 takes the combo box's place, which is what Adding() tests, and all six fields
  // are emptied for the new site.
  ComboBox1->SetVisible(false);
  Edit4->SetVisible(true);
  Button6->SetVisible(true);
  for (TEdit* field : {edit1, edit2, edit3, edtIpUpperPort, edtIpAddress, edtIpLowerPort}) field->SetText(QString());
  Edit4->setFocus();
}

void TForm8::EndAdding() {
  Edit4->SetVisible(false);
  Button6->SetVisible(false);
  ComboBox1->SetVisible(true);
}

void TForm8::Button6Click() {
  EndAdding();
  // Cancelling an add refills the fields from the site still chosen in the combo box.
  ComboBox1Change();
}

void TForm8::Button5Click() {
  if (Adding()) {
    auto site = std::make_unique<Company_Data>();
    site->FName = Edit4->Text();
    FieldsOfPage(*site);
    if (RefusedForFile(*site)) return;
    const Company_Data* added = site.get();
    // The selection before the insert is kept so that a failed write can restore it.
    const int chosen = ComboBox1->ItemIndex();
    const int at = InsertSite(std::move(site));
    if (!WriteSites()) {
      // The list stays as the file is.
      ComboBox1->Items().Delete(at);
      // The inserted object is found by its address and freed after its item has gone.
      std::erase_if(FSites, [added](const auto& s) { return s.get() == added; });
      ComboBox1->SetItemIndex(chosen);
      return;
    }
    EndAdding();
  } else {
    Company_Data* site = ChosenSite();
    if (!site) return;
    // Changes go to a copy first, so a refused field leaves the stored site untouched; the old
    // value is kept to undo a failed write.
    Company_Data changed = *site;
    FieldsOfPage(changed);
    if (RefusedForFile(changed)) return;
    const Company_Data before = *site;
    *site = changed;
    if (!WriteSites()) {
      *site = before;
      return;
    }
  }
  // Chooses the first item whose name equals Edit4's text; nothing is chosen when that text is
  // empty.
  const QString name = Edit4->Text();
  if (name.isEmpty()) return;
  for (int i = 0; i < ComboBox1->Items().Count(); ++i)
    if (ComboBox1->Items().Strings(i) == name) {
      ComboBox1->SetItemIndex(i);
      break;
    }
}

void TForm8::Button4Click() {
  // Asks first; after a Yes with no site chosen, nothing happens.
  if (TranslatedMessageDlg(PhDataText5->Caption(), mtWarning, mbYes | mbNo) != mrYes) return;
  const int i = ComboBox1->ItemIndex();
  if (i < 0) return;
  const Company_Data* site = ChosenSite();
  ComboBox1->Items().Delete(i);
  ComboBox1->SetItemIndex(-1);
  // The item is deleted before its object leaves FSites; removed keeps the object alive until the
  // write succeeds or the site is put back.
  auto owned = std::find_if(FSites.begin(), FSites.end(), [site](const auto& s) { return s.get() == site; });
  std::unique_ptr<Company_Data> removed = std::move(*owned);
  FSites.erase(owned);
  // On a failed write the site goes back into its sorted place and is chosen again.
  if (!WriteSites()) {
    // The list stays as the file is.
    ComboBox1->SetItemIndex(InsertSite(std::move(removed)));
  }
}
