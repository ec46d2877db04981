#pragma once
// The serial port over Qt SerialPort. "COMn" names /dev/ttyS(n-1); any other
// text (a "\\.\" prefix removed) is used as a device path.
//
// Events run on the GUI thread. The received-characters handler is never
// re-entered: bytes that arrive while it runs (also while a message box
// opened inside it is up) are held and delivered after it returns, and it is
// called again while unread bytes remain. The carrier-change event is polled
// on a real port; a device without modem lines (a pty) reads CTS as on and
// carrier as on, and tests inject carrier changes.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Exception.h"

namespace plat {

// Why a serial device did not open, for the caller's own words.
enum class TPortFault {
  Other,      // Reason says why (the system's text, a setting the device does not take)
  NotFound,   // the device does not exist
  InUse,      // the user may open it, yet another program holds it
  JoinGroup,  // no right; membership of Group, which may read and write it, gives one
  NoRight,    // no right, and no group whose membership would give one
};

struct TPortOpenFailure {
  TPortFault Fault = TPortFault::Other;
  QString Path;    // the device path
  QString Group;   // JoinGroup: the group that owns the device
  QString Reason;  // the system's or the setting's reason
};

// Message(): "Cannot open serial port <path>: <reason>".
class ESerialError : public Exception {
 public:
  explicit ESerialError(const TPortOpenFailure& Failure);
  // The same failure in the caller's words.
  ESerialError(const QString& Message, const TPortOpenFailure& Failure);
  const TPortOpenFailure& Failure() const { return FFailure; }

 private:
  TPortOpenFailure FFailure;
};

// The fault of a device the system refused to open for lack of rights: the
// group is named only when joining it would give the user the right (the
// group may read and write the device, is not root, and the user is not its
// owner, whose own rights come first).
TPortOpenFailure RefusedDevice(const QString& Path);

}  // namespace plat

class QSerialPort;

class TVaComm : public QObject {
  Q_OBJECT
 public:
  explicit TVaComm(QObject* parent = nullptr);
  ~TVaComm() override;

  // Settings, taken at Open.
  QString DeviceName;      // "COM1", "\\.\COM1", "/dev/pts/3"
  int BaudRate = 19200;
  int DataBits = 8;
  int StopBits = 1;
  char Parity = 'N';       // 'N', 'E', 'O'
  bool CtsFlowControl = false;
  int ReadBufSize = 8192;
  int WriteBufSize = 8192;

  static QString MapDeviceName(const QString& name);

  // Throws plat::ESerialError naming the device path and why (its fault
  // tells a permission error apart, and whose group would give the right).
  void Open();
  // The device's port object goes with it, or, when the port's own
  // received-characters signal is running (the handler closed the port), at
  // the next open or close outside such a signal.
  void Close();
  bool Active() const;
  // The port objects of every TVaComm that are not deleted yet.
  static int PortObjects();
  // Clears the driver's buffers (the framework's port reset).
  void PurgeReadWrite();

  // Writes at once; returns count, or -1 when the write fails.
  int WriteBuf(const void* data, int count);
  int WriteText(const QByteArray& bytes) { return WriteBuf(bytes.constData(), bytes.size()); }
  // Reads up to max held bytes; returns how many.
  int ReadBuf(void* data, int max);
  int ReadBufUsed() const;
  // Bytes have come that the received-characters handler has not read yet:
  // held, in the port's buffer or still in the system's (a busy event loop
  // may not have read them).
  bool InputWaiting() const;
  // The device hung up or failed (the other end gone, unplugged): the port
  // is lost, though the event loop may not have closed it yet.
  bool LineGone() const;

  // DTR set on a device without modem lines (a pty) changes no line; every
  // change is recorded either way.
  void SetDTR(bool on);
  void SetRTS(bool on);
  struct TDtrChange {
    std::uint32_t Tick;  // plat::GetTickCount() when it was set
    bool On;
  };
  // The DTR changes since the last call.
  std::vector<TDtrChange> TakeDtrChanges();
  bool DTR() const;
  bool CTS() const;
  bool RLSD() const;  // carrier detect

  // Received characters: count = bytes available to ReadBuf.
  std::function<void(int count)> OnRxChar;
  // Carrier changed (read RLSD() for the new state).
  std::function<void()> OnRlsd;
  // The system closed the device (unplugged, the other end gone): the port
  // has closed itself; the reason is the system's.
  std::function<void(const QString& reason)> OnLost;

  // Tests: a carrier change on a device without modem lines (fires OnRlsd).
  void InjectCarrierChange(bool on);

  // Fake mode for byte-level tests: the port is active without a device.
  // InjectReceived appends a chunk to the held bytes and delivers it at once
  // by the same rules as a real port (while the handler runs, the chunk is
  // held and delivered after it returns); so each injected chunk is one
  // handler call when the handler reads everything. TakeWritten returns
  // everything written since its last call. SetFailWrites makes WriteBuf
  // return -1 (a real port too). Open() or Close() leaves fake mode.
  void OpenFake();
  void InjectReceived(const QByteArray& chunk);
  QByteArray TakeWritten();
  void SetFailWrites(bool fail);
  bool IsFake() const;

  struct Impl;
 private:
  static int WriteToDevice(int fd, const char* bytes, int count);
  static bool QueueWrite(QSerialPort& port, const char* bytes, int count);
  std::unique_ptr<Impl> FImpl;
};
