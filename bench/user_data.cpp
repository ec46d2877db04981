// The work that grows with the user's data: a message database of 10,000
// messages saved and read (and one of 1,000 beside it, to see the growth), a
// phone book of 255 entries loaded from the controller into its window, and
// device logs of 100,000 entries shown in the Preferences form's viewers, and
// 50,000 status messages at a controller's pace.
// Prints each time, the program's CPU time where the link takes its own,
// and the longest turn of the event loop. The controller emulator runs in a
// thread of its own and answers after the answer delay (ms, default 0).
// Run by hand:
//   bench_user_data [answer delay [log entries [phone-book rounds]]]
// (the book is loaded by the link alone and in the window in turn, the
// link's loads before, between and after the window's).
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/FullSystem.h"
#include "device/api/Comm_services_api.h"
#include "device/link/Comm_unit.h"
#include "device/formats/PhoneBookEntry.h"
#include "device/flows/Func_Layer.h"
#include "device/events/LinkEvents.h"
#include "device/formats/QdvDatabase.h"
#include "emulator/DeviceKinds.h"
#include "emulator/DeviceModel.h"
#include "frame/LinkWiring.h"
#include "frame/ProgramBlock.h"
#include "mainwin/GUI.h"
#include "mainwin/Ph_Book.h"
#include "platform/Dialogs.h"
#include "platform/Pump.h"
#include "service/GUI2.h"

