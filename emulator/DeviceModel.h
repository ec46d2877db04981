#pragma once
// The emulated controller's configurable state and its answers to the
// console, system, IWU card and line requests. Writes change the state, so
// what the program wrote can be read back. Tests set the state directly and
// can make any request be refused, left unanswered, answered in command mode
// or answered with a reply of their own (short or malformed ones included).
// Attach() makes it the emulator's request handler.
#include <QByteArray>
#include <QObject>
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "emulator/Emulator.h"
#include "emulator/QdvHandsets.h"
#include "emulator/Recogniser.h"
#include "emulator/Wire.h"

namespace zemu {

class DeviceModel {
 public:
  struct Identity {
    QByteArray partNumber = "72810300";
    QByteArray flashEdition = "F1.00";
    QByteArray bootEdition = "B1.00";
    QByteArray ari = "ARI0001";  // the slave's part: its own ARI
    QByteArray date = "0112";
    QByteArray time = "1030";
  };
  struct User {
    QByteArray name, localNo, standbyText, presentationText, serialNo, acNo;
  };
  struct PpData {
    bool present = false;
    QByteArray partNo = "PN000000";  // eight characters
    QByteArray pcs = "PCS0";
  };
  struct Card {
    bool present = false;
    std::uint8_t status = 0;
    std::uint8_t typeCode = 7;
    std::array<std::uint8_t, 10> values{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::array<std::optional<User>, 8> users;
    std::array<PpData, 8> pp;
  };
  // A user of the ISDN/VoIP card, at its position.
  struct NicUser {
    QByteArray localNo, ipei, standbyText, acNo;
    std::uint8_t slot = 0;
    std::uint16_t ppid = 0;
    QByteArray partNumber = "PN1", pcs = "P1";
  };
  // The diagnostic log: its running state and hours. Elapsed hours run at
  // diagHoursPerSecond of the emulator's real time (time-accelerated).
  struct DiagLog {
    bool running = false;
    std::uint8_t location = 0;  // 0 controller, 1 PC
    std::uint8_t kind = 0;      // 20 traffic, 21 trace, 22 both
    std::uint16_t totalHours = 0;
    double hoursPerSecond = 60.0;
    std::uint16_t f4 = 0, f6 = 0;
  };
  // An RFP: its data and its events (by event number, the value bytes: 58
  // the frequency hopping mode, any byte, unknown ones such as 1 or 6
  // included; 15 the slot mode in effect).
  struct Rfp {
    bool installed = true;
    std::uint8_t status = 0;  // 0 normal, 2 link down, 3 no PCS
    std::uint8_t sync = 1;
    QByteArray partNo = "SW123456";  // eight characters
    QByteArray pcs = "PCS1";
    std::map<std::uint32_t, QByteArray> events;
    // The status of this RFP's event answers (0 done, 2 read error, ...);
    // an RFP that is not installed answers 1.
    std::uint8_t eventStatus = 0;
    // A slot mode (event 15) written since the last restart: the RFP takes
    // it when the controller restarts; reads give the mode in effect.
    std::optional<QByteArray> pendingSlotMode;
  };
  static constexpr std::uint32_t SlotModeEvent = 15;
  struct PhoneEntry {
    QByteArray name, firm, number;
  };
  struct NicPart {
    std::uint8_t valid = 1;
    std::uint16_t allowedUsers = 64;
    std::uint32_t info1 = 0;
    std::uint32_t info2 = 0;
  };
  // System kinds of the identity list.
  enum class Layout {
    Solo,         // fields 1-4, mode 0, date, time
    MasterSlave,  // ... mode 1, date, time, then the slave's seven fields
    AtSlave,      // mode 2: the PC is attached to the slave
    Small,        // fields 1-4, date, time; no mode
    ShortList,    // fields 1-4 only
  };

  DeviceModel();

