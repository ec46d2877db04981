#pragma once
#include <QStringList>
// The trace window: the link's protocol-log lines, numbered.
#include "device/events/TraceFeed.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Timer.h"

class TmyDebugForm : public TForm, public ITraceSink {
  Q_OBJECT
 public:
  TmyDebugForm();
  ~TmyDebugForm() override;

  TMemo* Memo;
  TButton* btnClear;
  TButton* btnHold;
  TButton* btnRelease;

  // The memo keeps the most recent lines only.
  static constexpr int MaxLines = 10000;

  void btnHoldClick();
  void btnReleaseClick();
  void btnClearClick();
  void FormResize();

  // ITraceSink
  bool TraceActive() const override;
  void AddTraceLine(const QString& line) override;
  // Puts the lines added since the last time into the memo (runs by itself
  // FlushIntervalMs after the first of them: the memo is laid out and drawn
  // a few times a second, not once per line).
  void FlushTraceLines();
  bool FlushPending() const { return !FPendingLines.isEmpty(); }
  static constexpr int FlushIntervalMs = 200;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QStringList FPendingLines;
  TTimer* FFlushTimer;
};

extern TmyDebugForm* myDebugForm;
