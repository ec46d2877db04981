#include "platform/Forms.h"

#include "platform/Controls.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <optional>
#include <utility>

#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FlagGuard.h"
#include "platform/ModalLoop.h"
#include "platform/Pump.h"

namespace {

// The offscreen platform never activates windows, so forms see their
// activation right after they are shown.
bool ActivationFollowsShow() { return QGuiApplication::platformName() == QLatin1String("offscreen"); }

QPointer<TForm> gFocusForm;  // the form activated last

// The visible windows, the one shown or activated last at the back.
QList<QPointer<TForm>>& ShownOrder() {
  static QList<QPointer<TForm>> order;
  return order;
}

void BringToBack(TForm* form) {
  QList<QPointer<TForm>>& order = ShownOrder();
  order.removeIf([form](const QPointer<TForm>& f) { return !f || f == form; });
  order.append(form);
}

}  // namespace

TForm* plat::FocusForm() { return gFocusForm && gFocusForm->isVisible() ? gFocusForm.data() : nullptr; }

QWidget* plat::OwnerWindow(const QWidget* except) {
  const auto usable = [except](QWidget* w) { return w && w != except && w->isVisible(); };
  if (QWidget* active = QApplication::activeWindow(); usable(active)) return active;
  if (TForm* focus = FocusForm(); usable(focus)) return focus;
  const QList<QPointer<TForm>>& order = ShownOrder();
  for (auto it = order.crbegin(); it != order.crend(); ++it)
    if (usable(*it)) return *it;
  return nullptr;
}

namespace {

// The frame a window manager (or the platform) puts around a shown window.
// The native window's figures: a widget's own copy of its frame can lag
// behind a window manager that framed it after a move (openbox).
QMargins FrameMargins(const QWidget& window) {
  if (const QWindow* native = window.windowHandle(); native && window.isVisible()) return native->frameMargins();
  const QRect frame = window.frameGeometry(), inner = window.geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

}  // namespace

QRect plat::FrameRect(const QWidget& window) {
  if (const QWindow* native = window.windowHandle(); native && window.isVisible()) return native->frameGeometry();
  return window.frameGeometry();
}

QPoint plat::CentredPlace(const QWidget& window, const QWidget* over) {
  const QScreen* screen = over && over->screen() ? over->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // A window not shown yet has no frame: it gets the one its owner (or the
  // window the user is on) has.
  QMargins frame = FrameMargins(window);
  if (const QWidget* framed = over ? over : OwnerWindow(&window); frame.isNull() && framed)
    frame = FrameMargins(*framed);
  QRect placed(QPoint(0, 0), window.size().grownBy(frame));
  placed.moveCenter((over ? plat::FrameRect(*over) : area).center());
  // Never partly off screen: the top-left corner stays visible first.
  placed.moveRight(std::min(placed.right(), area.right()));
  placed.moveBottom(std::min(placed.bottom(), area.bottom()));
  placed.moveLeft(std::max(placed.left(), area.left()));
  placed.moveTop(std::max(placed.top(), area.top()));
  return placed.topLeft();
}

namespace {

// Watches a window placed before its window manager framed it, and centres it
// once more at the first move that finds the frame (a window manager moves a
// window it frames to make room for the frame). Disarmed then, or when the
// window is hidden. One per window, living as long as the window: it is never
// deleted while the window runs its events (a page shown with the window may
// pump the event loop).
class TFramedPlacement : public QObject {
 public:
  explicit TFramedPlacement(QWidget& window) : QObject(&window), FWindow(window) { window.installEventFilter(this); }

  // The watcher of `window`, made at its first placement.
  static TFramedPlacement& Of(QWidget& window) {
    for (QObject* child : window.children())
      if (auto* watcher = dynamic_cast<TFramedPlacement*>(child)) return *watcher;
    return *new TFramedPlacement(window);
  }

