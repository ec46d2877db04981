#pragma once
// The command API of unit Comm_unit for the service operations: diagnostic
// logs and statistics (class 0x27), the controller's phone book (class ')'),
// the radio fixed parts (class '('), the users of the ISDN/VoIP card (class
// '-') and the CLIP decoding byte (class '$').
//
// The calls follow the rules of Comm_commands.h: synchronous, one at a time,
// decoders read only the data bytes that the reply's L gives. A reply too
// short for the fixed fields a call needs counts as no reply (and is traced).
// Besides the two messages of building a request (Comm_commands.h), the only
// messages shown are the ISDN/VoIP error flags (ShowIwuErrors) and the edit
// and delete success texts.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

// One RFP event as the frequency-hopping and RFP-management pages pass it.
// Put on the wire and read back field by field.
struct TRfpEventRecord {
  static constexpr int DataSize = 128;
  // The record's header bytes in front of its values.
  static constexpr int HeaderSize = 7;
  // Value bytes a read reply can leave in the data area behind the header.
  static constexpr int MaxReadValues = DataSize - HeaderSize;

  std::uint8_t FRfp = 0;     // the RFP asked for
  std::uint8_t FCount = 0;   // number of value bytes
  std::uint32_t FEvent = 0;  // 58 frequency hopping mode, 15 RFP slot mode
  // Before a write: the value bytes to send. After a read: RFP, value count
  // (the values kept), event (4 bytes, low byte first), status (0 ok, 1 no
  // contact, 2 read error), then the values.
  std::array<std::uint8_t, DataSize> FData{};
  // The write reply: echo of RFP, count and event, and the status (0 done,
  // 1 no contact, another value an error).
  std::uint8_t FEchoRfp = 0;
  std::uint8_t FEchoCount = 0;
  std::uint32_t FEchoEvent = 0;
  std::uint8_t FWriteStatus = 0;

  bool operator==(const TRfpEventRecord&) const = default;
};

// One user of the ISDN/VoIP card as ReadNicUser returns it. Texts longer than
// their maximum are cut.
struct TNicUserRecord {
  static constexpr int LocalNoMax = 12, IpeiMax = 13, StandbyMax = 36, AcNoMax = 8, PartNumberMax = 8, PcsMax = 4;

  std::uint8_t FQueryKind = 0;  // 1 by local number, 2 by position, 3 by IPEI
  QString FQueryLocalNo;
  std::uint16_t FQueryIndex = 0;
  QString FQueryIpei;
  std::uint8_t FStatus = 0;  // 0 a user is returned, else none at that key
  std::uint8_t FSlot = 0;    // 0 master or solo card, 8 slave card
  std::uint16_t FPpid = 0;
  QString FIpei;  // "mmmmm nnnnnnn"
  QString FStandbyText;
  QString FAcNo;
  QString FPartNumber;
  QString FPcs;

  bool operator==(const TNicUserRecord&) const = default;
};

// The main window's snapshot of the selected ISDN/VoIP user: the edit
// request sends a standby text or AC number equal to it as "unchanged", and
// a successful edit stores the edit fields' texts in it.
struct TNicSelection {
  QString SelLocalNo, SelStandby, SelAcNo;
  bool operator==(const TNicSelection&) const = default;
};

// The texts of the ISDN/VoIP page's edit fields (local number, standby text,
// AC number) at the time of an edit.
struct TNicEditFields {
  QString LocalNo, StandbyText, AcNo;
};

// Phone-book write and delete: the controller did not answer.
constexpr int PhoneBookNoReply = -2;
// Phone-book write and delete: the controller refused (book full, no entry).
constexpr int PhoneBookRefused = -1;
// Largest statistics stream a read accepts (bytes, exclusive).
constexpr int StatisticsLimit = 1000;

// ---- Diagnostic logs and statistics ----

// Location 0 controller, 1 PC; Kind 0x20 traffic, 0x21 trace, 0x22 both.
// Data byte 0 of the reply (0 started, else a log is already running), -1.
int StartDiagLog(int Location, int Hours, int Kind);
int StopDiagLog();  // 1 the reply came, -1
// Kind 32 traffic, 33 trace: 1 accepted (the log then arrives into
// DiagLogFile), -1 no answer or refused.
int RequestLogUpload(int Kind);
// "elapsed low;elapsed high;total low;total high;f4;running;f6;", "" without reply.
void ReadDiagLogStatus(QString& S);
// The statistics stream up to the controller's DLE ETB 00: with n bytes,
// 0 < n < StatisticsLimit, Buf := n + 1 bytes, the stream from Buf[1]; n is
// returned. Otherwise 0 and Buf untouched.
int ReadStatistics(std::vector<std::uint8_t>& Buf, int Kind);
bool ResetStatistics(int Kind);  // true when the reply came

