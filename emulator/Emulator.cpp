#include "emulator/Emulator.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cmath>
#include <utility>

#include "emulator/Pty.h"

namespace zemu {

namespace {
constexpr int kIdleNakTag = 1;
constexpr int kAnswerTag = 2;  // our answer to a request (00 06 or 10 17 x) not written yet
constexpr int kTurnTag = 3;    // any other answer to a poll or an enquiry not written yet
constexpr int kDefaultNakTag = 4;  // the answer to the default-mode text not written yet
constexpr int kPcReplyTimeMs = 10000;

std::function<void(const QString&)>& ErrorHandler() {
  static std::function<void(const QString&)> handler;
  return handler;
}

std::vector<Emulator*>& LiveEmulators() {
  static std::vector<Emulator*> live;
  return live;
}

bool BringsBox(const Frame& f) {
  return (f.cls == 0x27 && f.cmd == 0x22) || (f.cls == 0x20 && f.cmd == 0x55 && f.L() == 3) ||
         (f.cls == 0x21 && f.cmd == 0x2D);
}

bool IsCommandModeEntry(const Unit& u) {
  return u.cls == 0x20 && (u.cmd == 0x20 || u.cmd == 0x4C);
}

bool IsRawTransferStart(const Unit& u) {
  return (u.cls == 0x24 && (u.cmd == 0x2C || u.cmd == 0x2B)) || (u.cls == 0x28 && u.cmd == 0x2A);
}
}  // namespace

Answer Answer::WithReply(std::uint8_t cls, std::uint8_t cmd, const QByteArray& data) {
  Frame f;
  f.cls = cls;
  f.cmd = cmd;
  f.data = data;
  return WithFrames({f});
}

Answer Answer::WithFrames(std::vector<Frame> frames) {
  Answer a;
  a.kind = Kind::Reply;
  a.frames = std::move(frames);
  return a;
}

Answer Answer::AcceptOnly() { return Answer{}; }

Answer Answer::RefuseWith(std::uint8_t status) {
  Answer a;
  a.kind = Kind::Refuse;
  a.status = status;
  return a;
}

Answer Answer::RejectWith(std::uint8_t status) {
  Answer a;
  a.kind = Kind::Reject;
  a.status = status;
  return a;
}

Answer Answer::Silent() {
  Answer a;
  a.kind = Kind::Silence;
  return a;
}

Answer DefaultAnswer(const Unit& request) {
  if (request.cls == 0x24 && request.cmd == 0x21) return Answer::WithReply(0x24, 0x22, QByteArray("12", 3));
  Answer a = Answer::AcceptOnly();
  if (request.cls == 0x24 && request.cmd == 0x31) a.restartAfter = true;
  return a;
}

Emulator::Emulator()
    : m_pty(std::make_unique<Pty>()),
      m_recogniser([this](Unit u) { OnUnit(std::move(u)); }),
      m_inboundTimer([this] { DeliverArrived(); }),
      m_handler(DefaultAnswer),
      m_textHandler([](const QByteArray&) { return QByteArray("\r\n>"); }) {
  m_clock.start();
  LiveEmulators().push_back(this);
  m_sender = std::make_unique<Sender>(*m_pty, m_clock);
  ApplyByteGap();
  m_readable = std::make_unique<QSocketNotifier>(m_pty->MasterFd(), QSocketNotifier::Read);
  QObject::connect(m_readable.get(), &QSocketNotifier::activated, [this] { OnReadable(); });
  m_bootTimer.setSingleShot(true);
  m_bootTimer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_bootTimer, &QTimer::timeout, [this] { OnBootTimer(); });
  m_delayedRestart.setSingleShot(true);
  m_delayedRestart.setTimerType(Qt::PreciseTimer);
  QObject::connect(&m_delayedRestart, &QTimer::timeout, [this] { Restart(); });
}

Emulator::~Emulator() { std::erase(LiveEmulators(), this); }

void Emulator::MessageBoxShown(bool open) {
  for (Emulator* e : LiveEmulators()) e->OnMessageBox(open);
}

