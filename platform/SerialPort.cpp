#include "platform/SerialPort.h"

#include <utility>

#include "platform/Pump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kCarrierPollMs = 200;
constexpr int kHangupPollMs = 200;  // a dead line is noticed within a second

// The device's end is gone: a hang-up (the other end closed, the line hung
// up), an error condition, or a descriptor that is no longer valid.
bool HungUp(int fd) {
  if (fd < 0) return true;
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) < 0) return errno != EINTR;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
constexpr int kWriteWaitMs = 1000;

plat::ESerialError Failure(plat::TPortFault fault, const QString& path, const QString& reason) {
  return plat::ESerialError({fault, path, QString(), reason});
}

plat::ESerialError Unsupported(const QString& path, const QString& reason) {
  return Failure(plat::TPortFault::Other, path, reason);
}

plat::ESerialError OpenFailure(const QString& path, const QSerialPort& port) {
  if (port.error() == QSerialPort::PermissionError) {
    // Read and write access granted (to the rights the open runs with), yet
    // refused: another program holds it.
    if (::faccessat(AT_FDCWD, path.toLocal8Bit().constData(), R_OK | W_OK, AT_EACCESS) == 0)
      return Failure(plat::TPortFault::InUse, path, QStringLiteral("it is in use by another program"));
    return plat::ESerialError(plat::RefusedDevice(path));
  }
  if (port.error() == QSerialPort::DeviceNotFoundError)
    return Failure(plat::TPortFault::NotFound, path, QStringLiteral("the device does not exist"));
  return Unsupported(path, port.errorString());
}

QSerialPort::DataBits ToDataBits(int bits, const QString& path) {
  switch (bits) {
    case 5: return QSerialPort::Data5;
    case 6: return QSerialPort::Data6;
    case 7: return QSerialPort::Data7;
    case 8: return QSerialPort::Data8;
  }
  throw Unsupported(path, QStringLiteral("%1 data bits are not supported").arg(bits));
}

QSerialPort::StopBits ToStopBits(int bits, const QString& path) {
  switch (bits) {
    case 1: return QSerialPort::OneStop;
    case 2: return QSerialPort::TwoStop;
  }
  throw Unsupported(path, QStringLiteral("%1 stop bits are not supported").arg(bits));
}

QSerialPort::Parity ToParity(char parity, const QString& path) {
  switch (parity) {
    case 'N': case 'n': return QSerialPort::NoParity;
    case 'E': case 'e': return QSerialPort::EvenParity;
    case 'O': case 'o': return QSerialPort::OddParity;
    case 'M': case 'm': return QSerialPort::MarkParity;
    case 'S': case 's': return QSerialPort::SpaceParity;
  }
  throw Unsupported(path, QStringLiteral("parity '%1' is not supported").arg(QChar::fromLatin1(parity)));
}

// Closed ports that may not be deleted yet. A port's own signal may be on
// the stack when the link is closed (the received-characters handler closes
// or replaces the link), and a port must outlive its signal: such a port
// waits here and is deleted at the next open or close of any port that runs
// outside a port's signal, or when the application ends. Every other port
// is deleted as it is closed.
struct TRetiredPorts {
  int SignalDepth = 0;  // port signals on the stack (the GUI thread's)
  std::vector<std::unique_ptr<QSerialPort>> Ports;
  int Objects = 0;      // port objects not deleted yet, these and the open ones
};

TRetiredPorts& RetiredPorts() {
  static TRetiredPorts retired;
  return retired;
}

void DeleteRetiredPorts() {
  TRetiredPorts& retired = RetiredPorts();
  if (retired.SignalDepth == 0) retired.Ports.clear();
}

void RetirePort(std::unique_ptr<QSerialPort> port) {
  TRetiredPorts& retired = RetiredPorts();
  if (retired.SignalDepth == 0) {
    port.reset();
    retired.Ports.clear();
    return;
  }
  static const bool atExit = [] {
    qAddPostRoutine([] { RetiredPorts().Ports.clear(); });
    return true;
  }();
  (void)atExit;
  retired.Ports.push_back(std::move(port));
}