// ---- Phone book ----

// 0 accepted (the entries then reach ILinkEvents::PhoneBookEntry), -1 no answer or refused.
int ReadPhoneBook();
// The slot of the new entry; PhoneBookRefused (book full) or PhoneBookNoReply.
int WritePhoneBookEntry(const QString& Name, const QString& Firm, const QString& Number);
// Data byte 1 of the reply; PhoneBookRefused or PhoneBookNoReply.
int DeletePhoneBookEntry(int Slot);

// ---- Radio fixed parts ----

// "rfp;status;sync;part number;pcs;", "" without reply.
void ReadRfpData(int Rfp, QString& S);
// 1 and the read reply in Rec.FData (at most MaxReadValues values; FData[1]
// says how many were kept); -1.
int ReadRfpEvent(TRfpEventRecord& Rec);
// 1 and the write echo and status in Rec; -1.
int WriteRfpEvent(TRfpEventRecord& Rec);
// The RFP events the Preferences pages read and write, one value byte each.
constexpr std::uint32_t RfpEventSlotMode = 15;  // 0 even slots, 1 odd slots
constexpr std::uint32_t RfpEventFreqHop = 58;   // the 2.4 GHz frequency hopping mode
// The controller's answer to a one-value RFP event read or write.
struct TRfpEventAnswer {
  bool Replied = false;       // false: no (usable) reply; the rest is 0
  std::uint8_t EchoRfp = 0;   // the RFP the answer names
  std::uint8_t Status = 0;    // 0 done, 1 no contact to the RFP, 2 read error, another value an error
  bool HasValue = false;      // a read answer carried a value byte
  std::uint8_t Value = 0;     // that value byte
  bool operator==(const TRfpEventAnswer&) const = default;
};
// ReadRfpEvent / WriteRfpEvent of value count 1 for RFP Rfp.
TRfpEventAnswer ReadRfpEventValue(int Rfp, std::uint32_t Event);
TRfpEventAnswer WriteRfpEventValue(int Rfp, std::uint32_t Event, std::uint8_t Value);
// 0 the controller took it and raw block mode follows; -1.
int RequestRfpFlashLoad(std::uint8_t M1, std::uint8_t M2, std::uint8_t M3, std::uint8_t M4, std::uint8_t M5,
                        std::uint8_t M6, std::uint8_t M7, std::uint8_t M8);

// ---- ISDN/VoIP users (Slot 0 master or solo card, 8 slave card) ----

// 1 created; 0 refused (its error flags shown); -1 no reply. Number 0 lets
// the controller choose the PPID, n > 0 asks for PPID n - 1.
int CreateNicUser(const QString& Ipei, const QString& LocalNo, const QString& StandbyText, const QString& AcNo,
                  std::uint8_t Slot, std::uint16_t Number);
// Mode 1 by LocalNo, 2 by position Index, 3 by Ipei. 1 a user was returned
// (Rec filled); 0 no user at that key (kind, key and status stored, the rest
// of Rec kept); -1 no reply (Rec untouched). Never raises.
int ReadNicUser(int Mode, int Index, const QString& LocalNo, const QString& Ipei, TNicUserRecord& Rec);
// Changes the user LocalNo. 1 done: Sel takes the edit fields' texts and
// "Number: <LocalNo> changed to: <new> with success." is shown; 0 refused
// (its error flags shown); -1 no reply.
int EditNicUser(const QString& LocalNo, const QString& NewLocalNo, const QString& StandbyText, const QString& AcNo,
                std::uint8_t Slot, const TNicEditFields& Fields, TNicSelection& Sel);
// Deletes the user named by LocalNo, else by Ipei, else by its position
// Index. -1 no reply; 1 deleted, 0 refused. By local number or IPEI the
// outcome is shown ("Local number: n is deleted!" or the error flags); by
// position nothing is shown.
int DeleteNicUser(const QString& LocalNo, std::uint16_t Index, const QString& Ipei);

// Deletes the user at position Index without showing anything: the
// controller's error byte (0 deleted, 01 nobody there), -1 no reply.
int DeleteNicPosition(std::uint16_t Index);

// ---- CLIP ----

int WriteClip(std::uint8_t Value);  // 1 the reply came, -1
int ReadClip();                     // the CLIP decoding byte, -1
