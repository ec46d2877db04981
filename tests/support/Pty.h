#pragma once
// A pseudo-terminal pair for tests: the program side opens SlavePath() like a
// serial device, the test (or the emulator) talks on the master end. The
// slave is put in raw mode so no byte is translated, and one slave handle is
// kept open for the pair's lifetime so the master never sees a hang-up while
// the program closes and reopens its port.
#include <QByteArray>
#include <QString>

namespace test {

class Pty {
 public:
  Pty();  // throws std::runtime_error when no pty can be created
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  QString SlavePath() const { return FSlavePath; }
  int MasterFd() const { return FMaster; }

  // Writes all bytes to the master end; false when they could not all be
  // written within timeoutMs.
  bool Write(const QByteArray& bytes, int timeoutMs = 1000);
  // Returns what arrives at the master end within timeoutMs, at most max
  // bytes; returns as soon as something was read.
  QByteArray Read(int max = 65536, int timeoutMs = 1000);
  // Reads until count bytes arrived or timeoutMs passed; returns what came.
  QByteArray ReadExactly(int count, int timeoutMs = 1000);
  // Discards whatever is waiting at the master end.
  void Drain();

 private:
  int FMaster = -1;
  int FSlave = -1;
  QString FSlavePath;
};

}  // namespace test
