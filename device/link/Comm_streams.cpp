// The standard consumers of the receive engine: the frames the controller
// sends on its own, the diagnostic-log blocks, the command-mode text, the
// capture of a device dump and the modem text of the dialler.
//
// Each unsolicited frame arrives alone in RcvBuf[1..RcvCount] (de-doubled).
// The text paths get the raw received bytes not yet handled and return how
// many they took; bytes they hold back (a start sequence or a DLE pair that
// is not complete yet) come again, with the next read behind them.
//
// Message boxes are shown after the engine has returned (a queued call), and
// no unit is handled while one is open. "The Diagnostic log is finished" is
// shown before its frame is acknowledged, so the controller waits for the
// user; the others come after their acknowledgement.
#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <QTimer>
#include <algorithm>

#include "device/api/NicCardStatus.h"
#include "device/events/DeviceTexts.h"
#include "device/events/LinkEvents.h"
#include "device/link/Comm_internal.h"
#include "device/link/Comm_qdv.h"
#include "device/link/Comm_unit.h"
#include "device/protocol/Protocol.h"
#include "platform/DateTimeText.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/ItemList.h"
#include "platform/Paths.h"

TStreamState Streams;
TDiagLogFiles DiagLogFiles;

// ---------------------------------------------------------------------------
// The log file

struct TDiagLogFile::Impl {
  QFile file;
  QBuffer buffer;
  QIODevice* device = &file;
};

TDiagLogFile::TDiagLogFile() : FImpl(std::make_unique<Impl>()) {}
TDiagLogFile::~TDiagLogFile() = default;

bool TDiagLogFile::Open(const QString& Path) {
  Close();
  FFailed = false;
  FError.clear();
  FReason.clear();
  FImpl->device = &FImpl->file;
  FImpl->file.setFileName(Path);
  plat::RemoveStaleTempFilesBeside(Path);
  // Unbuffered: a block that cannot be written fails at once, not some blocks later.
  if (FImpl->file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) return true;
  FileFailed(QStringLiteral("Cannot create"));
  return false;
}

void TDiagLogFile::OpenInMemory() {
  Close();
  FFailed = false;
  FError.clear();
  FReason.clear();
  FImpl->device = &FImpl->buffer;
  FImpl->buffer.setData(QByteArray());
  FImpl->buffer.open(QIODevice::WriteOnly);
}

QByteArray TDiagLogFile::Contents() const { return FImpl->buffer.data(); }

void TDiagLogFile::Close() {
  if (!FImpl->device->isOpen()) return;
  if (FImpl->device == &FImpl->buffer) {
    FImpl->buffer.close();
    return;
  }
  if (!FImpl->file.flush()) FileFailed(QStringLiteral("Cannot write"));
  FImpl->file.close();
}

bool TDiagLogFile::IsOpen() const { return FImpl->device->isOpen(); }

bool TDiagLogFile::Write(const std::uint8_t* Data, int Count) {
  if (!IsOpen()) {
    Fail(QStringLiteral("the file is not open"));
    return false;
  }
  if (Count <= 0) return true;
  if (FImpl->device->write(reinterpret_cast<const char*>(Data), Count) == Count) return true;
  if (FImpl->device == &FImpl->file)
    FileFailed(QStringLiteral("Cannot write"));
  else
    Fail(FImpl->device->errorString());
  return false;
}

void TDiagLogFile::FileFailed(const QString& what) {
  Fail(QStringLiteral("%1: %2").arg(QFileInfo(FImpl->file.fileName()).absoluteFilePath(), FImpl->file.errorString()));
  FError = what + QLatin1Char(' ') + FReason;
}

void TDiagLogFile::Fail(const QString& reason) {
  FReason = reason;
  FError = reason;
  FFailed = true;
}

// ---------------------------------------------------------------------------
// Shared helpers

