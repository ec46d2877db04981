#pragma once
// A pseudo-terminal pair: the master end that the emulator reads and writes,
// and its slave device that the program opens as its serial port. One slave
// descriptor stays open for the pty's whole life so that the master never
// sees a hang-up when the program closes and reopens the port.
#include <QByteArray>
#include <QString>

namespace zemu {

class Pty {
 public:
  // Opens the pair; throws std::runtime_error with the system's reason.
  Pty();
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  int MasterFd() const { return m_master; }
  const QString& SlavePath() const { return m_slavePath; }

  // Non-blocking write of as much as the pty takes now; the count written,
  // 0 when it is full, -1 on an error.
  qsizetype Write(const char* data, qsizetype size);
  // Non-blocking read of what is there; empty when nothing is.
  QByteArray ReadAvailable();
  // Closes the master end (and the slave descriptor kept open): the program's
  // end of the pty sees a hang-up, as when a cable is pulled.
  void CloseMaster();

 private:
  int m_master = -1;
  int m_slave = -1;
  QString m_slavePath;
};

// The PC's end of a pty (or any serial device) opened the way a bench or a
// test talks to the emulator without the program: read-write, not the
// controlling terminal, non-blocking, not inherited, in raw mode. Closed
// with the object.
class RawPtyEnd {
 public:
  explicit RawPtyEnd(const QString& path);
  ~RawPtyEnd();
  RawPtyEnd(const RawPtyEnd&) = delete;
  RawPtyEnd& operator=(const RawPtyEnd&) = delete;

  bool IsOpen() const { return m_fd >= 0; }
  int Fd() const { return m_fd; }

 private:
  int m_fd = -1;
};

}  // namespace zemu
