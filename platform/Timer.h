#pragma once
// A timer with Interval, Enabled and a tick event. Enabling a running timer
// does not restart it; changing the interval of a running timer restarts it.
// Ticks keep running under modal dialogs and nested waits. An exception
// thrown by the tick handler is shown like every unhandled exception.
#include <QObject>
#include <QTimer>
#include <functional>

class TTimer : public QObject {
  Q_OBJECT
 public:
  explicit TTimer(QObject* parent = nullptr, int interval = 1000, bool enabled = true);
  ~TTimer() override;

  int Interval() const { return FInterval; }
  void SetInterval(int ms);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool on);

  std::function<void()> OnTimer;

 private:
  void Tick();
  void Apply();
  QTimer FTimer;
  int FInterval;
  bool FEnabled;
};