namespace {

constexpr int PhoneBookEntries = 255;

double MsSince(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// A save in a turn of the event loop of its own, as a click on Save makes it.
struct TSave {
  bool ok = false;
  double ms = 0;         // the save's call
  double longestMs = 0;  // the longest event-loop turn while it ran
};

TSave SaveInTurn(const QString& path, const std::vector<TQdv_Data>& shortList, const std::vector<TQdv_Data>& longList,
                 const std::vector<TQdv_Group>& groups) {
  bench::LoopProbe probe;
  probe.Start();
  TSave save;
  bool done = false;
  QTimer::singleShot(0, [&] {
    QElapsedTimer t;
    t.start();
    QString error;
    save.ok = WriteQdvDb(path, shortList, longList, groups, &error);
    save.ms = MsSince(t);
    done = true;
  });
  save.ok = plat::WaitUntil([&done] { return done; }, 60000) && save.ok;
  plat::ProcessMessages();
  save.longestMs = probe.StopMs();
  return save;
}

// Saves and reads a database of Count messages (half short, half long, and
// 32 groups), then saves it again over the file it read (the usual save);
// false when what is read differs in size from what was saved.
bool MessageDatabase(const QString& folder, int Count) {
  std::vector<TQdv_Data> shortList, longList;
  for (int i = 0; i < Count / 2; ++i) {
    shortList.push_back({QStringLiteral("Short %1").arg(i), ShortText(QStringLiteral("Line %1").arg(i), "second"), i % 4});
    longList.push_back({QStringLiteral("Long %1").arg(i, 6, 10, QLatin1Char('0')),
                        QStringLiteral("A long message text number %1 for the whole site").arg(i), i % 4});
  }
  std::vector<TQdv_Group> groups(32);
  for (int g = 0; g < 32; ++g) {
    groups[g].FName = QStringLiteral("Group %1").arg(g);
    for (int m = 0; m < 16; ++m) groups[g].Add(QStringLiteral("User,%1").arg(100 + m));
  }
  const QString path = folder + QStringLiteral("/standard%1.qdv").arg(Count);
  const TSave first = SaveInTurn(path, shortList, longList, groups);
  QElapsedTimer t;
  t.start();
  const TQdvDbContent db = ReadQdvDb(path);
  const double readMs = MsSince(t);
  const TSave again = SaveInTurn(path, shortList, longList, groups);
  const bool ok = first.ok && again.ok && db.Short.size() == shortList.size() && db.Long.size() == longList.size() &&
                  db.Groups.size() == groups.size();
  std::printf("message database of %d messages (%lld bytes): save %.1f ms, read %.1f ms, saved again over it %.1f ms; "
              "longest event-loop turn of a save %.1f ms (target at most 50 ms)%s\n",
              Count, static_cast<long long>(QFile(path).size()), first.ms, readMs, again.ms,
              std::max(first.longestMs, again.longestMs), ok ? "" : " - WRONG CONTENT");
  return ok;
}

// The controller: a standard system whose phone book holds 255 entries.
bench::EmulatorThread::Setup FullPhoneBook() {
  return [](zemu::Emulator& emulator, const std::function<void()>& serve) {
    zemu::DeviceModel model;
    zemu::ApplyKind(model, zemu::DeviceKind::Solo);
    model.phoneBookCapacity = PhoneBookEntries;
    for (int slot = 1; slot <= PhoneBookEntries; ++slot)
      model.phoneBook[slot] = {"Name" + QByteArray::number(slot), "Firm" + QByteArray::number(slot % 50),
                               "0049301234" + QByteArray::number(slot)};
    model.Attach(emulator);
    serve();
  };
}

// The windows' side of the link while a phone book loads: each entry goes to
// `take`; nothing else of the windows is asked for. Installed for its lifetime.
class TPhoneBookEvents : public ILinkEvents {
 public:
  explicit TPhoneBookEvents(std::function<void(const std::uint8_t*, int)> take)
      : FTake(std::move(take)), FPrevious(LinkEvents) {
    LinkEvents = this;
  }
  ~TPhoneBookEvents() override { LinkEvents = FPrevious; }
  TPhoneBookEvents(const TPhoneBookEvents&) = delete;
  TPhoneBookEvents& operator=(const TPhoneBookEvents&) = delete;
  void PhoneBookEntry(const std::uint8_t* Frame, int Count) override { FTake(Frame, Count); }

 private:
  std::function<void(const std::uint8_t*, int)> FTake;
  ILinkEvents* FPrevious;
};

// Runs a load with the probe of the event loop or without it; the probe's
// own ticks cost more CPU than the window's work, and vary with the load of
// the machine, so the CPU times are taken without it and the longest turn in
// a load of its own.
struct TLoad {
  double cpuMs = -1;     // the program's thread CPU time; -1: the end did not come
  double wallMs = 0;
  double longestMs = 0;  // the longest event-loop turn (with the probe only)
};

// The turns that the end of the load left posted (the drawing of the last
// rows) belong to it.
template <typename Start, typename Done>
TLoad Measure(bool withProbe, Start start, Done done) {
  bench::LoopProbe probe;
  if (withProbe) probe.Start();
  QElapsedTimer t;
  t.start();
  const double cpu0 = bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const bool ok = start() && plat::WaitUntil(done, 60000);
  if (ok) plat::ProcessMessages();
  TLoad load;
  load.cpuMs = ok ? (bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0) * 1000.0 : -1;
  load.wallMs = MsSince(t);
  if (withProbe) load.longestMs = probe.StopMs();
  return load;
}

// The least, the median and the most of some figures.
struct TSpread {
  double min = 0, median = 0, max = 0;
};

TSpread SpreadOf(std::vector<double> v) {
  if (v.empty()) return {};
  std::sort(v.begin(), v.end());
  return {v.front(), v[v.size() / 2], v.back()};
}

// The link alone loads the book (its entry frames are decoded and dropped).
// Not inlined, so that an instruction counter can be pointed at it.
[[gnu::noinline]] TLoad LinkAloneLoad() {
  int frames = 0;
  bool end = false;
  const TPhoneBookEvents events([&](const std::uint8_t* frame, int count) {
    const auto decoded = DecodePhoneBookFrame(frame, count);
    ++frames;
    end = end || (decoded && decoded->EndOfBook);
  });
  const TLoad load = Measure(false, [] { return ReadPhoneBook() == 0; }, [&end] { return end; });
  if (frames != PhoneBookEntries + 1) std::printf("phone book load by the link alone: %d frames - WRONG\n", frames);
  return frames == PhoneBookEntries + 1 ? load : TLoad{};
}

// The grid holds the controller's book: every entry in its own row in slot
// order, with its texts and slot, and below them the empty row, chosen.
bool GridHoldsTheBook() {
  TStringGrid* grid = Form11->Phone_Book_Grid;
  const int bottom = PhoneBookEntries + 1;
  if (grid->RowCount() != bottom + 1 || grid->Row() != bottom || Form11->Entry(bottom)) return false;
  for (int col = 0; col < 3; ++col)
    if (!grid->Cells(col, bottom).isEmpty()) return false;
  for (int slot = 1; slot <= PhoneBookEntries; ++slot) {
    const auto& entry = Form11->Entry(slot);
    if (!entry || entry->FIndex != slot || grid->Cells(0, slot) != QStringLiteral("Name%1").arg(slot) ||
        grid->Cells(1, slot) != QStringLiteral("Firm%1").arg(slot % 50) ||
        grid->Cells(2, slot) != QStringLiteral("0049301234%1").arg(slot) || entry->FName != grid->Cells(0, slot))
      return false;
  }
  return true;
}

// Opens the phone book window, waits for the end of the load and closes the
// window again; -1 as the CPU time when the grid does not hold the book.
// entryMs: the CPU time of it in the entry handler. Not inlined, so that an
// instruction counter can be pointed at it.
[[gnu::noinline]] TLoad WindowLoad(plat::ScriptedDialogs& dialogs, bool withProbe, double& entryMs) {
  bench::CpuMeter entries;
  const TPhoneBookEvents events(
      entries.Wrap([](const std::uint8_t* frame, int count) { Form11->PhBookAddEntry(frame, count); }));
  bool shown = false;
  TLoad load = Measure(
      withProbe,
      [&shown] {
        QTimer::singleShot(0, [&shown] {
          Form11->Show();
          shown = true;
        });
        return true;
      },
      [&shown] { return shown && !Form11->Loading(); });
  entryMs = entries.ms;
  if (!GridHoldsTheBook()) {
    std::printf("phone book window: the grid does not hold the book (%d rows) - WRONG\n",
                Form11->Phone_Book_Grid->RowCount());
    load.cpuMs = -1;
  }
  Form11->Hide();
  dialogs.ClearRecords();
  return load;
}

// The window's loads set against the link's alone, taken in alternating
// rounds in the same process: link, window, link, window, ..., link. Each
// window's load is set against the mean of the link's loads just before and
// just after it, which saw the same load of the machine (the link's figure
// alone varies several times between runs). The first opening happens once.
bool PhoneBook(plat::ScriptedDialogs& dialogs, int Rounds) {
  std::vector<double> link{LinkAloneLoad().cpuMs}, again, beyondAgain;
  double first = -1, beyondFirst = 0, firstEntryMs = 0, firstWallMs = 0, againEntryMs = 1e9;
  bool ok = link.back() >= 0;
  for (int round = 0; round < Rounds; ++round) {
    double entryMs = 0;
    const TLoad window = WindowLoad(dialogs, false, entryMs);
    const TLoad alone = LinkAloneLoad();
    ok = ok && alone.cpuMs >= 0 && window.cpuMs >= 0;
    const double beyond = window.cpuMs - (link.back() + alone.cpuMs) / 2;
    link.push_back(alone.cpuMs);
    if (round == 0) {
      first = window.cpuMs;
      beyondFirst = beyond;
      firstEntryMs = entryMs;
      firstWallMs = window.wallMs;
    } else {
      again.push_back(window.cpuMs);
      beyondAgain.push_back(beyond);
      againEntryMs = std::min(againEntryMs, entryMs);
    }
  }
  double probeEntryMs = 0;
  const TLoad probed = WindowLoad(dialogs, true, probeEntryMs);
  ok = ok && probed.cpuMs >= 0;
  const TSpread l = SpreadOf(link), a = SpreadOf(again), b = SpreadOf(beyondAgain);
  const auto verdict = [](double ms) { return ms < 50 ? "within" : "OVER"; };
  std::printf("phone book load by the link alone, %zu runs between the window's: program CPU %.1f / %.1f / %.1f ms "
              "(min / median / max)\n",
              link.size(), l.min, l.median, l.max);
  std::printf("phone book of %d entries in its window (first opening): load %.1f ms wall, program CPU %.1f ms, "
              "%.1f ms beyond the link's loads beside it (target under 50 ms: %s; %.1f ms of it in the entry handler)\n",
              PhoneBookEntries, firstWallMs, first, beyondFirst, verdict(beyondFirst), firstEntryMs);
  if (!again.empty())
    std::printf("phone book of %d entries in its window (opened again, %zu runs): program CPU %.1f / %.1f / %.1f ms, "
                "beyond the link's loads beside each %.1f / %.1f / %.1f ms (min / median / max; target: median under "
                "50 ms: %s; least %.1f ms in the entry handler)\n",
                PhoneBookEntries, again.size(), a.min, a.median, a.max, b.min, b.median, b.max, verdict(b.median),
                againEntryMs);
  std::printf("phone book of %d entries in its window (opened again, with the loop probe): load %.1f ms wall, "
              "longest event-loop turn %.1f ms (target at most 50 ms)\n",
              PhoneBookEntries, probed.wallMs, probed.longestMs);
  return ok;
}

// The process's resident memory in MB.
double ResidentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Status messages from the link, many more than the Status Message memo
// keeps, at a pace a controller can keep: a few in each turn of the event
// loop (the received-characters handler takes each read's frames in one
// turn). The memo holds its bound, no turn grows long, and the memory stays
// flat.
constexpr int StatusMessagesPerTurn = 4;

bool StatusMessages(int Count) {
  const double before = ResidentMb();
  bench::LoopProbe probe;
  QTimer turns;
  turns.setInterval(0);
  int sent = 0;
  QObject::connect(&turns, &QTimer::timeout, [&] {
    for (int i = 0; i < StatusMessagesPerTurn && sent < Count; ++i, ++sent)
      LinkEvents->AddStatusMessage(QStringLiteral("12:00:00 Unit %1: a status message of the controller").arg(sent));
    if (sent == Count) turns.stop();
  });
  QElapsedTimer t;
  t.start();
  const double cpu0 = bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  probe.Start();
  turns.start();
  const bool done = plat::WaitUntil([&] { return sent == Count; }, 600000);
  plat::ProcessMessages();
  const double longestMs = probe.StopMs();
  const double cpuMs = (bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0) * 1000.0;
  const double ms = MsSince(t);
  const int kept = Form1->Memo2->Lines().Count();
  std::printf("status memo: %d messages, %d a turn, in %.1f ms (program CPU %.1f ms, %.1f us a message), longest "
              "event-loop turn %.1f ms (target at most 50 ms), %d lines kept (bound %d), memory %.1f MB before, %.1f "
              "MB after\n",
              Count, StatusMessagesPerTurn, ms, cpuMs, Count ? 1000.0 * cpuMs / Count : 0.0, longestMs, kept,
              StatusMessageLines, before, ResidentMb());
  Form1->Memo2->Lines().Clear();
  return done && kept <= StatusMessageLines;
}

QByteArray LogRecord(int Unit, int Type, const QByteArray& Entries) {
  return QByteArray(1, char(Unit)) + char(Type) + Entries + QByteArray("\x10\x1E\x00", 3);
}

// A device log file of Entries entries, 25 to a record.
QByteArray LogFile(int Type, int Entries) {
  QByteArray file;
  for (int done = 0; done < Entries;) {
    QByteArray entries;
    for (int e = 0; e < 25 && done < Entries; ++e, ++done) {
      QByteArray entry(10, '\0');
      if (Type == 0x22) {  // a handover error: type, hour, minute, month, day, from, to, PP
        const char bytes[8] = {0x20, char(done % 24), char(done % 60), 3, 4, 5, 6, char(done % 100)};
        entry = QByteArray(bytes, 8) + QByteArray(2, '\0');
      } else {  // hour, PP (2 bytes), calls, minutes
        entry[0] = char(done % 24);
        entry[2] = char(done % 100);
        entry[4] = 3;
        entry[6] = 45;
      }
      entries += entry;
    }
    file += LogRecord(0x20, Type, entries);
  }
  return file;
}

// Shows a log file in a viewer and waits for its grid to be full.
bool ShowLog(plat::ScriptedDialogs& dialogs, const QString& path, TButton* viewer, const char* what, int Entries) {
  dialogs.AnswerFile(path);
  bench::LoopProbe probe;
  QElapsedTimer t;
  probe.Start();
  t.start();
  bool clicked = false;
  QTimer::singleShot(0, [&clicked, viewer] {
    viewer->Click();
    clicked = true;
  });
  // The grid is full when the click returns; the turns after it draw the grid.
  const bool full = plat::WaitUntil([&clicked] { return clicked; }, 120000);
  plat::ProcessMessages();
  const double wallMs = MsSince(t);
  const double longestMs = probe.StopMs();
  const int rows = Form2->StringGrid1->RowCount() - 1;
  std::printf("%s of %d entries: grid full after %.1f ms, longest event-loop turn %.1f ms (target at most 50 ms)\n",
              what, rows, wallMs, longestMs);
  dialogs.ClearRecords();
  return full && rows == Entries;
}

}  // namespace

int main(int argc, char** argv) {
  bench::HeadlessApp app(argc, argv);
  const int answerDelayMs = bench::AnswerDelayArg(argc, argv, 1);
  const int logEntries = bench::IntArg(argc, argv, 2, 100000, 1);
  const int phoneBookRounds = bench::IntArg(argc, argv, 3, 5, 1);
  QTemporaryDir dir;
  int failures = 0;
  for (int count : {1000, 10000}) failures += !MessageDatabase(dir.path(), count);

  bench::UseShippedProgramFolder();
  CreateForms();
  plat::ScriptedDialogs dialogs;
  bench::EmulatorThread controller(FullPhoneBook());
  controller.SetAnswerDelayMs(answerDelayMs);
  controller.start();
  OpenLink(controller.WaitForPath());
  Connect(true);
  std::printf("answer delay %d ms\n", answerDelayMs);
  failures += !PhoneBook(dialogs, phoneBookRounds);

  const QString ppLog = dir.filePath(QStringLiteral("pp.log")), traceLog = dir.filePath(QStringLiteral("trace.log"));
  for (const auto& [path, type] : {std::pair{ppLog, 0x20}, std::pair{traceLog, 0x22}}) {
    QFile f(path);
    const QByteArray bytes = LogFile(type, logEntries);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return 1;
  }
  Form2->Show();
  failures += !ShowLog(dialogs, ppLog, Form2->Button12, "PP traffic log", logEntries);
  failures += !ShowLog(dialogs, traceLog, Form2->Button16, "trace log", logEntries);
  failures += !ShowLog(dialogs, ppLog, Form2->Button12, "PP traffic log again (the grid held a long log)", logEntries);
  Form2->Hide();
  failures += !StatusMessages(50000);

  CloseLink();
  controller.quit();
  controller.wait();
  if (failures) std::printf("%d checks failed\n", failures);
  FreeForms();
  return failures == 0 ? 0 : 1;
}