// Marks a port's signal on the stack for its lifetime.
class TInPortSignal {
 public:
  TInPortSignal() { ++RetiredPorts().SignalDepth; }
  ~TInPortSignal() { --RetiredPorts().SignalDepth; }
  TInPortSignal(const TInPortSignal&) = delete;
  TInPortSignal& operator=(const TInPortSignal&) = delete;
};

// A pty answers tcgetattr but has no modem lines: TIOCMGET fails on it.
bool HasModemLines(QSerialPort& port) {
  int bits = 0;
  return ::ioctl(static_cast<int>(port.handle()), TIOCMGET, &bits) == 0;
}

QString FailureMessage(const plat::TPortOpenFailure& failure) {
  if (failure.Path.isEmpty()) return QStringLiteral("Cannot open serial port: %1").arg(failure.Reason);
  return QStringLiteral("Cannot open serial port %1: %2").arg(failure.Path, failure.Reason);
}

}  // namespace

namespace plat {

ESerialError::ESerialError(const TPortOpenFailure& Failure) : ESerialError(FailureMessage(Failure), Failure) {}

ESerialError::ESerialError(const QString& Message, const TPortOpenFailure& Failure)
    : Exception(Message), FFailure(Failure) {}

TPortOpenFailure RefusedDevice(const QString& Path) {
  TPortOpenFailure failure{TPortFault::NoRight, Path, QString(), QStringLiteral("permission denied")};
  struct stat info {};
  if (::stat(Path.toLocal8Bit().constData(), &info) != 0) return failure;
  const bool groupMayUse = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  if (!groupMayUse || info.st_gid == 0 || info.st_uid == ::geteuid()) return failure;
  const struct group* g = ::getgrgid(info.st_gid);
  if (!g || !g->gr_name) return failure;
  failure.Fault = TPortFault::JoinGroup;
  failure.Group = QString::fromLocal8Bit(g->gr_name);
  return failure;
}

}  // namespace plat

struct TVaComm::Impl {
  explicit Impl(TVaComm& owner) : Owner(owner), CarrierPoll(&owner), HangupPoll(&owner) {
    CarrierPoll.setInterval(kCarrierPollMs);
    QObject::connect(&CarrierPoll, &QTimer::timeout, &owner, [this] { PollCarrier(); });
    HangupPoll.setInterval(kHangupPollMs);
    QObject::connect(&HangupPoll, &QTimer::timeout, &owner, [this] { CheckHangup(); });
  }

  TVaComm& Owner;
  std::unique_ptr<QSerialPort> Port;  // a real device; none in fake mode
  bool Fake = false;
  bool ModemLines = false;
  bool FailWrites = false;
  bool Dtr = false;
  std::vector<TVaComm::TDtrChange> DtrChanges;
  bool Rts = false;
  bool Carrier = false;
  QByteArray Held;     // received, not yet read by the handler
  QByteArray Written;  // fake mode: everything written, until taken
  QTimer CarrierPoll;
  QTimer HangupPoll;
  QElapsedTimer SinceHangupRestart;  // since the hang-up watch was last started
  bool LostQueued = false;

  // Delivery state: the handler is never re-entered.
  bool InHandler = false;
  bool DeliveryQueued = false;
  quint64 TotalArrived = 0;
  quint64 TotalRead = 0;

  bool Active() const { return Fake || (Port && Port->isOpen()); }

  void Hold(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    Held.append(bytes);
    TotalArrived += static_cast<quint64>(bytes.size());
  }

  // Moves what the port has read from the device into the held bytes. The
  // port goes on reading while the handler runs (it only does not signal
  // then), so this also runs whenever the held bytes are asked for.
  // The bytes go straight behind the held ones: the port's read of exactly
  // what it has buffered (readAll() of a sequential device reads in chunks
  // into a buffer of its own and tries once more).
  void DrainPort() {
    if (!Port || !Port->isOpen()) return;
    const qint64 available = Port->bytesAvailable();
    if (available <= 0) return;
    const qsizetype before = Held.size();
    Held.resize(before + available);
    const qint64 got = Port->read(Held.data() + before, available);
    Held.resize(before + std::max<qint64>(got, 0));
    if (got <= 0) return;
    TotalArrived += static_cast<quint64>(got);
    // Bytes came: the line was alive just now, so the hang-up watch need not
    // look before an interval has passed without a read. It is restarted at
    // most twice an interval (a restart costs more than a read), so a busy
    // link does not wake the event loop for it.
    if (HangupPoll.isActive() && SinceHangupRestart.elapsed() >= kHangupPollMs / 2) {
      HangupPoll.start();
      SinceHangupRestart.start();
    }
  }

