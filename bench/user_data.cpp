// The work that grows with the user's data: a message database of 10,000
// messages saved and read (and one of 1,000 beside it, to see the growth), a
// phone book of 255 entries loaded from the controller into its window, and
// device logs of 100,000 entries shown in the Preferences form's viewers.
// Prints each time, the program's CPU time where the link takes its own,
// and the longest turn of the event loop. The controller emulator runs in a
// thread of its own and answers after the answer delay (ms, default 0).
// Run by hand:
//   bench_user_data [answer delay [log entries]]
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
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
  double longestMs = 0;  // the longest event-loop turn (with the probe only)
};

template <typename Start, typename Done>
TLoad Measure(bool withProbe, Start start, Done done) {
  bench::LoopProbe probe;
  if (withProbe) probe.Start();
  const double cpu0 = bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
  const bool ok = start() && plat::WaitUntil(done, 60000);
  TLoad load;
  load.cpuMs = ok ? (bench::CpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0) * 1000.0 : -1;
  if (withProbe) load.longestMs = probe.StopMs();
  return load;
}

// The link alone loads the book (its entry frames are decoded and dropped).
TLoad LinkAloneLoad(bool withProbe) {
  int frames = 0;
  bool end = false;
  const TPhoneBookEvents events([&](const std::uint8_t* frame, int count) {
    const auto decoded = DecodePhoneBookFrame(frame, count);
    ++frames;
    end = end || (decoded && decoded->EndOfBook);
  });
  const TLoad load = Measure(withProbe, [] { return ReadPhoneBook() == 0; }, [&end] { return end; });
  std::printf("phone book load by the link alone%s: %d frames, program CPU %.1f ms\n",
              withProbe ? " (with the loop probe)" : "", frames, load.cpuMs);
  return load;
}

// Opens the phone book window and waits for the end of the load; its CPU
// time is set against the link's alone, measured just before in the same way.
bool PhoneBook(plat::ScriptedDialogs& dialogs, const char* which, bool withProbe) {
  const TLoad link = LinkAloneLoad(withProbe);
  bench::CpuMeter entries;
  const TPhoneBookEvents events(
      entries.Wrap([](const std::uint8_t* frame, int count) { Form11->PhBookAddEntry(frame, count); }));
  QElapsedTimer t;
  t.start();
  bool shown = false;
  const TLoad window = Measure(
      withProbe,
      [&shown] {
        QTimer::singleShot(0, [&shown] {
          Form11->Show();
          shown = true;
        });
        return true;
      },
      [&shown] { return shown && !Form11->Loading(); });
  const double wallMs = MsSince(t);
  const int rows = Form11->Phone_Book_Grid->RowCount() - 2;  // less the titles and the empty bottom row
  const double beyondMs = window.cpuMs - link.cpuMs;
  if (withProbe)
    std::printf("phone book of %d entries in its window (%s): load %.1f ms wall, longest event-loop turn %.1f ms "
                "(target at most 50 ms)\n",
                rows, which, wallMs, window.longestMs);
  else
    std::printf("phone book of %d entries in its window (%s): load %.1f ms wall, program CPU %.1f ms, %.1f ms beyond "
                "the link's own (target under 50 ms: %s; %.1f ms of it in the entry handler)\n",
                rows, which, wallMs, window.cpuMs, beyondMs, beyondMs < 50 ? "within" : "OVER", entries.ms);
  Form11->Hide();
  dialogs.ClearRecords();
  return link.cpuMs >= 0 && window.cpuMs >= 0 && rows == PhoneBookEntries;
}

// The process's resident memory in MB.
double ResidentMb() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = statm.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

// Status messages from the link, many more than the Status Message memo
// keeps: the memo holds its bound, and the memory stays flat.
bool StatusMessages(int Count) {
  const double before = ResidentMb();
  QElapsedTimer t;
  t.start();
  for (int i = 0; i < Count; ++i)
    LinkEvents->AddStatusMessage(QStringLiteral("12:00:00 Unit %1: a status message of the controller").arg(i));
  const double ms = MsSince(t);
  plat::ProcessMessages();
  const int kept = Form1->Memo2->Lines().Count();
  std::printf("status memo: %d messages in %.1f ms, %d lines kept (bound %d), memory %.1f MB before, %.1f MB after\n",
              Count, ms, kept, StatusMessageLines, before, ResidentMb());
  Form1->Memo2->Lines().Clear();
  return kept <= StatusMessageLines;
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
  failures += !PhoneBook(dialogs, "first opening", false);
  failures += !PhoneBook(dialogs, "opened again", false);
  failures += !PhoneBook(dialogs, "opened again", true);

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
