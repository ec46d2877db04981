#include "frame/myDebug.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

TmyDebugForm* myDebugForm = nullptr;

TmyDebugForm::TmyDebugForm()
    : TForm("myDebugForm"),
      Memo(new TMemo(this, "Memo")),
      btnClear(new TButton(this, "btnClear", "Clear")),
      btnHold(new TButton(this, "btnHold", "Hold")),
      btnRelease(new TButton(this, "btnRelease", "Release")),
      FFlushTimer(new TTimer(this, FlushIntervalMs, false)) {
  FFlushTimer->OnTimer = [this] { FlushTraceLines(); };
  SetCaption("myDebugForm");
  Memo->setGeometry(8, 8, 500, 300);
  Memo->SetReadOnly(true);
  Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setMaximumBlockCount(MaxLines);
  btnClear->setGeometry(8, 0, 75, 25);
  btnHold->setGeometry(100, 0, 75, 25);
  btnRelease->setGeometry(192, 0, 75, 25);
  btnRelease->SetEnabled(false);
  btnClear->OnClick = [this] { btnClearClick(); };
  btnHold->OnClick = [this] { btnHoldClick(); };
  btnRelease->OnClick = [this] { btnReleaseClick(); };
  SetBorder(TBorderStyle::bsSizeable);
  resize(528, 428);
  FormResize();
  TraceSink = this;
}

TmyDebugForm::~TmyDebugForm() {
  if (TraceSink == this) TraceSink = nullptr;
}

void TmyDebugForm::btnHoldClick() {
  btnHold->SetEnabled(false);
  btnRelease->SetEnabled(true);
}

void TmyDebugForm::btnReleaseClick() {
  btnHold->SetEnabled(true);
  btnRelease->SetEnabled(false);
}

void TmyDebugForm::btnClearClick() {
  FPendingLines.clear();
  FFlushTimer->SetEnabled(false);
  Memo->Clear();
  DebugLineCount = 0;
  DebugPendingLine.clear();
}

void TmyDebugForm::FormResize() {
  Memo->resize(width() - Memo->x() - 20, height() - Memo->y() - 100);
  const int top = Memo->y() + Memo->height() + 20;
  for (TButton* button : {btnClear, btnHold, btnRelease}) button->move(button->x(), top);
}

void TmyDebugForm::resizeEvent(QResizeEvent* e) {
  TForm::resizeEvent(e);
  FormResize();
}

bool TmyDebugForm::TraceActive() const { return Visible() && btnHold->Enabled(); }

void TmyDebugForm::AddTraceLine(const QString& line) {
  // The lines of a flush interval go into the memo together.
  FPendingLines << line;
  FFlushTimer->SetEnabled(true);  // a running timer goes on
}

void TmyDebugForm::FlushTraceLines() {
  FFlushTimer->SetEnabled(false);
  if (FPendingLines.isEmpty()) return;
  // Only the most recent lines can stay: the memo's own block limit drops the oldest.
  if (FPendingLines.size() > MaxLines) FPendingLines.erase(FPendingLines.begin(), FPendingLines.end() - MaxLines);
  // The view is not updated while the lines go in: following them to the
  // bottom then moves the view without laying out each line it passes; the
  // lines on screen are laid out when the view is drawn next.
  QWidget* view = Memo->viewport();
  const bool updates = view->updatesEnabled();
  view->setUpdatesEnabled(false);
  Memo->appendPlainText(FPendingLines.join(QLatin1Char('\n')));
  view->setUpdatesEnabled(updates);
  FPendingLines.clear();
}