  // Calls the handler with the held bytes unless it is already running.
  // After it returns, remaining bytes are offered again through the event
  // loop, but only when the handler read something or new bytes came in,
  // so a handler that leaves its bytes unread is not called in a loop.
  void Deliver() {
    DrainPort();
    if (InHandler) return;
    if (Held.isEmpty() || !Owner.OnRxChar) return;
    const quint64 arrivedBefore = TotalArrived;
    const quint64 readBefore = TotalRead;
    QPointer<TVaComm> alive(&Owner);
    InHandler = true;
    const auto handler = Owner.OnRxChar;
    plat::Guarded([&] { handler(static_cast<int>(Held.size())); });
    if (!alive) return;
    InHandler = false;
    DrainPort();
    const bool progress = TotalArrived != arrivedBefore || TotalRead != readBefore;
    if (!Held.isEmpty() && progress) ScheduleDelivery();
  }

  void ScheduleDelivery() {
    if (DeliveryQueued) return;
    DeliveryQueued = true;
    QMetaObject::invokeMethod(
        &Owner,
        [this] {
          DeliveryQueued = false;
          Deliver();
        },
        Qt::QueuedConnection);
  }

  void FireRlsd() {
    if (Owner.OnRlsd) {
      const auto handler = Owner.OnRlsd;
      plat::Guarded([&] { handler(); });
    }
  }

  void PollCarrier() {
    if (!Port || !Port->isOpen() || !ModemLines) return;
    const bool on = (Port->pinoutSignals() & QSerialPort::DataCarrierDetectSignal) != 0;
    if (on == Carrier) return;
    Carrier = on;
    FireRlsd();
  }

  // A device that went away (USB adapter unplugged), a line that hung up,
  // an end of file or a failed read: the port is closed at once, so writes
  // report failure and no notifier keeps firing on a dead handle, and the
  // owner is told.
  void Lost(const QString& reason) {
    if (LostQueued || !Port) return;
    LostQueued = true;
    // The port as it failed: one closed (and deleted) before the report runs
    // is not confused with a new port at its address.
    const QPointer<QSerialPort> failed(Port.get());
    // The read notifier of a hung-up line fires without end: off at once.
    Port->disconnect(&Owner);
    QMetaObject::invokeMethod(
        &Owner,
        [this, failed, reason] {
          LostQueued = false;
          if (!failed || Port.get() != failed) return;
          Owner.Close();
          if (const auto lost = Owner.OnLost) plat::Guarded([&] { lost(reason); });
        },
        Qt::QueuedConnection);
  }

  void OnPortError(QSerialPort::SerialPortError error) {
    switch (error) {
      case QSerialPort::ResourceError:
      case QSerialPort::ReadError:
      case QSerialPort::DeviceNotFoundError:
        break;
      default:
        return;
    }
    const bool hungUp = Port && HungUp(static_cast<int>(Port->handle()));
    Lost(hungUp ? QStringLiteral("the line hung up") : Port ? Port->errorString() : QString());
  }

  bool LineGone() const { return Port && Port->isOpen() && HungUp(static_cast<int>(Port->handle())); }

  void CheckHangup() {
    if (LineGone()) Lost(QStringLiteral("the line hung up"));
  }

  void Reset() {
    CarrierPoll.stop();
    HangupPoll.stop();
    if (Port) {
      Port->disconnect(&Owner);
      if (Port->isOpen()) Port->close();
      RetirePort(std::move(Port));
    } else {
      DeleteRetiredPorts();
    }
    Fake = false;
    ModemLines = false;
    Dtr = false;
    Rts = false;
    Carrier = false;
    Held.clear();
  }
};