void Emulator::OnMessageBox(bool open) {
  if (open) {
    if (m_boxDepth++ == 0 && m_boxFramesSent > 0) {
      --m_boxFramesSent;
      m_boxHolds = true;
    }
    return;
  }
  if (m_boxDepth > 0 && --m_boxDepth == 0 && m_boxHolds) {
    m_boxHolds = false;
    m_boxFrameSeq.reset();
  }
}

void Emulator::SetProtocolErrorHandler(std::function<void(const QString&)> handler) {
  ErrorHandler() = std::move(handler);
}

void Emulator::ProtocolError(const QString& what) {
  m_protocolErrors.push_back(what);
  if (!m_expectProtocolErrors && ErrorHandler()) ErrorHandler()(what);
}

void Emulator::ClosePty() {
  if (m_ptyClosed) return;
  m_ptyClosed = true;
  m_readable.reset();
  m_sender->Clear();
  m_sender->Detach();
  m_inboundTimer.Stop();
  m_bootTimer.stop();
  m_delayedRestart.stop();
  m_pty->CloseMaster();
}

// A poll inside an exchange: the controller is answering the PC's request
// or waits for the PC to end it.
void Emulator::CheckPoll() {
  if (LinkMode() != Recogniser::Mode::Framed) return;
  const bool open = m_exchangeOpen || m_sender->HasQueued(kAnswerTag);
  if (!open) return;
  // The PC's reply time starts before its 05 32: a poll late in it may be
  // the PC's own after it gave the exchange up.
  if (NowUs() - m_exchangeUs >= static_cast<qint64>(Scaled(kPcReplyTimeMs)) * 800) return;
  if (m_pollBehindRequestOnce && m_phase != Phase::GoAheadSent) {
    m_pollBehindRequestOnce = false;
    return;
  }
  ProtocolError(m_phase == Phase::GoAheadSent ? QStringLiteral("poll while the go-ahead for a request was out")
                                              : QStringLiteral("poll inside an exchange, before the PC ended it"));
}

// A second answer to one unit: the PC polls or asks for a go-ahead while our
// answer to its last poll or enquiry is still (partly) to go out, so the PC
// answered the unit before that twice.
void Emulator::CheckSecondAnswer(const Unit& u) {
  if (LinkMode() != Recogniser::Mode::Framed) return;
  // Raw bytes may hold units of their own that the PC answers.
  if (std::exchange(m_rawSent, false)) return;
  if (!m_sender->HasQueued(kIdleNakTag) && !m_sender->HasQueued(kTurnTag)) return;
  ProtocolError(QStringLiteral("second answer to one unit: %1 while the answer to the PC's last poll or enquiry is "
                               "still to go out")
                    .arg(u.kind == UnitKind::Poll ? QStringLiteral("05 31") : QStringLiteral("05 32")));
}

void Emulator::CheckAck(const Unit& ack) {
  if (m_boxHolds) {
    ProtocolError(QStringLiteral("frame %1 acknowledged while a message box is open").arg(ack.seq));
    return;
  }
  if (m_boxFrameSeq && *m_boxFrameSeq == ack.seq && m_phase == Phase::AwaitingAck && m_awaitSeq == ack.seq)
    ProtocolError(QStringLiteral("log-finished frame %1 acknowledged before its message box was closed").arg(ack.seq));
}

QString Emulator::SlavePath() const { return m_pty->SlavePath(); }

int Emulator::Scaled(int ms) const {
  if (ms <= 0) return 0;
  return std::max(1, static_cast<int>(std::lround(ms * m_timeScale)));
}

void Emulator::ApplyByteGap() { m_sender->SetByteGapMs(Scaled(m_byteGapMs)); }

void Emulator::SetTimeScale(double scale) {
  m_timeScale = scale > 0 ? scale : 1.0;
  ApplyByteGap();
}

void Emulator::SetSilent(bool silent) {
  m_silent = silent;
  if (silent) m_sender->Clear();
}