namespace {

using namespace proto;

// A box after the frame's acknowledgement; the link waits until it is closed.
void ShowAfterAck(const QString& message) {
  AckRxFrame();
  comm::ShowHoldingLink(message, false);
}

void AddQdvMemoLine(const QString& line) { Events().AddQdvStatusLine(line); }

QString ReasonText(std::uint8_t reason) {
  switch (reason) {
    case 0x00: return DeviceText(TDeviceText::CommText6);
    case 0x02: return DeviceText(TDeviceText::CommText7);
    case 0x03: return DeviceText(TDeviceText::CommText8);
    case 0x04: return DeviceText(TDeviceText::CommText9);
    case 0x05: return DeviceText(TDeviceText::CommText10);
    case 0x06: return DeviceText(TDeviceText::CommText11);
    default: return DeviceText(TDeviceText::CommText12);
  }
}

// The data of the frame in RcvBuf: data byte k is RcvBuf[5 + k].
struct FrameData {
  int L = 0;
  int at(int k) const { return k < L ? Link.RcvBuf[5 + k] : 0; }
  // A NUL-ended text from data byte *k on; it also ends with the data.
  QString text(int& k) const {
    const int start = k;
    while (k < L && Link.RcvBuf[5 + k] != 0) ++k;
    const QString t = plat::FromCp1252(Link.RcvBuf.data() + 5 + start, static_cast<std::size_t>(k - start));
    if (k < L) ++k;  // the NUL
    return t;
  }
};

FrameData Data() {
  FrameData d;
  d.L = std::clamp(std::min<int>(Link.RcvBuf[4], Link.RcvCount - FrameOverhead), 0, MaxFrameDataLength);
  return d;
}

// The destination value of the frame's local number, when it is one.
std::optional<std::int64_t> LocalNumber(const QString& text) { return QdvDestination(text); }

// ---------------------------------------------------------------------------
// Unsolicited frames

void QdvPartAcknowledged() {
  FrameData d = Data();
  int k = 0;
  const auto number = LocalNumber(d.text(k));
  if (!number) return;
  if (const int n = QdvSlotFor(*number)) {
    TQdv_Msg& m = *QdvSlot(n);
    if (m.FCurrentPart < std::min(m.FPartCount, 7)) {
      ++m.FCurrentPart;
      m.FSendPending = true;
    }
  }
}

void QdvStepped() {
  FrameData d = Data();
  int k = 0;
  const auto number = LocalNumber(d.text(k));
  if (!number) return;
  const int direction = d.at(k);
  if (const int n = QdvSlotFor(*number)) {
    TQdv_Msg& m = *QdvSlot(n);
    if (direction == '<' && m.FCurrentPart > 0) {
      --m.FCurrentPart;
      m.FSendPending = true;
    } else if (direction == '>' && m.FCurrentPart < std::min(m.FPartCount, 7)) {
      ++m.FCurrentPart;
      m.FSendPending = true;
    }
  }
}

void QdvReleased() {
  FrameData d = Data();
  int k = 0;
  const QString local = d.text(k);
  const std::uint8_t type = static_cast<std::uint8_t>(d.at(k));
  Streams.QdvReleaseType = type;
  const auto number = LocalNumber(local);
  if (!number) return;
  if (const int n = QdvSlotFor(*number)) {
    if (type != 0)
      QdvSlotReleaseFailed(n, type);
    else
      QdvSlotReleased(n);
    return;
  }
  QdvPageCallReleased(local, type);
}

void PpMenuReleased() {
  const FrameData d = Data();
  const std::uint8_t reason = d.L > 0 ? static_cast<std::uint8_t>(d.at(d.L - 1)) : 0;
  ShowAfterAck(DeviceText(TDeviceText::CommText31) + QLatin1Char(' ') + ReasonText(reason));
}

void OutgoingMessage() {
  FrameData d = Data();
  int k = 6;
  const QString sender = d.text(k), destination = d.text(k), text = d.text(k), callback = d.text(k);
  AddQdvMemoLine(DeviceText(TDeviceText::CommText29) + QLatin1Char(' ') +
                 DeviceText(TDeviceText::CommText25) + QStringLiteral(": ") + sender + QLatin1Char(' ') +
                 DeviceText(TDeviceText::CommText26) + QStringLiteral(": ") + destination + QLatin1Char(' ') +
                 DeviceText(TDeviceText::CommText27) + QStringLiteral(": ") + text + QLatin1Char(' ') +
                 DeviceText(TDeviceText::CommText28) + QStringLiteral(": ") + callback);
}

void LogFinished() {
  if (DiagLogFileRef) {
    Link.DiagLogFinished = true;
    DiagLogFileRef->Close();  // the streamed log is complete
  }
  // Acknowledged when the user has closed the box.
  comm::ShowHoldingLink(DeviceText(TDeviceText::CommText13), true);
}

int CopyToEventBuf() {
  const int n = std::clamp(Link.RcvCount, 0, EventBufSize);
  std::copy_n(Link.RcvBuf.begin() + 1, n, Streams.EventBuf.begin());
  return n;
}

void StatusLine() {
  AckRxFrame();
  Streams.EventLen = CopyToEventBuf();
  if (LinkConsumers.OnEventFrame) LinkConsumers.OnEventFrame(Streams.EventBuf.data(), Streams.EventLen);
}

void NicCardStatus() {
  const int n = CopyToEventBuf();
  StoreNicCardStatus(::NicCardStatus, Streams.EventBuf.data(), n);
  Streams.EventLen = n;
}

void AlarmEvent() {
  AckRxFrame();
  AddQdvMemoLine(QStringLiteral("Alarm or In/Out of Charger at %1!").arg(DateTimeText()));
}

void NotAvailable() { ShowAfterAck(DeviceText(TDeviceText::CommText14)); }

// A log block: one record in the file - the two header bytes of the log's
// block 0, the log data and the frame's own DLE RS and sum byte.
void DiagLogBlock() {
  const FrameData d = Data();
  const int block = d.at(0) | d.at(1) << 8;
  const int last = d.at(2) | d.at(3) << 8;
  if (d.L < (block == 0 ? 12 : 4)) {
    comm::TraceLine(QStringLiteral("--> ") + comm::HexBytes(Link.RcvBuf.data() + 1, Link.RcvCount) +
                    QStringLiteral(" log block too short, dropped"));
    return;
  }
  if (block == 0) {
    Streams.DiagHdr1 = d.at(10);
    Streams.DiagHdr2 = d.at(11);
  }
  const int from = block == 0 ? 17 : 9;
  // A download has the blocks while it runs; otherwise they belong to a log
  // streamed into a PC file.
  TDiagLogFile& file = !DiagLogFile.IsOpen() && DiagLogFileRef && DiagLogFileRef->IsOpen() ? *DiagLogFileRef : DiagLogFile;
  if (!Streams.DiagLogFailed) {
    const std::uint8_t hdr[2] = {static_cast<std::uint8_t>(Streams.DiagHdr1), static_cast<std::uint8_t>(Streams.DiagHdr2)};
    const bool written = file.Write(hdr, 2) && file.Write(Link.RcvBuf.data() + from, Link.RcvCount - from + 1);
    ++Streams.DiagBlocksWritten;
    if (!written) {
      Streams.DiagLogFailed = true;
      Link.DiagLogDone = true;  // the download ends here
      comm::TraceLine(QStringLiteral("log block not written: ") + file.LastError());
      if (!file.IsOpen()) {
        ShowAfterAck(DeviceText(TDeviceText::CommText2));
        return;
      }
      AckRxFrame();
      // A file that cannot be written is switched off until the next log
      // is started; the link goes on acknowledging the blocks.
      const QString reason = file.LastReason();
      file.Close();
      comm::FileWriteFailed(DeviceText(TDeviceText::CommText2) + QStringLiteral(": ") + reason);
      return;
    }
  }
  if ((Streams.DiagHdr1 == 0x20 || Streams.DiagHdr1 == 0x22) && block >= last) Link.DiagLogDone = true;
}

void Unsolicited(TRxFrameKind kind) {
  switch (kind) {
    case TRxFrameKind::QdvPartAck: QdvPartAcknowledged(); break;
    case TRxFrameKind::QdvStep: QdvStepped(); break;
    case TRxFrameKind::QdvRelease: QdvReleased(); break;
    case TRxFrameKind::PpMenuReleased: PpMenuReleased(); break;
    case TRxFrameKind::OutgoingMessage: OutgoingMessage(); break;
    case TRxFrameKind::DiagLogFinished: LogFinished(); break;
    case TRxFrameKind::PhoneBookEntry:
      Events().PhoneBookEntry(Link.RcvBuf.data() + 1, Link.RcvCount);
      break;
    case TRxFrameKind::StatusLine: StatusLine(); break;
    case TRxFrameKind::NicCardStatus: NicCardStatus(); break;
    case TRxFrameKind::AlarmEvent: AlarmEvent(); break;
    case TRxFrameKind::NotAvailable: NotAvailable(); break;
    case TRxFrameKind::DiagLogBlock: DiagLogBlock(); break;
  }
}

// ---------------------------------------------------------------------------
// Dialler text

int DialerText(const std::uint8_t* bytes, int count) {
  TItemList* list = Events().DialerLines();
  QString line;
  // The last line continues; after a line end it is the empty line that
  // stands for the line to come.
  if (list && list->Count() > 0) {
    const QString last = list->Strings(list->Count() - 1);
    if (!Streams.DialerLineDone || last.isEmpty()) {
      line = Streams.DialerLineDone ? QString() : last;
      list->Delete(list->Count() - 1);
    }
  }
  const auto add = [&] {
    if (list) list->Add(line);
    line.clear();
  };
  for (int i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[i];
    if (b == LF) {
      add();
      Streams.DialerLineDone = true;
    } else if (b != CR) {
      line += plat::FromCp1252(&b, 1);
      Streams.DialerLineDone = false;
    }
  }
  add();
  return count;
}

// ---------------------------------------------------------------------------
// Command-mode text

// What the text consumers keep between reads. The command-mode text's state
// starts afresh with the link's state (ResetStreams); the capture's file and
// name state end with each capture (EndCapture).
struct TTextConsumers {
  struct {
    bool afterLf = false;  // the last byte handled was LF: a DLE behind it starts something
    bool skipCr = false;   // a CR behind the last line end belongs to it
  } Cmd;

