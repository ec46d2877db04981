#pragma once
// The main administration window.
#include <cstdint>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

// The ISDN/VoIP card status: the solo/master part and the slave part.
struct TNicCardStatus {
  bool FIsMaster = false;
  bool FMasterValid = false;
  std::uint16_t FMasterUsers = 0;
  std::uint32_t FMasterInfo1 = 0;
  std::uint32_t FMasterInfo2 = 0;
  bool FMasterRead = false;
  bool FSlaveValid = false;
  std::uint16_t FSlaveUsers = 0;
  std::uint32_t FSlaveInfo1 = 0;
  std::uint32_t FSlaveInfo2 = 0;
  bool FSlaveRead = false;
};

class TForm1 : public TForm {
  Q_OBJECT
 public:
  TForm1();

  // One-shot wait: whoever arms Timer1 clears WaitTimedOut and sets the interval.
  TTimer* Timer1;
  bool WaitTimedOut = false;
  void Timer1Timer();

  // Reconnects after a controller restart.
  TTimer* Restarttimer;

  TPageControl* PageControl1;
  // The ISDN / VoIP Registration page (tab hidden at design) with its user grid;
  // the grid's Tag 0 makes the page set itself up again when next shown.
  TTabSheet* TabSheet3;
  TStringGrid* ISDNUserGrid;
  // The Welcome page.
  TTabSheet* TabSheet1;

  TNicCardStatus FNicCardStatus;
  // Stores one part of a card status reply (the frame from its sequence byte
  // on, Len bytes): the solo or master part, or the slave part.
  void StoreNicCardStatus(const std::uint8_t* Data, int Len);

  // Message texts.
  TLabel* Form1lblError;
  TLabel* Form1lbl_ISDN_IWU_Error_01;
  TLabel* Form1lbl_ISDN_IWU_Error_02;
  TLabel* Form1lbl_ISDN_IWU_Error_04;
  TLabel* Form1lbl_ISDN_IWU_Error_08;
  TLabel* Form1lbl_ISDN_IWU_Error_10;
  TLabel* Form1lbl_ISDN_IWU_Error_20;
  TLabel* Form1lbl_ISDN_IWU_Error_40;
  TLabel* Form1lbl_ISDN_IWU_Error_80;
  TLabel* Form1Iwu21;
};

extern TForm1* Form1;