void Emulator::SetRequestHandler(RequestHandler handler) {
  m_handler = handler ? std::move(handler) : RequestHandler(DefaultAnswer);
}

void Emulator::SetTextHandler(TextHandler handler) {
  m_textHandler = handler ? std::move(handler) : TextHandler([](const QByteArray&) { return QByteArray(); });
}

void Emulator::QueueUnsolicited(const Frame& frame) { m_unsolicited.push_back(frame); }

void Emulator::Restart() {
  DropTransaction();
  m_sender->Clear();
  m_recogniser.SetMode(Recogniser::Mode::Framed);
  ScheduleRestart();
}

void Emulator::ScheduleRestart() {
  m_exchangeOpen = false;  // a restarting controller forgets the exchange
  m_phase = Phase::Booting;
  m_announced = false;
  m_bootTimer.start(Scaled(m_restartPauseMs));
}

void Emulator::OnBootTimer() {
  if (m_announced) {
    m_phase = Phase::Idle;
    return;
  }
  m_announced = true;
  if (!m_silent) m_sender->QueueTogether(RestartAnnouncement(), 0);
  m_bootTimer.start(Scaled(m_bootDelayMs));
}

void Emulator::Reset() {
  m_bootTimer.stop();
  m_delayedRestart.stop();
  m_captureWrites.clear();
  DropTransaction();
  m_sender->Clear();
  m_recogniser.SetMode(Recogniser::Mode::Framed);
  m_phase = Phase::Idle;
}

ModemFrontEnd& Emulator::EnableModem(int guardMs) {
  m_modem = std::make_unique<ModemFrontEnd>([this](const QByteArray& bytes) { m_sender->WriteNow(bytes); },
                                            Scaled(guardMs));
  return *m_modem;
}

void Emulator::Send(const QByteArray& unit) { m_sender->Queue(unit, 0); }

void Emulator::SendCoalesced(const QList<QByteArray>& units) {
  QByteArray all;
  for (const QByteArray& u : units) all += u;
  m_sender->QueueTogether(all, 0);
}

void Emulator::SendRaw(const QByteArray& bytes) {
  m_rawSent = true;
  m_sender->WriteNow(bytes);
}

std::vector<Unit> Emulator::UnitsOf(UnitKind kind) const {
  std::vector<Unit> out;
  std::copy_if(m_units.begin(), m_units.end(), std::back_inserter(out),
               [kind](const Unit& u) { return u.kind == kind; });
  return out;
}

std::size_t Emulator::CountOf(UnitKind kind) const {
  return static_cast<std::size_t>(
      std::count_if(m_units.begin(), m_units.end(), [kind](const Unit& u) { return u.kind == kind; }));
}

QByteArray Emulator::Sent() const {
  QByteArray all;
  for (const WriteRecord& w : Writes()) all += w.bytes;
  return all;
}

void Emulator::ClearLog() {
  m_received.clear();
  m_units.clear();
  m_arrivals.clear();
  m_sender->ClearWrites();
}

void Emulator::SetLineRate(int baud) {
  m_lineBaud = baud > 0 ? baud : 0;
  m_sender->SetLineBytesPerSecond(m_lineBaud / 10);
  if (m_lineBaud == 0) DeliverArrived();
}

void Emulator::OnReadable() {
  QByteArray bytes = m_pty->ReadAvailable();
  if (bytes.isEmpty()) return;
  const qint64 now = NowUs();
  const int rate = m_lineBaud / 10;
  if (rate <= 0 && m_inbound.empty()) return OnArrived(bytes, now);
  // The last byte arrives when the line has carried every byte before it.
  m_inLineFreeUs = std::max(m_inLineFreeUs, now) + LineTimeUs(bytes.size(), rate);
  m_inbound.push_back(Inbound{bytes, m_inLineFreeUs, now});
  DeliverArrived();
}

