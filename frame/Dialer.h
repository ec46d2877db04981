#pragma once
// The modem dialler: a site phone book, dialling through a telephone modem
// or setting up a LAN modem, the modem's answers, hang-up, and the way on to
// the main window once the modem link stands.
#include <memory>
#include <vector>

#include "device/flows/Comm_modem.h"
#include "frame/SiteBook.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm8 : public TForm {
  Q_OBJECT
 public:
  TForm8();
  ~TForm8() override;

  TGroupBox* GroupBox1;  // "Phonebook Database"
  TGroupBox* GroupBox2;  // " Company "
  TComboBox* ComboBox1;  // the sites, sorted by name, each carrying its Company_Data
  TEdit* Edit4;          // the new site's name (while adding)
  TButton* Button3;      // "Add"
  TButton* Button4;      // "Remove"
  TButton* Button6;      // "Cancel" of an Add
  TPageControl* pcData;
  TTabSheet* tsModem;
  TLabel* Label1;
  TEdit* edit1;  // PBX prefix
  TLabel* Label2;
  TEdit* edit2;  // phone number
  TLabel* Label3;
  TEdit* edit3;  // extension
  TCheckBox* chkPulseDialing;
  TTabSheet* tsLanModem;
  TLabel* Label5;
  TEdit* edtIpUpperPort;
  TLabel* Label6;
  TEdit* edtIpAddress;
  TLabel* Label7;
  TEdit* edtIpLowerPort;
  TButton* Button5;  // "Save Database to File"
  TLabel* Label4;    // "Connection status :"
  TListBox* ListBox1;
  TButton* Button1;  // "Dial Number"
  TButton* Button8;  // "Hang up"
  TButton* Button7;  // "Proceed"
  TButton* Button2;  // "Cancel" / "Hang up and close"
  TLabel* Phdatatext1;
  TLabel* Phdatatext2;
  TLabel* Phdatatext3;
  TLabel* PhdataText4;
  TLabel* PhDataText5;
  TLabel* lblSettingUpperPort;
  TLabel* lblSettingLowerPort;
  TLabel* PhDataText6;  // a field holding "="
  TLabel* PhDataText7;  // a field the modem must not get
  TLabel* lblPrgdefReadFailed;  // the program definition file (its [MODEM] section) cannot be read

  // The dial prefixes of the program definition, read at each activation.
  QString ModemTone, ModemPulse, ModemWait;

  void FormActivate() override;
  void FormClose(TCloseAction& action) override;
  void ComboBox1Change();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();

  // The chosen site, or null.
  Company_Data* ChosenSite() const;

  // The port went away while the window waits for the modem: the
  // lost-connection text in the status list and in a message.
  void ShowPortLost();

 private:
  void LoadSites();
  // Puts the site into the list at its place by name; returns its index.
  int InsertSite(std::unique_ptr<Company_Data> site);
  // Rewrites the site file from the list; false (after the message) when it fails.
  bool WriteSites();
  bool Adding() const { return Edit4->Visible(); }
  void EndAdding();
  // The fields of the page shown as the three fields of a site.
  void FieldsOfPage(Company_Data& site) const;
  // The fields refused for the file or the modem (after the message).
  bool RefusedForFile(const Company_Data& site);
  bool RefusedForModem();
  // The status line shown before a LAN modem step's command.
  QString StepCaption(TLanModemStep step) const;
  void AddStatus(const QString& line) { ListBox1->Items().Add(line); }
  std::vector<std::unique_ptr<Company_Data>> FSites;  // owned; the list's items point at them
  // Why a site file that is there could not be read: it is then never written over.
  QString FSitesReadError;
  // Why the program definition file could not be read when it was last
  // reported: the window's activation after that message box says it once.
  QString FPrgdefReported;
  bool FLeaving = false;                              // closed by Proceed or Cancel
};

extern TForm8* Form8;
// The site file has been read.
extern bool PhoneBookLoaded;
// The site file's path.
QString SiteFileName();
