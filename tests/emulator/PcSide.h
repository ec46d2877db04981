#pragma once
// The PC's end of the emulator's pty for tests (opened raw, as
// zemu::RawPtyEnd does for the benches too): non-blocking reads made while
// the event loop runs so the in-process emulator keeps answering.
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>
#include <functional>
#include <unistd.h>
#include <vector>

#include "emulator/Pty.h"

namespace emutest {

// Runs the event loop until done() or timeoutMs pass; returns done().
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() >= timeoutMs) return done();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(200);
  }
  return true;
}

inline void PumpFor(int ms) {
  PumpUntil([] { return false; }, ms);
}

struct Chunk {
  QByteArray bytes;
  qint64 atUs = 0;
};

class PcSide {
 public:
  explicit PcSide(const QString& path) : m_end(path), m_fd(m_end.Fd()) { m_clock.start(); }

  bool IsOpen() const { return m_end.IsOpen(); }

  void Write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(m_fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
      if (n > 0) done += n;
      else QThread::usleep(100);
    }
    m_written += bytes.size();
  }

  // Every byte written so far.
  qint64 Written() const { return m_written; }

  // Reads what is there now (one read per call), recording it as one chunk.
  void Poll() {
    char buf[4096];
    const ssize_t n = ::read(m_fd, buf, sizeof buf);
    if (n > 0) {
      m_chunks.push_back(Chunk{QByteArray(buf, n), m_clock.nsecsElapsed() / 1000});
      m_received.append(buf, n);
    }
  }

  // Pumps and reads until the received bytes (since the last Take) reach
  // count or timeoutMs pass; returns the bytes and forgets them.
  QByteArray Take(qsizetype count, int timeoutMs = 2000) {
    PumpUntil(
        [&] {
          Poll();
          return m_received.size() >= count;
        },
        timeoutMs);
    const QByteArray out = m_received.left(count);
    m_received.remove(0, out.size());
    return out;
  }

  // Pumps and reads for ms milliseconds; returns everything not yet taken.
  QByteArray Collect(int ms) {
    PumpUntil(
        [&] {
          Poll();
          return false;
        },
        ms);
    const QByteArray out = m_received;
    m_received.clear();
    return out;
  }

  const std::vector<Chunk>& Chunks() const { return m_chunks; }
  void ClearChunks() { m_chunks.clear(); }
  qint64 NowUs() const { return m_clock.nsecsElapsed() / 1000; }

 private:
  zemu::RawPtyEnd m_end;
  int m_fd;
  QElapsedTimer m_clock;
  qint64 m_written = 0;
  QByteArray m_received;
  std::vector<Chunk> m_chunks;
};

}  // namespace emutest
