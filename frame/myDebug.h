#pragma once
#include <QStringList>
// The trace window: the link's protocol-log lines, numbered.
#include "device/TraceFeed.h"
#include "platform/Controls.h"
#include "platform/Forms.h"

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
  // Puts the lines added since the last turn of the event loop into the memo
  // (runs by itself at the next turn).
  void FlushTraceLines();

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QStringList FPendingLines;
  bool FFlushQueued = false;
};

extern TmyDebugForm* myDebugForm;
