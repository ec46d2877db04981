#pragma once
// Debug: the handsets' part numbers and software on every IWU line, the
// state and software of every RFP, both exportable as semicolon-separated
// text, and the choice of RFPs for new code.
#include <array>
#include <cstdint>

#include "device/formats/ZelkBinary.h"

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

// Set by the Debug form's Timer1 when its pause is over.
extern bool DebugWaitDone;

// The text of an RFP's status field: 0 to 3 by name, anything else "Undetermined".
QString RfpStatusText(const QString& Status);

// One cell of a grid export: as it is, or in quotes (quotes doubled) when it
// holds ";", a quote or a line break.
QString CsvCell(const QString& Text);

class TForm12 : public TForm {
  Q_OBJECT
 public:
  TForm12();

  // Pages, switched by the program definition and by the device kind.
  TPageControl* PageControl1;
  TTabSheet* TabSheet1;  // View PP PCS
  TTabSheet* TabSheet2;  // View RFP Data
  TTabSheet* TabSheet3;  // RFP Load Flash
  TTabSheet* TabSheet4;  // Load Menu in PP: kept empty, its tab never shown

  TStringGrid* PP_pcs;
  TButton* Button2;        // Read PP data
  TButton* btnSavePpData;  // Save PP Data
  TStringGrid* StringGrid1;
  TButton* Button1;         // Get RFP Data
  TButton* btnSaveRfpData;  // Save RFP Data to File
  std::array<TCheckBox*, 32> CheckBoxes{};  // CheckBox1 (RFP 0) to CheckBox32 (RFP 31)
  TButton* Button31;  // Load Code
  TButton* Button3;   // Transfer Flash Code to ZOLT
  TTimer* Timer1;
  plat::FileDialogRequest SaveDialogDebug;

  TLabel *Tabsheet1text1, *Tabsheet1Text2, *Tabsheet1Text3, *Tabsheet1Text4;
  TLabel *Tabsheet2text1, *Tabsheet2Text2, *Tabsheet2Text3, *Tabsheet2Text4, *Tabsheet2Text5;
  TLabel *RFPOperation1, *RFPOperation2, *RFPOperation3, *RFPOperation4, *RFPOperation5;
  TLabel* DebugSaveText1;  // a failed export
  // The RFP code load.
  plat::FileDialogRequest OpenDialog1;  // the boot image "Tavik.qzm"
  plat::FileDialogRequest OpenDialog2;  // the RFP code file
  TLabel *RFPloadText1, *RFPloadText2, *lblUserMessage1, *lblRfpLoaderMessage, *RFPloadRefused;
  TLabel *Form7Text8, *Form7Text1, *Form7text2, *Form7text7, *Form7text3, *Form7Text10;

  void FormShow() override;
  void FormActivate() override;
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button31Click();
  void TabSheet1Enter();
  void TabSheet2Show();
  void btnSavePpDataClick();
  void btnSaveRfpDataClick();
  void Timer1Timer();

 private:
  void BuildPpPage();
  void BuildRfpPage();
  void BuildLoadPage();
  void SaveGrid(const TStringGrid& Grid);
  // While a grid is read: the form disabled, the hourglass, the export off.
  void BeginRead(TStringGrid& Grid, TButton& Save);
  void EndRead(TButton& Save);
  // The chosen RFPs: bit k of mask r is the box of RFP 8r + k.
  std::array<std::uint8_t, 4> RfpMasks() const;
  // Runs Dialog and reads and checks the chosen file; false when the user
  // cancelled or the file is refused (each said in a message).
  bool ChooseCodeFile(plat::FileDialogRequest& Dialog, QString& FileName, TQzmFile& File);
  // Timer1's pause with DebugWaitDone.
  void Pause();
  // The load is over: the forms closed and the start noted on the main
  // window's Status Message page.
  void ShowLoadStarted();
};

extern TForm12* Form12;