  void Arm(QPoint at, const QWidget* over) {
    FAt = at;
    FOver = over;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != &FWindow || !FAt) return false;
    if (e->type() == QEvent::Hide) {
      FAt.reset();
    } else if (e->type() == QEvent::Move) {
      QWindow* native = FWindow.windowHandle();
      if (!native || !FWindow.isVisible() || native->frameMargins().isNull()) return false;  // not framed yet
      const QPoint placed = *std::exchange(FAt, std::nullopt);
      // Moved elsewhere meanwhile (by the user or the window manager's own placement): it stays there.
      // A pixel or two is the rounding of a fractional scale, not a move.
      if ((native->framePosition() - placed).manhattanLength() > 2) return false;
      const QPoint at = plat::CentredPlace(FWindow, FOver.data());
      if (at != placed) native->setFramePosition(at);
    }
    return false;
  }

 private:
  QWidget& FWindow;
  std::optional<QPoint> FAt;  // where the frame was put; empty: disarmed
  QPointer<const QWidget> FOver;  // null: the screen
};

}  // namespace

void plat::PlaceCentred(QWidget& window, const QWidget* over) {
  const QPoint at = CentredPlace(window, over);
  window.move(at);
  TFramedPlacement::Of(window).Arm(at, over);
}

void plat::ReturnActivation(const QPointer<TForm>& Owner) {
  if (!ActivationFollowsShow() || !Owner || !Owner->isVisible()) return;
  gFocusForm = Owner;
  Owner->FormActivate();
}

TForm::TForm(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(name);
  setAttribute(Qt::WA_DeleteOnClose, false);
}

TForm::~TForm() = default;

void TForm::Created() { FormCreate(); }

const QWidget* TForm::PlacedOver() const {
  return FPosition == TPosition::poOwnerFormCenter ? plat::OwnerWindow(this) : nullptr;
}

QPoint TForm::PlacedAt() const { return plat::CentredPlace(*this, PlacedOver()); }

namespace {

// The window flags that ask for the border: the window manager gets
// exactly the buttons named (Qt passes them on as Motif hints).
Qt::WindowFlags BorderFlags(TBorderStyle style, TBorderIcons icons) {
  if (style == TBorderStyle::bsNone) return Qt::FramelessWindowHint;
  Qt::WindowFlags flags = Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (!(icons & biSystemMenu)) return flags;
  flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (style == TBorderStyle::bsDialog) return flags;
  if (icons & biMinimize) flags |= Qt::WindowMinimizeButtonHint;
  if (icons & biMaximize) flags |= Qt::WindowMaximizeButtonHint;
  return flags;
}

}  // namespace

void TForm::SetBorder(TBorderStyle style, TBorderIcons icons) {
  constexpr Qt::WindowFlags borderHints = Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
  if (style == TBorderStyle::bsSizeable) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  const Qt::WindowFlags flags = (windowFlags() & ~borderHints) | BorderFlags(style, icons);
  if (flags == windowFlags()) return;
  // Changing a shown window's flags hides it.
  const bool shown = isVisible();
  setWindowFlags(flags);
  if (shown) show();
}

void TForm::Place() {
  // A window that code (or an earlier opening) has put somewhere keeps its place.
  if (!isWindow()) return;
  plat::FitTitle(*this);
  if (testAttribute(Qt::WA_Moved)) return;
  plat::PlaceCentred(*this, PlacedOver());
}

void TForm::Show() {
  if (!isVisible()) Place();
  show();
  raise();
  activateWindow();
}

void TForm::Hide() { hide(); }

void TForm::Close() {
  if (FInClose) return;
  close();
}

void TForm::SetModalResult(int result) {
  FModalResult = result;
  if (FInModal && result != mrNone && FLoop) FLoop->Quit();
}

int TForm::ShowModal() {
  return plat::WithActivationReturned([this] { return RunModal(); });
}

