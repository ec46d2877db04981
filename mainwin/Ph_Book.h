#pragma once
// Phone Book Administration: the controller's own phone book, read into a
// grid entry by entry, with add, edit and delete.
#include <optional>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

class QHideEvent;
struct TPhoneBookFrame;

// One entry of the controller's phone book, carried by its grid row.
struct TPh_Book_Entry {
  int FIndex = 0;  // the controller's slot; the key for deleting it
  QString FName;
  QString FFirm;
  QString FNumber;
};

// Set during the pause of Edit Entry; cleared by Timer1.
extern bool PhBookWait;

class TForm11 : public TForm {
  Q_OBJECT
 public:
  TForm11();
  ~TForm11() override;

  TStringGrid* Phone_Book_Grid;
  TLabel* Label1;
  TLabel* Label2;
  TLabel* Label3;
  TEdit* Edit1;  // Name
  TEdit* Edit2;  // Firm
  TEdit* Edit3;  // Phone No.
  TButton* Button1;  // Add new Entry
  TButton* Button2;  // Edit Entry
  TButton* Button3;  // New Entry
  TButton* Button4;  // Delete Entry
  TTimer* Timer1;        // the pause of Edit Entry
  TTimer* TimerMessage;  // the completion message after the engine is done
  TTimer* LoadTimer;     // a load that stays without entries ends
  TTimer* ShowTimer;     // a load's entries go into the grid together, once a second

  // Hidden labels: the column headings and the messages.
  TLabel *PhGridText1, *PhGridText2, *PhGridText3;
  TLabel *Form11Text1, *Form11Text2, *Form11Text3, *Form11Text4, *Form11text5, *Form11Text6, *Form11Text7,
      *Form11Text8, *Form11Text9, *Form11Text10, *Form11Text11, *Form11Text12, *Form11Text13;

  void FormShow() override;
  void Phone_Book_GridClick();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Timer1Timer();
  void TimerMessageTimer();
  // One entry frame from the receive engine (sequence byte on, Count bytes).
  void PhBookAddEntry(const std::uint8_t* Frame, int Count);

  // The entry a row carries; none for the empty row.
  const std::optional<TPh_Book_Entry>& Entry(int Row) const;
  bool Loading() const { return FLoading; }

 protected:
  void hideEvent(QHideEvent* e) override;

 private:
  void ClearGrid();
  void SetEntry(int Row, const TPh_Book_Entry& Entry);
  void AppendEntry(const TPh_Book_Entry& Entry);
  void AppendEntries(const std::vector<TPh_Book_Entry>& Entries);
  void RemoveRow(int Row);
  void SelectBottomRow();
  void SetControlsEnabled(bool On);
  void EndLoad();
  void LoadTimedOut();
  void TakeEntry(const TPhoneBookFrame& Frame);
  // Puts the entries of a load received since the last time into the grid.
  void ShowPendingEntries();
  // The chosen row's entry; none, with a message, for the empty row.
  std::optional<TPh_Book_Entry> ChosenEntry();

  std::vector<std::optional<TPh_Book_Entry>> FEntries;  // by grid row
  std::vector<TPh_Book_Entry> FPendingEntries;          // received, not in the grid yet
  bool FLoading = false;
  int FStaleLoads = 0;  // loads left running by a close: their frames are dropped
  int FShowing = 0;     // counts the showings; Edit Entry checks it after its pause
};

extern TForm11* Form11;
