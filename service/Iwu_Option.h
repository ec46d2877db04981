#pragma once
// The IWU codes database window: named sets of IWU line settings kept in
// "system\C_CODES.Dat", chosen, added, changed, removed and written to one
// IWU card or to all of them.
#include <vector>

#include "device/formats/IwuCodesDatabase.h"
#include "device/model/ZOLT_Classes.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

class TForm9 : public TForm {
  Q_OBJECT
 public:
  TForm9();

  void FormShow() override;
  void FormActivate() override;

  void ComboBox1Change();
  void Button1Click();  // Add
  void Button2Click();  // Remove
  void Button3Click();  // Save Database to File
  void Button4Click();  // OK
  void Button5Click();  // Cancel
  void Button6Click();  // Cancel of an Add

  // The value lists and radio groups from the program definition.
  void LoadValueLists();
  // The sets of the database file; false when it cannot be read.
  bool LoadDatabase();
  // The sets as listed in ComboBox1, in its order.
  const std::vector<TIwuCodeSet>& Sets() const { return FSets; }
  bool Adding() const { return FAdding; }

  TComboBox* ComboBox1;  // the set names
  TEdit* Edit1;          // the name of a new set
  TButton *Button1, *Button2, *Button3, *Button4, *Button5, *Button6;
  TRadioGroup *RadioGroup1, *RadioGroup2;
  TComboBox *ComboBox2, *ComboBox3, *ComboBox4, *ComboBox5, *ComboBox6, *ComboBox7, *ComboBox8, *ComboBox9;
  TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;

  // Message texts.
  TLabel *Form9Text1, *Form9Text2, *Form9Text3, *Form9Text4, *Form9Text5, *Form9Text6, *Form9Text7, *Form9Text8,
      *Form9Text9, *Form9Text10, *Form9Text11, *Form9Text12, *Form9Text13, *Form9Text14,
      *lblCodesReadFailed;

 private:
  struct TList {
    TComboBox* Combo;
    TLabel* Caption;
    const char* Section;
  };
  // The eight lists in the file's order of their indexes.
  std::vector<TList> Lists() const;
  // The line the controls give for Name; empty (after a message) when a
  // list's choice cannot be stored.
  QString BuildLine(const QString& Name);
  // The codes the controls give in wire order and the lowest card edition
  // that takes them all; false (after a message) when a list shows no entry.
  bool BuildCodes(TIwuValues& Values, int& Edition);
  void ShowListView();
  // The database rewritten without (or with NewLine for) the chosen set;
  // "Error Opening File" when that fails.
  bool Rewrite(const std::optional<QString>& NewLine);
  // "Error Opening File" with the reason after it.
  void ShowFileError(const QString& Reason);
  void ReloadAndChoose(int Index);
  void Written(int Card, const TIwuValues& Values);
  void WriteOne(int Card, const TIwuValues& Values, int Edition);
  void WriteAll(const TIwuValues& Values, int Edition);

  std::vector<TIwuCodeSet> FSets;
  bool FAdding = false;
  bool FShowCodes = false;
};

extern TForm9* Form9;

// Whether the value lists and the database have been loaded; opening the port
// clears it, so that the next activation loads everything again.
extern bool IwuDatabaseLoaded;
