/*
 * Paces the emulator's output. Queue and QueueTogether append items in due order, Arm sets the
 * microsecond timer for the front item's ready time, and OnTimer writes that item in the chosen
 * chunking and arms again. With a line rate, m_lineFreeUs marks when the line has carried the
 * earlier bytes, so ReadyUs delays a write until its last byte would have crossed. Bytes the pty
 * takes only in part wait in m_stalled until the write notifier fires.
 */
#include "emulator/Sender.h"

#include <algorithm>

#include "emulator/Pty.h"

namespace zemu {

// At 960 bytes per second, 48 bytes take 50000 us; a rate of zero or less gives zero.
qint64 LineTimeUs(qsizetype bytes, int bytesPerSecond) {
  return bytesPerSecond > 0 ? static_cast<qint64>(bytes) * 1000000 / bytesPerSecond : 0;
}

Sender::Sender(Pty& pty, const QElapsedTimer& clock) : m_pty(pty), m_clock(clock), m_timer([this] { OnTimer(); }) {
  m_writable = std::make_unique<QSocketNotifier>(pty.MasterFd(), QSocketNotifier::Write);
  m_writable->setEnabled(false);
  QObject::connect(m_writable.get(), &QSocketNotifier::activated, [this] { OnWritable(); });
}

Sender::~Sender() = default;

void Sender::Queue(const QByteArray& unit, int delayMs, int tag, qint64 fromUs) {
  if (unit.isEmpty()) return;
  // Raising the due time to the last item's keeps the queue sorted, which Coalesced and ReadyUs
  // rely on.
  qint64 due = (fromUs >= 0 ? fromUs : NowUs()) + static_cast<qint64>(std::max(0, delayMs)) * 1000;
  if (!m_queue.empty()) due = std::max(due, m_queue.back().dueUs);
  m_queue.push_back(Item{unit, due, tag, false});
  Arm();
}

void Sender::QueueTogether(const QByteArray& bytes, int delayMs) {
  if (bytes.isEmpty()) return;
  qint64 due = NowUs() + static_cast<qint64>(std::max(0, delayMs)) * 1000;
  if (!m_queue.empty()) due = std::max(due, m_queue.back().dueUs);
  m_queue.push_back(Item{bytes, due, 0, true});
  Arm();
}

void Sender::WriteNow(const QByteArray& bytes) {
  if (bytes.isEmpty()) return;
  Write(bytes);
  // Written ahead of the pacing: the line carries it from now on.
  m_lineFreeUs += LineTimeUs(bytes.size(), m_lineRate);
}

void Sender::Clear() {
  m_queue.clear();
  m_timer.Stop();
}

void Sender::Detach() {
  Clear();
  m_stalled.clear();
  m_writable.reset();
}

bool Sender::HasQueued(int tag) const {
  return std::any_of(m_queue.begin(), m_queue.end(), [tag](const Item& i) { return i.tag == tag; });
}

qint64 Sender::ReadyUs() const {
  const Item& front = m_queue.front();
  if (m_lineRate <= 0) return front.dueUs;
  // In ByteByByte each write carries one byte, so only that byte's line time counts.
  const qsizetype bytes = !front.together && m_chunking == Chunking::ByteByByte ? 1 : front.bytes.size();
  return std::max(front.dueUs, m_lineFreeUs) + LineTimeUs(bytes, m_lineRate);
}

void Sender::Arm() {
  if (m_queue.empty()) {
    m_timer.Stop();
    return;
  }
  m_timer.StartIn(ReadyUs() - NowUs());
}

void Sender::OnTimer() {
  const qint64 now = NowUs();
  if (m_queue.empty()) return;
  // The timer can fire before the front item is ready, so it is armed again.
  if (ReadyUs() > now) return Arm();

  Item first = std::move(m_queue.front());
  m_queue.pop_front();
  if (first.together) {
    Write(first.bytes);
  } else {
    switch (m_chunking) {
      case Chunking::UnitPerWrite:
        Write(first.bytes);
        break;
      case Chunking::Coalesced: {
        QByteArray all = first.bytes;
        // Only items already due are merged; later ones keep their own times.
        while (!m_queue.empty() && m_queue.front().dueUs <= now) {
          all += m_queue.front().bytes;
          m_queue.pop_front();
        }
        Write(all);
        break;
      }
      case Chunking::ByteByByte: {
        Write(first.bytes.left(1));
        // The gap separates every byte, also the last of one unit from the next unit.
        const qint64 next = now + static_cast<qint64>(m_byteGapMs) * 1000;
        for (Item& later : m_queue) later.dueUs = std::max(later.dueUs, next);
        if (first.bytes.size() > 1) {
          first.bytes.remove(0, 1);
          first.dueUs = next;
          m_queue.push_front(std::move(first));
        }
        break;
      }
    }
  }
  Arm();
}

void Sender::Write(const QByteArray& bytes) {
  const qint64 now = NowUs();
  m_writes.push_back(WriteRecord{bytes, now});
  // A paced write has crossed the line by now.
  m_lineFreeUs = std::max(now, m_lineFreeUs);
  // While a rest is stalled, new bytes go behind it, so the output order holds.
  if (!m_stalled.isEmpty()) {
    m_stalled += bytes;
    return;
  }
  const qsizetype n = m_pty.Write(bytes.constData(), bytes.size());
  if (n < 0) return;  // the pty refused it: nothing can be delivered
  // Without a notifier, which Detach removes, the unwritten rest is dropped.
  if (n < bytes.size() && m_writable) {
    m_stalled = bytes.mid(n);
    m_writable->setEnabled(true);
  }
}

void Sender::OnWritable() {
  const qsizetype n = m_pty.Write(m_stalled.constData(), m_stalled.size());
  if (n < 0) {
    m_stalled.clear();
  } else {
    m_stalled.remove(0, n);
  }
  if (m_stalled.isEmpty() && m_writable) m_writable->setEnabled(false);
}

}  // namespace zemu