  // ---- State (set freely by tests) ----
  Layout layout = Layout::Solo;
  Identity identity;
  Identity slave;
  QByteArray password = "secret";
  QByteArray exchangeCode = "12";
  char ringingMode = 'A';
  std::array<std::uint8_t, 4> dateTimeBcd{0x25, 0x12, 0x13, 0x45};  // day, month, hour, minute
  std::uint8_t statusLevel = 0;
  char subscription = 'D';
  QByteArray stationStatus;       // per RFP: link flag, CDV high, CDV low
  QByteArray slaveStationStatus;
  std::uint8_t newCallsBlocked = 0;
  std::uint8_t impedance = 0;
  std::uint8_t linkSystemResult = 0;
  bool restartAfterCableDelays = false;
  // A cable-delay measurement sends these status lines (25 24) once the PC
  // has set a status level, and, with
  // restartAfterCableDelays, restarts this long after its acceptance.
  QList<QByteArray> cableDelayLines{"Cable delay measurement started", "Cable delay measurement finished"};
  int cableDelayRestartMs = 3000;
  // The delay a measurement finds on the cable of RFP r (0-15 master, 16-31
  // slave); it replaces that RFP's value in the station status when the RFP's
  // link is up and the measurement covers it.
  std::array<std::uint16_t, 32> measuredCableDelays = [] {
    std::array<std::uint16_t, 32> d{};
    for (std::size_t r = 0; r < d.size(); ++r) d[r] = static_cast<std::uint16_t>(0x0180 + 0x11 * r);
    return d;
  }();
  std::array<Card, 16> cards;  // 0-7 master, 8-15 slave; the smaller model's card (code B0) is card 0
  // Card status: solo (one part) or master with the slave part sent afterwards.
  bool nicMaster = false;
  NicPart nicMasterPart;
  NicPart nicSlavePart;
  std::map<int, NicUser> nicUsers;  // by position
  // Error byte of a delete that names nobody.
  static constexpr std::uint8_t NicNoSuchUser = 0x01;
  // EEPROM image: the blocks, each with its address; header data byte 4 = last index.
  struct EepromBlock {
    std::uint32_t address = 0;
    QByteArray bytes;  // at most 235
  };
  std::vector<EepromBlock> eeprom;
  std::uint8_t eepromError = 0;
  // Transfers: the flash download (24 2C) and the EEPROM restore (24 2B)
  // read framed blocks raw once accepted. A block is acknowledged when its
  // checksum is the sum of its length, address and data bytes and its length
  // matches; a restore writes each acknowledged block into the EEPROM image,
  // which its acceptance emptied.
  enum class Transfer { None, Flash, Restore };
  Transfer transfer = Transfer::None;   // the transfer the last request opened (other blocks are acknowledged)
  std::vector<QByteArray> transferBlocks;  // acknowledged blocks (de-doubled bodies), in order
  std::map<int, int> nakBlock;           // block n (from 0) is refused this many times first
  int silentAfterBlocks = -1;            // no verdict any more once this many were acknowledged (RFP code load too)
  // With silentAfterBlocks: once silent, the controller hangs in block mode;
  // it takes no end sequence and answers no poll until it is power-cycled
  // (Emulator::Reset).
  bool hangInBlockMode = false;
  int blockVerdicts = 0;                 // verdicts given in this transfer (06 and 15)
  // In text command mode the controller asks the PC for a flash download
  // (LF DLE x, x not 0); after the PC's 06 it takes the blocks as a flash
  // download's and restarts at the PC's end sequence.
  void RequestFlashDownload(std::uint8_t x = 0x05);
  // Diagnostic logs: the running log, and the stored logs (by kind 0x20
  // traffic, 0x21 trace) as the entry bytes of their blocks. A kind without
  // stored log is not answered.
  DiagLog diagLog;
  std::map<std::uint8_t, std::vector<QByteArray>> storedLogs;
  // A log started with location 1 (PC) streams these blocks (their entry
  // bytes) while it runs, then its end report 27 22.
  std::vector<QByteArray> streamedLog;
  // Statistics: the payload of each type 0x20-0x26 per unit (0x20 solo,
  // 0x21 master, 0x22 slave; a master/slave layout sends both of its units),
  // and how many 27 24 frames each unit sends.
  // A type without payload here is answered with the end of the stream alone.
  std::map<std::uint8_t, QByteArray> statistics;
  int statisticsFramesPerUnit = 1;
  // A payload of each type 0x20-0x26, laid out as the controller lays it out.
  static std::map<std::uint8_t, QByteArray> SampleStatistics();
  // Logs and statistics of a master/slave system's slave unit, by kind or
  // type (the master's own when absent). A master/slave log is sent as the
  // master's part (unit 21, blocks 0..N1), then the slave's (unit 22).
  std::map<std::uint8_t, std::vector<QByteArray>> slaveStoredLogs;
  std::map<std::uint8_t, QByteArray> slaveStatistics;
  // The log type of a traffic log's blocks: 0x20 PP or 0x21 RFP records (a
  // trace log's are 0x22).
  std::uint8_t trafficLogType = 0x20;
  // A streamed log sends one block every streamBlockMs (real time) while it
  // runs, then 27 22; 0 queues them all at the start.
  int streamBlockMs = 0;
  // Phone book: numbered slots from 1 up to its capacity.
  std::map<int, PhoneEntry> phoneBook;
  int phoneBookCapacity = 20;
  // RFPs by number; an RFP that is not in the map is not installed.
  std::map<int, Rfp> rfps;
  // Echo this RFP number in event replies instead of the one asked for.
  std::optional<std::uint8_t> wrongRfpEcho;
  // The RFP code load after an RFP flash-load request (28 2A): the masks
  // asked for and every raw block taken (its body, de-doubled), the boot image's
  // records and then the RFP code records. After the PC's end (10 04 00) the
  // controller loads the chosen RFPs and restarts, rfpLoadMsPerRfp for each
  // chosen RFP later; while a status level is set it reports each RFP it
  // starts loading as a status line (25 24, "Loading code into RFP n"). The
  // n-th block read (0-based, refusals counted) is refused with 15 when n is
  // in refuseRfpBlocks.
  struct RfpCodeLoad {
    std::array<std::uint8_t, 8> masks{};
    std::vector<QByteArray> blocks;
    int blocksRead = 0;
    bool ended = false;
  };
  std::optional<RfpCodeLoad> rfpCodeLoad;
  int rfpLoadMsPerRfp = 3000;
  std::vector<int> refuseRfpBlocks;
  // ISDN/VoIP users: the most the card takes, and error flags that a create
  // or edit gets whatever it asks (0: the model's own checks).
  int nicCapacity = 64;
  std::uint8_t nicForcedError = 0;
  // Positions whose read or delete by position gets no answer, and error
  // bytes that a delete by position gets (the user stays).
  std::set<int> nicSilentPositions;
  std::map<int, std::uint8_t> nicDeleteErrors;
  // How a read that finds a user names it in the reply: 1 by its local
  // number, 2 by its position, 3 by its IPEI, whatever the request's key;
  // 0 by the request's own key. Only kind 1 carries the local number.
  std::uint8_t nicReadReplyKind = 0;
  std::uint8_t clip = 0x0A;
  // The result byte of a date-and-time write (24 2F); a non-zero one leaves
  // the date and time unchanged.
  std::uint8_t dateTimeWriteResult = 0;
  // The smaller model's ring delay in 20 ms units, as the last command-mode
  // line "Y n" set it; -1 until one came.
  int ringerDelay = -1;
  // Command-mode diagnostics and EEPROM clear. "t" lists the RFPs of the unit
  // the command mode was entered for (16-31 for unit 2), "v" their PCS
  // versions; "E" asks for the erase code, and the next line is checked
  // against eraseCode (echoed, then "EEPROM cleared" or a refusal); "R1" and
  // "R2" restart a unit (recorded). A line in silentLines gets no answer
  // ("" is the lone CR after the entry).
  QByteArray eraseCode = "4711";
  int commandUnit = 0;             // 0 plain entry, 1 or 2 the unit's entry
  bool eraseCodeAwaited = false;
  int eepromClears = 0;            // erases done with the right code
  std::vector<int> unitRestarts;   // units "R1" / "R2" restarted, in order
  std::set<QByteArray> silentLines;