int TForm::RunModal() {
  if (FInModal) throw plat::Exception(QStringLiteral("The window \"%1\" is already shown modally.").arg(Name()));
  if (isVisible()) hide();  // a visible window cannot change its modality
  FModalResult = mrNone;
  FModalEnded = false;
  FInModal = true;
  struct Reset {
    TForm* form;
    ~Reset() {
      form->FInModal = false;
      form->FLoop = nullptr;
      try {
        form->hide();
      } catch (...) {
      }
      form->setWindowModality(Qt::NonModal);
    }
  } reset{this};

  int scripted = mrNone;
  if (plat::ScriptedModalForm(*this, scripted)) {
    FModalResult = scripted;
    // The script showed the form to work on it: close it the way a modal end does.
    if (isVisible() && !FModalEnded) AllowClose();
    return FModalResult;
  }
  if (plat::Terminated()) return FModalResult = mrCancel;

  setWindowModality(Qt::ApplicationModal);
  plat::ModalLoop loop;
  FLoop = &loop;
  Show();
  for (;;) {
    while (FModalResult == mrNone && !FModalEnded && !loop.Ended()) loop.Run();
    if (loop.Ended()) return FModalResult = mrCancel;
    if (FModalEnded) {
      if (FModalResult == mrNone) FModalResult = mrCancel;
      return FModalResult;
    }
    // A result was set: the form closes as by its close box, and may refuse.
    if (AllowClose()) return FModalResult;
    FModalResult = mrNone;
  }
}

bool TForm::AllowClose() {
  if (FInClose) return false;
  plat::TFlagGuard closing(FInClose);
  TCloseAction action = TCloseAction::caHide;
  FormClose(action);
  return action != TCloseAction::caNone;
}

void TForm::CloseAllModal() { plat::ModalLoop::QuitAll(); }

QObject* TForm::FindComponent(const QString& name) const {
  if (name.isEmpty()) return nullptr;
  const auto children = findChildren<QObject*>(QString(), Qt::FindChildrenRecursively);
  for (QObject* child : children)
    if (child->objectName().compare(name, Qt::CaseInsensitive) == 0) return child;
  return nullptr;
}

QList<QObject*> TForm::Components() const {
  QList<QObject*> named;
  const auto children = findChildren<QObject*>(QString(), Qt::FindChildrenRecursively);
  for (QObject* child : children)
    if (!child->objectName().isEmpty()) named.append(child);
  return named;
}

void TForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (e->spontaneous()) return;
  BringToBack(this);
  FormShow();
  if (ActivationFollowsShow()) {
    gFocusForm = this;
    FormActivate();
  }
}

void TForm::closeEvent(QCloseEvent* e) {
  if (FInClose) {
    e->ignore();
    return;
  }
  bool minimize = false;
  {
    plat::TFlagGuard closing(FInClose);
    TCloseAction action = TCloseAction::caHide;
    FormClose(action);
    if (action == TCloseAction::caNone) {
      e->ignore();
      return;
    }
    minimize = action == TCloseAction::caMinimize;
  }
  if (minimize) {
    e->ignore();
    showMinimized();
    return;
  }
  e->accept();  // the window hides; a form is never deleted by closing
  if (FInModal) {
    if (FModalResult == mrNone) FModalResult = mrCancel;
    FModalEnded = true;
    if (FLoop) FLoop->Quit();
  }
}

void TForm::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (FInModal && !e->spontaneous()) {
    FModalEnded = true;
    if (FLoop) FLoop->Quit();
  }
}

void TForm::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    for (TButton* button : findChildren<TButton*>()) {
      if (!button->Default() || !button->isVisible() || !button->isEnabled() || plat::OwningForm(button) != this) continue;
      e->accept();
      button->Click();
      return;
    }
  }
  QWidget::keyPressEvent(e);
}

bool TForm::event(QEvent* e) {
  const bool handled = QWidget::event(e);
  if (e->type() == QEvent::WindowActivate && !ActivationFollowsShow()) {
    gFocusForm = this;
    FormActivate();
  }
  return handled;
}