TVaComm::TVaComm(QObject* parent) : QObject(parent), FImpl(std::make_unique<Impl>(*this)) {}

TVaComm::~TVaComm() { FImpl->Reset(); }

QString TVaComm::MapDeviceName(const QString& name) {
  QString device = name;
  if (device.startsWith(QStringLiteral("\\\\.\\"))) device = device.mid(4);
  static const QRegularExpression com(QStringLiteral("^COM([0-9]+)$"),
                                      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = com.match(device);
  if (m.hasMatch()) {
    bool ok = false;
    const int n = m.captured(1).toInt(&ok);
    if (ok && n >= 1) return QStringLiteral("/dev/ttyS%1").arg(n - 1);
  }
  return device;
}

void TVaComm::Open() {
  Close();
  const QString path = MapDeviceName(DeviceName);
  if (path.isEmpty()) throw Unsupported(path, QStringLiteral("no device name"));

  auto port = std::make_unique<QSerialPort>();
  ++RetiredPorts().Objects;
  QObject::connect(port.get(), &QObject::destroyed, [] { --RetiredPorts().Objects; });
  port->setPortName(path);
  if (!port->setBaudRate(BaudRate))
    throw Unsupported(path, QStringLiteral("%1 baud is not supported").arg(BaudRate));
  port->setDataBits(ToDataBits(DataBits, path));
  port->setStopBits(ToStopBits(StopBits, path));
  port->setParity(ToParity(Parity, path));
  port->setFlowControl(QSerialPort::NoFlowControl);
  if (!port->open(QIODevice::ReadWrite)) throw OpenFailure(path, *port);

  Impl& d = *FImpl;
  d.ModemLines = HasModemLines(*port);
  if (d.ModemLines && CtsFlowControl && !port->setFlowControl(QSerialPort::HardwareControl)) {
    const plat::ESerialError failure = OpenFailure(path, *port);
    port->close();
    throw failure;
  }
  port->clearError();
  // Delivered at once, in the event-loop turn that read the bytes; bytes
  // that come while the handler runs are delivered after it returns.
  connect(port.get(), &QSerialPort::readyRead, this, [this] {
    const TInPortSignal inSignal;
    FImpl->Deliver();
  });
  connect(port.get(), &QSerialPort::errorOccurred, this,
          [this](QSerialPort::SerialPortError error) { FImpl->OnPortError(error); });
  d.Port = std::move(port);
  d.HangupPoll.start();
  d.SinceHangupRestart.start();
  if (d.ModemLines) {
    d.Dtr = d.Port->isDataTerminalReady();
    d.Rts = d.Port->isRequestToSend();
    d.Carrier = (d.Port->pinoutSignals() & QSerialPort::DataCarrierDetectSignal) != 0;
    d.CarrierPoll.start();
  } else {
    d.Carrier = true;
  }
}

void TVaComm::OpenFake() {
  Close();
  FImpl->Fake = true;
  FImpl->Carrier = true;
}

void TVaComm::Close() { FImpl->Reset(); }

int TVaComm::PortObjects() { return RetiredPorts().Objects; }

bool TVaComm::Active() const { return FImpl->Active(); }

bool TVaComm::IsFake() const { return FImpl->Fake; }

void TVaComm::PurgeReadWrite() {
  if (FImpl->Port && FImpl->Port->isOpen()) FImpl->Port->clear(QSerialPort::AllDirections);
  FImpl->Held.clear();
}

int TVaComm::WriteBuf(const void* data, int count) {
  Impl& d = *FImpl;
  if (!d.Active() || d.FailWrites || count < 0 || (count > 0 && !data)) return -1;
  if (count == 0) return 0;
  const char* bytes = static_cast<const char*>(data);
  if (d.Fake) {
    d.Written.append(bytes, count);
    return count;
  }
  QSerialPort& port = *d.Port;
  // Straight to the device while nothing waits in the port's own queue: its
  // queue would cost the event loop two turns a write (a write notifier
  // switched on and off again).
  const int done = port.bytesToWrite() > 0 ? 0 : WriteToDevice(static_cast<int>(port.handle()), bytes, count);
  if (done == count) return count;
  return QueueWrite(port, bytes + done, count - done) ? count : -1;
}

// Writes what the device takes within kWriteWaitMs; the count written. It
// stops early at an error, which the port's own write then reports.
int TVaComm::WriteToDevice(int fd, const char* bytes, int count) {
  int done = 0;
  const QDeadlineTimer deadline(kWriteWaitMs);
  while (done < count) {
    const ssize_t n = ::write(fd, bytes + done, static_cast<size_t>(count - done));
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
    // The line is full: wait for room.
    pollfd p{fd, POLLOUT, 0};
    const qint64 left = deadline.remainingTime();
    if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL)))
      break;
  }
  return done;
}

