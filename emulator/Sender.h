#pragma once
// The emulator's output: units queued with a delay and written to the pty in
// the chosen chunking, each write recorded.
#include <QByteArray>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <deque>
#include <memory>
#include <vector>

#include "emulator/MicroTimer.h"

namespace zemu {

class Pty;

// The time bytes need on a line of the given rate, in microseconds.
qint64 LineTimeUs(qsizetype bytes, int bytesPerSecond);

enum class Chunking {
  UnitPerWrite,  // each unit in one write
  ByteByByte,    // one write per byte, with a small gap between them
  Coalesced,     // every unit that is due goes out in one write
};

struct WriteRecord {
  QByteArray bytes;
  qint64 atUs = 0;
};

class Sender {
 public:
  Sender(Pty& pty, const QElapsedTimer& clock);
  ~Sender();
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  void SetChunking(Chunking chunking) { m_chunking = chunking; }
  void SetByteGapMs(int ms) { m_byteGapMs = ms < 0 ? 0 : ms; }
  // Bytes per second the line carries (0: no limit). A write goes out when
  // its last byte would have crossed the line, never sooner.
  void SetLineBytesPerSecond(int rate) { m_lineRate = rate > 0 ? rate : 0; }
  int LineBytesPerSecond() const { return m_lineRate; }

  // Queues one unit to go out delayMs from now (or from fromUs, a time of
  // the clock), never before the units queued earlier. A tag lets the caller
  // ask whether the unit is still queued.
  void Queue(const QByteArray& unit, int delayMs, int tag = 0, qint64 fromUs = -1);
  // Queues several units that always go out together in one write.
  void QueueTogether(const QByteArray& bytes, int delayMs);
  // Writes at once in one write, ahead of anything queued.
  void WriteNow(const QByteArray& bytes);
  // Drops everything not written yet.
  void Clear();

  bool HasQueued(int tag) const;
  bool Idle() const { return m_queue.empty() && m_stalled.isEmpty(); }
  const std::vector<WriteRecord>& Writes() const { return m_writes; }
  void ClearWrites() { m_writes.clear(); }
  // The pty's master is about to close: nothing more is written.
  void Detach();

 private:
  struct Item {
    QByteArray bytes;
    qint64 dueUs = 0;
    int tag = 0;
    bool together = false;
  };

  qint64 NowUs() const { return m_clock.nsecsElapsed() / 1000; }
  // When the front item may go out: its due time, and with a line rate the
  // time its bytes need on the line after those written before.
  qint64 ReadyUs() const;
  void Arm();
  void OnTimer();
  void Write(const QByteArray& bytes);
  void OnWritable();

  Pty& m_pty;
  const QElapsedTimer& m_clock;
  Chunking m_chunking = Chunking::UnitPerWrite;
  int m_byteGapMs = 2;
  int m_lineRate = 0;
  qint64 m_lineFreeUs = 0;  // the line has carried everything written until then
  std::deque<Item> m_queue;
  MicroTimer m_timer;  // the line's pace is finer than the event loop's milliseconds
  QByteArray m_stalled;  // the rest of a write the pty did not take
  std::unique_ptr<QSocketNotifier> m_writable;
  std::vector<WriteRecord> m_writes;
};

}  // namespace zemu