void Emulator::DeliverArrived() {
  const qint64 now = NowUs();
  while (!m_inbound.empty() && (m_lineBaud == 0 || m_inbound.front().atUs <= now)) {
    Inbound in = std::move(m_inbound.front());
    m_inbound.pop_front();
    // The bytes arrived when the line had carried them, however late this
    // turn of the event loop runs: answers count from then.
    m_arrivedUs = in.atUs;
    OnArrived(std::move(in.bytes), in.readUs);
    m_arrivedUs = -1;
  }
  if (m_inbound.empty()) return;
  m_inboundTimer.StartIn(m_inbound.front().atUs - now);
}

void Emulator::OnArrived(QByteArray bytes, qint64 readUs) {
  m_received += bytes;
  m_arrivals.push_back(Arrival{bytes, ArrivedUs(), readUs});
  if (m_modem) {
    bytes = m_modem->Feed(bytes);
    if (bytes.isEmpty()) return;
  }
  // Paced bytes read together crossed the line one after another: each
  // arrived a byte's line time before the next, so a unit that shares a
  // read with later bytes arrived when its own last byte had crossed.
  const qint64 lastByteUs = m_arrivedUs;
  const bool paced = lastByteUs >= 0 && m_lineBaud > 0 && !m_modem;
  const auto arrive = [&](qsizetype i) {
    if (paced) m_arrivedUs = lastByteUs - LineTimeUs(bytes.size() - 1 - i, m_lineBaud / 10);
  };
  if (m_captureWrites.empty()) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      arrive(i);
      m_recogniser.Feed(bytes[i]);
    }
    m_arrivedUs = lastByteUs;
    return;
  }
  // A capture runs: each 00 06 lets the next write go.
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    arrive(i);
    if (m_captureZeroSeen && b == 0x06 && !m_captureWrites.empty()) {
      Respond(m_captureWrites.front());
      m_captureWrites.pop_front();
    }
    m_captureZeroSeen = b == 0x00;
  }
  m_arrivedUs = lastByteUs;
}

void Emulator::SendCapture(const QList<QByteArray>& writes) {
  if (writes.isEmpty()) return;
  m_captureWrites.assign(writes.begin() + 1, writes.end());
  m_captureZeroSeen = false;
  Respond(writes.front());
}

qint64 Emulator::ArrivedUs() const { return m_arrivedUs >= 0 ? m_arrivedUs : NowUs(); }

void Emulator::Respond(const QByteArray& bytes, int tag) {
  m_sender->Queue(bytes, Scaled(m_replyDelayMs), tag, ArrivedUs());
}

void Emulator::OnUnit(Unit unit) {
  unit.atUs = ArrivedUs();
  m_units.push_back(unit);
  const Unit& u = unit;
  // The pause before 10 04 lasts at least its time after the PC has ended
  // the exchange that asked for the restart.
  if (m_phase == Phase::Booting && !m_announced && u.kind == UnitKind::EndOfExchange)
    m_bootTimer.start(Scaled(m_restartPauseMs));
  if (!m_silent && m_phase != Phase::Booting) {
    if (u.kind == UnitKind::Poll) CheckPoll();
    if (u.kind == UnitKind::Poll || u.kind == UnitKind::WantsToSend) CheckSecondAnswer(u);
    if (u.kind == UnitKind::Ack) CheckAck(u);
    switch (u.kind) {
      case UnitKind::Poll:
        if (LinkMode() == Recogniser::Mode::Framed) OnPoll();
        break;
      case UnitKind::WantsToSend: OnWantsToSend(); break;
      case UnitKind::Request: OnRequest(u); break;
      case UnitKind::Ack: OnAck(u); break;
      case UnitKind::DleEsc: OnDleEsc(); break;
      case UnitKind::DefaultModeText: OnDefaultModeText(); break;
      case UnitKind::EndOfTransfer: OnEndOfTransfer(); break;
      case UnitKind::TextLine: OnTextLine(u); break;
      case UnitKind::TextAck: OnTextAck(); break;
      case UnitKind::RawBlock: OnRawBlock(u); break;
      case UnitKind::EndOfExchange:  // the PC's end of an exchange we accepted
        m_acceptEnded = true;
        m_exchangeOpen = false;
        break;
      case UnitKind::Junk:
        break;
    }
  }
  if (m_observer) m_observer(u);
}