  // The capture's own file and how its name is being read.
  TAtomicFile CaptureFile;
  struct {
    bool discard = false;  // a refused name or a failed file: acknowledge, write nothing
    bool named = false;    // the capture was started by LF DLE 00
    QByteArray name;       // the name bytes collected so far
  } Capture;
};
TTextConsumers gText;


void DeliverLine(const QString& line, bool open) {
  if (LinkConsumers.OnCmdLine) LinkConsumers.OnCmdLine(line);
  Link.CmdLineOpen = open;
}

void WriteAck0Raw() {
  const std::uint8_t ack0[2] = {0x00, ACK};
  comm::WritePort(ack0, 2);
}

// The capture is switched off until the controller starts the next one.
void CaptureFailed(const QString& why) {
  const QString path = QDir::current().absoluteFilePath(Streams.Capture.CaptureFileName);
  comm::TraceLine(QStringLiteral("capture file ") + path + QStringLiteral(": ") + why);
  gText.CaptureFile.Discard();
  gText.Capture.discard = true;
  comm::FileWriteFailed(DeviceText(TDeviceText::lblCaptureWriteFailed).arg(path, why));
}

// The capture goes to a temporary file beside its name and replaces the name
// only when it has ended; a link of that name is never written through.
bool CreateCaptureFile() {
  const QString path = QDir::current().filePath(Streams.Capture.CaptureFileName);
  if (plat::IsSymLink(path)) {
    CaptureFailed(QStringLiteral("the name is a symbolic link"));
    return false;
  }
  if (gText.CaptureFile.Open(path)) return true;
  CaptureFailed(gText.CaptureFile.LastError());
  return false;
}

void WriteCapture(const QByteArray& bytes) {
  if (gText.CaptureFile.IsOpen() && !bytes.isEmpty() && !gText.CaptureFile.Write(bytes)) CaptureFailed(gText.CaptureFile.LastError());
}

void StartCapture(bool named, const QString& name) {
  Link.CaptureMode = true;
  Link.CommandMode = false;
  Streams.Capture.CaptureRecEnd = false;
  gText.Capture.named = named;
  gText.Capture.discard = false;
  gText.Capture.name.clear();
  if (named) {
    Streams.Capture.CaptureOpen = Streams.Capture.CaptureData = false;
    return;
  }
  Streams.Capture.CaptureFileName = name;
  Streams.Capture.CaptureData = true;
  CreateCaptureFile();
  WriteAck0Raw();
  Streams.Capture.CaptureOpen = true;
}

int CommandText(const std::uint8_t* bytes, int count) {
  QString line;
  int i = 0;
  int taken = count;
  bool modeEnded = false;
  while (i < count) {
    const std::uint8_t b = bytes[i];
    const bool skipCr = gText.Cmd.skipCr;
    gText.Cmd.skipCr = false;
    if (b == DLE && (gText.Cmd.afterLf || (i + 1 < count && bytes[i + 1] == SOH) || i + 1 == count)) {
      // A start sequence, LF DLE x or DLE SOH x, or the beginning of one.
      const bool viaLf = gText.Cmd.afterLf;
      const int need = viaLf ? 2 : 3;
      if (i + need > count) {
        taken = i;  // wait for the rest of it
        break;
      }
      if (viaLf || bytes[i + 1] == SOH) {
        const std::uint8_t x = bytes[i + need - 1];
        gText.Cmd.afterLf = false;
        i += need;
        if (!line.isEmpty()) DeliverLine(line, true), line.clear();
        if (viaLf && x == 0x00) {
          StartCapture(true, QString());
        } else if (viaLf) {
          Events().StartCommandModeTimer();
        } else if (x == 0x20 || x == 0x21) {
          StartCapture(false, QString::fromLatin1(x == 0x20 ? "Debug.dmp" : "zolt.log"));
        }
        if (Link.CaptureMode) {
          taken = i;
          modeEnded = true;
          break;
        }
        continue;
      }
    }
    gText.Cmd.afterLf = false;
    if (b == LF || b == CR) {
      if (b == CR && skipCr) {
        ++i;
        continue;
      }
      DeliverLine(line, false);
      line.clear();
      gText.Cmd.afterLf = b == LF;
      gText.Cmd.skipCr = true;
    } else {
      line += plat::FromCp1252(&b, 1);
    }
    ++i;
  }
  if (!modeEnded && !line.isEmpty()) DeliverLine(line, true);
  return taken;
}

// ---------------------------------------------------------------------------
// Capture

void CaptureEnded() {
  if (gText.CaptureFile.IsOpen() && !gText.CaptureFile.Commit()) CaptureFailed(gText.CaptureFile.LastError());
  Link.CaptureMode = false;
  Link.CommandMode = true;
}

// The name of a named capture: a leading byte, the name, NUL.
int CaptureNaming(const std::uint8_t* bytes, int count) {
  if (gText.Capture.name.isEmpty() && bytes[0] == DLE) {
    if (count < 2) return 0;
    if (bytes[1] == RS) {
      if (!CaptureNameAllowed(Streams.Capture.CaptureFileName)) {
        comm::TraceLine(QStringLiteral("capture without a usable name; the dump is not written"));
        gText.Capture.discard = true;
      }
      WriteAck0Raw();
      Streams.Capture.CaptureOpen = true;
    } else if (bytes[1] == EOT) {
      Link.CaptureMode = false;
      Link.CommandMode = true;
    } else {
      comm::TraceLine(QStringLiteral("--> ") + comm::HexBytes(bytes, 2) + QStringLiteral(" capture name expected"));
    }
    return 2;
  }
  constexpr int MaxNameBytes = 256;
  for (int i = 0; i < count; ++i) {
    if (bytes[i] != 0x00 || gText.Capture.name.isEmpty()) {
      gText.Capture.name.append(static_cast<char>(bytes[i]));
      if (gText.Capture.name.size() > MaxNameBytes) {
        comm::TraceLine(QStringLiteral("capture name too long, dropped"));
        gText.Capture.name.clear();
      }
      continue;
    }
    const QString name = PlainCaptureName(plat::FromCp1252(gText.Capture.name.mid(1)));
    gText.Capture.name.clear();
    if (CaptureNameAllowed(name)) {
      Streams.Capture.CaptureFileName = name;
    } else {
      comm::TraceLine(QStringLiteral("capture name \"%1\" refused; the dump is not written").arg(name));
      gText.Capture.discard = true;
    }
    WriteAck0Raw();
    Streams.Capture.CaptureOpen = true;
    return i + 1;
  }
  return count;
}

int CaptureBytes(const std::uint8_t* bytes, int count) {
  if (!Streams.Capture.CaptureOpen) return CaptureNaming(bytes, count);
  if (!Streams.Capture.CaptureData) {
    Streams.Capture.CaptureData = true;
    if (!gText.Capture.discard) CreateCaptureFile();
  }
  QByteArray out;
  int i = 0;
  bool ended = false;
  while (i < count) {
    const std::uint8_t b = bytes[i];
    if (b != DLE) {
      out.append(static_cast<char>(b));
      ++i;
      continue;
    }
    if (i + 1 == count) break;  // held until its partner comes
    const std::uint8_t next = bytes[i + 1];
    if (next == DLE) {
      out.append(static_cast<char>(DLE));
      i += 2;
    } else if (next == RS) {
      i += 2;
      WriteCapture(out);
      out.clear();
      SendAck0();
      Streams.Capture.CaptureRecEnd = true;
    } else if (next == EOT && (!gText.Capture.named || Streams.Capture.CaptureRecEnd)) {
      i += 2;
      ended = true;
      break;
    } else {
      out.append(static_cast<char>(DLE));
      ++i;
    }
  }
  WriteCapture(out);
  if (ended) CaptureEnded();
  return i;
}

}  // namespace