// The port's own write: what it cannot write now (CTS off, a full line)
// goes out from the event loop; only a real error is a failed write.
bool TVaComm::QueueWrite(QSerialPort& port, const char* bytes, int count) {
  if (port.write(bytes, count) != count) return false;
  port.flush();
  if (port.bytesToWrite() > 0 && !port.waitForBytesWritten(kWriteWaitMs) &&
      port.error() != QSerialPort::TimeoutError && port.error() != QSerialPort::NoError)
    return false;
  if (port.error() == QSerialPort::TimeoutError) port.clearError();
  return true;
}

int TVaComm::ReadBuf(void* data, int max) {
  Impl& d = *FImpl;
  if (max <= 0 || !data) return 0;
  d.DrainPort();
  const int n = static_cast<int>(std::min<qsizetype>(max, d.Held.size()));
  if (n == 0) return 0;
  std::memcpy(data, d.Held.constData(), static_cast<size_t>(n));
  d.Held.remove(0, n);
  d.TotalRead += static_cast<quint64>(n);
  return n;
}

int TVaComm::ReadBufUsed() const {
  FImpl->DrainPort();
  return static_cast<int>(FImpl->Held.size());
}

bool TVaComm::InputWaiting() const {
  const Impl& d = *FImpl;
  if (!d.Held.isEmpty()) return true;
  if (!d.Port || !d.Port->isOpen()) return false;
  if (d.Port->bytesAvailable() > 0) return true;
  int queued = 0;
  return ::ioctl(static_cast<int>(d.Port->handle()), FIONREAD, &queued) == 0 && queued > 0;
}

bool TVaComm::LineGone() const { return FImpl->LineGone(); }

std::vector<TVaComm::TDtrChange> TVaComm::TakeDtrChanges() { return std::exchange(FImpl->DtrChanges, {}); }

void TVaComm::SetDTR(bool on) {
  FImpl->Dtr = on;
  FImpl->DtrChanges.push_back({plat::GetTickCount(), on});
  if (FImpl->Port && FImpl->Port->isOpen() && FImpl->ModemLines) FImpl->Port->setDataTerminalReady(on);
}

void TVaComm::SetRTS(bool on) {
  FImpl->Rts = on;
  if (FImpl->Port && FImpl->Port->isOpen() && FImpl->ModemLines) FImpl->Port->setRequestToSend(on);
}

bool TVaComm::DTR() const { return FImpl->Active() && FImpl->Dtr; }

bool TVaComm::CTS() const {
  const Impl& d = *FImpl;
  if (!d.Active()) return false;
  if (d.Fake || !d.ModemLines) return true;
  return (d.Port->pinoutSignals() & QSerialPort::ClearToSendSignal) != 0;
}

bool TVaComm::RLSD() const { return FImpl->Active() && FImpl->Carrier; }

void TVaComm::InjectCarrierChange(bool on) {
  FImpl->Carrier = on;
  FImpl->FireRlsd();
}

void TVaComm::InjectReceived(const QByteArray& chunk) {
  if (!FImpl->Fake || chunk.isEmpty()) return;
  FImpl->Hold(chunk);
  FImpl->Deliver();
}

QByteArray TVaComm::TakeWritten() {
  QByteArray out;
  out.swap(FImpl->Written);
  return out;
}

void TVaComm::SetFailWrites(bool fail) { FImpl->FailWrites = fail; }
