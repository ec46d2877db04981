#pragma once
// The emulator's pseudo-terminal pair with blocking helpers for tests: the
// program side opens SlavePath() like a serial device, the test talks on the
// master end and waits for the bytes it expects.
#include <QByteArray>
#include <QString>

#include "emulator/Pty.h"

namespace test {

class Pty {
 public:
  Pty() = default;  // throws std::runtime_error when no pty can be created

  QString SlavePath() const { return FPty.SlavePath(); }
  int MasterFd() const { return FPty.MasterFd(); }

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
  zemu::Pty FPty;
};

}  // namespace test