// ---------------------------------------------------------------------------

QString PlainCaptureName(const QString& Name) {
  QString n = Name;
  if (n.size() >= 2 && n[1] == QLatin1Char(':') && n[0].isLetter()) n = n.mid(2);
  const qsizetype cut = std::max(n.lastIndexOf(QLatin1Char('\\')), n.lastIndexOf(QLatin1Char('/')));
  return cut >= 0 ? n.mid(cut + 1) : n;
}

bool CaptureNameAllowed(const QString& Name) {
  const auto only = [&](auto pred) { return std::all_of(Name.begin(), Name.end(), pred); };
  if (only([](QChar c) { return c.isSpace(); }) || only([](QChar c) { return c == QLatin1Char('.'); })) return false;
  for (QChar c : Name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == QLatin1Char('/') || c == QLatin1Char('\\') ||
        c == QLatin1Char(':'))
      return false;
  // The program's own files, wherever the capture's folder is: the program,
  // its settings and backups, and what the SYSTEM folder holds.
  static const char* const own[] = {"ZOLT_Adm.ini", "Flash.qzm",     "Wheeee.txt",   "Zolthelp.hlp",
                                    "SYSTEM",       "prgdef.ini",    "LinkText.txt", "AboutText.txt",
                                    "standard.qdv", "startup.bmp",   "Ph_book.Dat",  "Zelk.Ico"};
  for (const char* f : own)
    if (Name.compare(QString::fromLatin1(f), Qt::CaseInsensitive) == 0) return false;
  const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  if (!program.isEmpty() && Name.compare(program, Qt::CaseInsensitive) == 0) return false;
  const QStringList system = QDir(plat::ProgramFile(QStringLiteral("SYSTEM"))).entryList(QDir::Files);
  if (system.contains(Name, Qt::CaseInsensitive)) return false;
  return true;
}