void Emulator::DropTransaction() {
  m_exchangeOpen = false;
  m_replyFrames.clear();
  m_refusal.reset();
  m_sendingUnsolicited = false;
  m_restartAfterTransaction = false;
  if (m_phase != Phase::Booting) m_phase = Phase::Idle;
}

void Emulator::AnswerIdlePoll() {
  if (!m_unsolicited.empty()) {
    const Frame f = m_unsolicited.front();
    m_unsolicited.pop_front();
    SendFrame(f, true, kTurnTag);
    return;
  }
  // One 15 03 answers every poll that came while it was still queued.
  if (!m_sender->HasQueued(kIdleNakTag) && !m_sender->HasQueued(kDefaultNakTag)) Respond(Nak(0x03), kIdleNakTag);
}

void Emulator::SendFrame(const Frame& frame, bool unsolicited, int tag) {
  std::uint8_t seq = 0;
  if (frame.seq) {
    seq = *frame.seq;
  } else {
    seq = m_nextSeq;
    m_nextSeq = m_nextSeq >= 9 ? 1 : m_nextSeq + 1;
  }
  const std::uint8_t delta = m_corruptNextSum || m_corruptAllSums ? 1 : 0;
  m_corruptNextSum = false;
  Respond(EncodeFrame(seq, frame, delta), tag);
  if (BringsBox(frame)) ++m_boxFramesSent;
  if (frame.cls == 0x27 && frame.cmd == 0x22) m_boxFrameSeq = seq;
  m_awaitSeq = seq;
  m_sendingUnsolicited = unsolicited;
  m_phase = Phase::AwaitingAck;
}

void Emulator::OnPoll() {
  switch (m_phase) {
    case Phase::AwaitingAck:
      // The PC polls instead of acknowledging: it did not take the frame.
      DropTransaction();
      AnswerIdlePoll();
      return;
    case Phase::Accepted:
      // A poll right behind the request frame (before the PC took our 00 06
      // and ended the exchange) is answered by that 00 06 alone.
      if (!m_acceptEnded) return;
      if (m_refusal) {
        const std::uint8_t x = *m_refusal;
        DropTransaction();
        Respond(EndOfExchange(x), kTurnTag);
        return;
      }
      if (!m_replyFrames.empty()) {
        const Frame f = m_replyFrames.front();
        m_replyFrames.pop_front();
        SendFrame(f, false, kTurnTag);
        return;
      }
      m_phase = Phase::Idle;
      AnswerIdlePoll();
      return;
    case Phase::GoAheadSent:  // the PC gave up its request
    case Phase::Idle:
      m_phase = Phase::Idle;
      AnswerIdlePoll();
      return;
    case Phase::Booting:
      return;
  }
}

void Emulator::OnWantsToSend() {
  if (LinkMode() != Recogniser::Mode::Framed || m_goAheadWithheld) return;
  if (m_phase == Phase::Accepted || m_phase == Phase::AwaitingAck) DropTransaction();
  Respond(GoAhead(), kTurnTag);
  m_phase = Phase::GoAheadSent;
  m_exchangeOpen = true;
  m_exchangeUs = ArrivedUs();
}