  // ---- Per-request behaviour (by class and command) ----
  // 00 06, then 10 17 status instead of the reply.
  void Refuse(std::uint8_t cls, std::uint8_t cmd, std::uint8_t status = 1);
  // Nothing at all.
  void Silence(std::uint8_t cls, std::uint8_t cmd);
  // Text as a controller in command mode would send it, instead of 00 06.
  void AnswerInCommandMode(std::uint8_t cls, std::uint8_t cmd, const QByteArray& text = "\r\n>");
  // The reply frame is replaced by the given one (any class, command, L and
  // data); the state is not changed.
  void ReplyWith(std::uint8_t cls, std::uint8_t cmd, const Frame& reply);
  // Any answer of the emulator.
  void AnswerWith(std::uint8_t cls, std::uint8_t cmd, const zemu::Answer& answer);
  // Back to the model's own answer.
  void Normal(std::uint8_t cls, std::uint8_t cmd);
  void ClearOverrides() { FOverrides.clear(); }

  // ---- Answers ----
  // Installs this model as the emulator's request handler and command-mode
  // text handler (the model must outlive the emulator's use of it).
  void Attach(Emulator& emulator);
  // The answer to one command-mode line (without its CR): "Y n" with n 0-255
  // sets the ring delay; every line gets the prompt.
  QByteArray CommandLine(const QByteArray& line);
  // The model's answer to one request (overrides applied). A card status
  // read of a master also hands the slave part to unsolicited().
  zemu::Answer Respond(const Unit& request, const std::function<void(const Frame&)>& unsolicited = {});