void EndCapture() {
  // A capture cut off leaves the file of its name as it was.
  gText.CaptureFile.Discard();
  gText.Capture = {};
  // The name of the last capture stays for what is shown of it.
  const QString name = Streams.Capture.CaptureFileName;
  Streams.Capture = TCaptureState{};
  Streams.Capture.CaptureFileName = name;
}

QString TimeOfDayText(std::int32_t MsSinceMidnight) {
  return plat::LongTimeText(QTime::fromMSecsSinceStartOfDay(MsSinceMidnight));
}

QString DateTimeText() { return plat::DateTimeText(QDateTime::currentDateTime()); }

void InstallRxConsumers() {
  LinkConsumers.DialerTextPath = DialerText;
  LinkConsumers.CommandTextPath = CommandText;
  LinkConsumers.CapturePath = CaptureBytes;
  LinkConsumers.UnsolicitedFramePath = Unsolicited;
}

namespace comm {

int StandardDialerText(const std::uint8_t* bytes, int count) { return DialerText(bytes, count); }
int StandardCommandText(const std::uint8_t* bytes, int count) { return CommandText(bytes, count); }
int StandardCapture(const std::uint8_t* bytes, int count) { return CaptureBytes(bytes, count); }
void StandardUnsolicited(TRxFrameKind kind) { Unsolicited(kind); }

void ResetStreams() {
  EndCapture();
  gText.Cmd = {};
}

}  // namespace comm