void Emulator::OnRequest(const Unit& request) {
  DropTransaction();
  const zemu::Answer answer = m_handler(request);
  // The PC ends an RFP code load with 10 04 00 whether or not it was taken.
  if (request.cls == 0x28 && request.cmd == 0x2A) m_rfpTransfer = true;
  switch (answer.kind) {
    case Answer::Kind::Silence:
      return;
    case Answer::Kind::Reject:
      Respond(EndOfExchange(answer.status), kAnswerTag);
      return;
    case Answer::Kind::Reply:
    case Answer::Kind::Accept:
    case Answer::Kind::Refuse:
      break;
  }
  Respond(Accept(), kAnswerTag);
  m_acceptEnded = false;
  // The PC ends the exchange with 10 17 00, except a raw transfer's start.
  m_exchangeOpen = !IsRawTransferStart(request);
  if (IsCommandModeEntry(request)) {
    // The PC ends the exchange with 10 17 00 and then talks text.
    m_recogniser.SetMode(Recogniser::Mode::Text);
    return;
  }
  if (IsRawTransferStart(request)) {
    m_recogniser.SetMode(Recogniser::Mode::RawBlocks);
    return;
  }
  if (answer.kind == Answer::Kind::Refuse) {
    m_refusal = answer.status;
    m_phase = Phase::Accepted;
  } else if (answer.kind == Answer::Kind::Reply && !answer.frames.empty()) {
    m_replyFrames.assign(answer.frames.begin(), answer.frames.end());
    m_phase = Phase::Accepted;
  }
  if (answer.restartAfterMs > 0) m_delayedRestart.start(Scaled(answer.restartAfterMs));
  if (answer.restartAfter) {
    if (m_phase == Phase::Idle) {
      ScheduleRestart();
    } else {
      m_restartAfterTransaction = true;
    }
  }
}

void Emulator::OnAck(const Unit& ack) {
  if (m_phase != Phase::AwaitingAck || ack.seq != m_awaitSeq) return;  // a repeated acknowledgement
  if (!m_sendingUnsolicited && !m_replyFrames.empty()) {
    const Frame f = m_replyFrames.front();
    m_replyFrames.pop_front();
    SendFrame(f, false);
    return;
  }
  const bool restart = m_restartAfterTransaction;
  DropTransaction();
  Respond(EndOfExchange(0));
  if (restart) ScheduleRestart();
}

void Emulator::OnDleEsc() {
  if (LinkMode() != Recogniser::Mode::Framed) return;
  DropTransaction();
  Respond(EndOfExchange(0));
}

void Emulator::OnDefaultModeText() {
  m_recogniser.SetMode(Recogniser::Mode::Framed);
  DropTransaction();
  // The PC waits for any answer; a poll that follows at once shares this one.
  if (!m_sender->HasQueued(kIdleNakTag) && !m_sender->HasQueued(kDefaultNakTag)) Respond(Nak(0x03), kDefaultNakTag);
}

void Emulator::OnEndOfTransfer() {
  // After an RFP code load the PC polls once right behind its next request.
  if (m_rfpTransfer) m_pollBehindRequestOnce = true;
  m_rfpTransfer = false;
  if (LinkMode() == Recogniser::Mode::Framed) return;
  const std::optional<int> restartMs = m_endOfTransferHandler ? m_endOfTransferHandler() : 0;
  if (!restartMs) return;  // hung in block mode
  m_recogniser.SetMode(Recogniser::Mode::Framed);
  DropTransaction();
  if (*restartMs > 0)
    m_delayedRestart.start(Scaled(*restartMs));
  else
    ScheduleRestart();
}

void Emulator::OnTextLine(const Unit& line) {
  if (LinkMode() != Recogniser::Mode::Text) return;
  QByteArray answer = m_textHandler(line.data);
  if (m_textLineEnd != "\r\n") answer.replace("\r\n", m_textLineEnd);
  if (!answer.isEmpty()) Respond(answer);
}

void Emulator::EnterTextMode(const QByteArray& greeting) {
  DropTransaction();
  m_sender->Clear();
  m_recogniser.SetMode(Recogniser::Mode::Text);
  if (!greeting.isEmpty()) m_sender->Queue(greeting, 0);
}

void Emulator::OnTextAck() { m_recogniser.SetMode(Recogniser::Mode::RawBlocks); }

void Emulator::OnRawBlock(const Unit& block) {
  const std::optional<bool> ack = m_rawBlockHandler ? m_rawBlockHandler(block) : std::optional<bool>(true);
  if (ack) Respond(*ack ? GoAhead() : QByteArray(1, '\x15'));
}

}  // namespace zemu