  // The handsets of the QDV service (class 21 requests), made by Attach;
  // null before.
  QdvHandsets* Qdv() const { return FQdv.get(); }

  // Every request answered, in order.
  const std::vector<Unit>& Requests() const { return FRequests; }
  void ClearRequests() { FRequests.clear(); }

  // Card number of a card code ('0'-'7', 88-8F, and B0 for the smaller
  // model's card, which is card 0 here); -1 for anything else.
  static int CardOfCode(std::uint8_t code);
  static int LineOfCode(std::uint8_t code);
  static std::uint8_t CardCode(int card) { return std::uint8_t(card <= 7 ? 0x30 + card : card + 0x80); }

 private:
  bool SmallSystemLayout() const { return layout == Layout::Small; }
  // A restart the controller was asked for: the RFPs take their pending slot modes.
  void RestartRfps();
  zemu::Answer Own(const Unit& r);
  zemu::Answer System(const Unit& r);
  zemu::Answer Cards(const Unit& r);
  zemu::Answer Lines(const Unit& r);
  zemu::Answer NicUsers(const Unit& r);
  zemu::Answer NicDelete(const Unit& r);
  zemu::Answer NicCreate(const Unit& r);
  zemu::Answer NicRead(const Unit& r);
  zemu::Answer NicEdit(const Unit& r);
  zemu::Answer Logs(const Unit& r);
  zemu::Answer PhoneBook(const Unit& r);
  zemu::Answer Rfps(const Unit& r);
  std::uint16_t DiagElapsedHours();
  // The blocks of a log of kind (20 traffic, 21 trace): its parts by unit.
  std::vector<Frame> LogFrames(std::uint8_t kind, const std::vector<QByteArray>& blocks) const;
  void StreamLog(const std::vector<Frame>& frames);
  std::optional<bool> RawBlock(const Unit& block);
  std::optional<int> EndOfTransfer();
  // A block got no verdict (silentAfterBlocks): the silence begins.
  std::nullopt_t FallSilentInBlocks();
  double TimeScale() const { return FAttached.emulator ? FAttached.emulator->TimeScale() : 1.0; }
  std::vector<Frame> StatisticsStream(std::uint8_t type) const;
  QByteArray IdentityList() const;
  QByteArray LineReply(std::uint8_t cardCode, std::uint8_t lineCode, int card, int line) const;
  QByteArray EepromReply(std::size_t block) const;
  zemu::Answer StartTransfer(const Unit& r);
  std::optional<bool> TransferBlock(const Unit& block);
  User* FindLocal(const QByteArray& localNo, int* card = nullptr, int* line = nullptr);

  struct Override {
    zemu::Answer answer;
    std::optional<QByteArray> commandText;
  };
  std::map<std::pair<std::uint8_t, std::uint8_t>, Override> FOverrides;
  std::shared_ptr<QdvHandsets> FQdv;
  std::vector<Unit> FRequests;
  std::vector<Frame> FSlaveParts;  // to send once the request's answer is over (card status, streams, status lines)
  QElapsedTimer FDiagClock;
  // The emulator Attach installed the model on; a model assigned anew (tests
  // reset the state that way) stays attached.
  struct AttachedTo {
    Emulator* emulator = nullptr;
    AttachedTo() = default;
    AttachedTo(AttachedTo&&) noexcept {}
    AttachedTo& operator=(AttachedTo&&) noexcept { return *this; }
  };
  AttachedTo FAttached;
  std::unique_ptr<QObject> FLogStream;        // the timers of a streamed log end with it
  bool FRfpLoading = false;                   // raw blocks now belong to an RFP code load
  bool FHungInBlocks = false;                 // hangInBlockMode met its silence in this transfer
  std::unique_ptr<QObject> FRfpLoadLines;     // the status lines of a running RFP load end with it
  bool FMeasuring = false;         // a cable-delay measurement awaits the status level
  // Stores the measured delays of the RFPs whose bit is set (bit r of the
  // 32-bit mask: RFP r).
  void MeasureCableDelays(std::uint32_t rfps);
};

// The texts of a request's data: split at each 00 (a trailing piece without
// 00 is kept as well).
std::vector<QByteArray> SplitTexts(const QByteArray& data);

}  // namespace zemu
