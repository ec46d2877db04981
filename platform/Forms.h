#pragma once
// Forms with named components. Every control has a name (its Qt object
// name) and is found by name through its form, because language files
// address controls by name.
#include "platform/WidgetPart.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "platform/MessageKinds.h"  // TModalResult

namespace plat { class ModalLoop; }

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

// Where a window opens the first time: centred over the window it belongs to
// (the window the user was on), or centred on the screen; either way on
// screen. A window that code has moved keeps the place it was given.
enum class TPosition { poOwnerFormCenter, poScreenCenter };

// A window's border as its design gives it: whether the user may size it and
// which title-bar buttons it has. bsDialog has a close box only; without
// biSystemMenu a window has no title-bar button at all (as with the design's
// framework). The window manager is asked for exactly those buttons.
enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum TBorderIcon { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = int;
constexpr TBorderIcons AllBorderIcons = biSystemMenu | biMinimize | biMaximize;

class TForm : public QWidget {
  Q_OBJECT
 public:
  // name: the form's designer name ("Form1", "DialogsForm"); also its object name.
  explicit TForm(const QString& name, QWidget* parent = nullptr);
  ~TForm() override;

  QString Name() const { return objectName(); }
  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }

  void Show();
  void Hide();
  // Runs the close event (FormClose may refuse or change the action); hides the form.
  void Close();
  bool Visible() const { return isVisible(); }
  // Modal: runs a nested loop until ModalResult is set, the form closes or the
  // program terminates. Under a test script the script answers instead.
  int ShowModal();
  int ModalResult() const { return FModalResult; }
  void SetModalResult(int result);
  bool Modal() const { return FInModal; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition position) { FPosition = position; }
  // The window's place on the screen when it is shown next.
  QPoint PlacedAt() const;
  // Gives the window its designed border. A sizeable border lifts a fixed
  // size; the other styles keep the size the form gives the window. A shown
  // window stays shown.
  void SetBorder(TBorderStyle style, TBorderIcons icons = AllBorderIcons);

  // Runs FormCreate; the program block calls it once after constructing the
  // form (a base constructor cannot dispatch to the derived handler).
  void Created();

  // Finds a component of this form by name (case-insensitive), or null.
  QObject* FindComponent(const QString& name) const;
  template <class T>
  T* Component(const QString& name) const { return qobject_cast<T*>(FindComponent(name)); }
  // Every named component of the form in creation order, nested ones included.
  QList<QObject*> Components() const;

  // Form events; forms override them.
  virtual void FormCreate() {}
  virtual void FormShow() {}
  virtual void FormActivate() {}
  virtual void FormClose(TCloseAction& /*action*/) {}

  // Every form open in a nested modal loop is ended by plat::Terminate().
  static void CloseAllModal();

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  bool event(QEvent* e) override;
  // Enter that no control took presses the form's default button.
  void keyPressEvent(QKeyEvent* e) override;

 private:
  int RunModal();
  // The window this one opens centred over; null: the screen.
  const QWidget* PlacedOver() const;
  void Place();
  TPosition FPosition = TPosition::poOwnerFormCenter;
  // Runs FormClose; false when it refuses (caNone).
  bool AllowClose();
  int FModalResult = mrNone;
  bool FInModal = false;
  bool FInClose = false;
  bool FModalEnded = false;  // closed or hidden while modal
  plat::ModalLoop* FLoop = nullptr;
};

namespace plat {

// The form that has the focus among the program's windows, or null.
TForm* FocusForm();
// The window a new window or dialog belongs to: the active window, else the
// visible form the user was on last; never `except` itself; null when none.
QWidget* OwnerWindow(const QWidget* except = nullptr);
// A shown window's place on the screen with its window manager's frame (the
// native window's figures, which a widget's own copy can lag behind).
QRect FrameRect(const QWidget& window);
// Where (the top-left corner of its frame) `window` opens centred over `over`
// (its frame), or centred on the screen's work area when `over` is null;
// either way wholly on the screen as far as it fits.
QPoint CentredPlace(const QWidget& window, const QWidget* over);
// Moves the window that is about to be shown to its centred place over
// `over` (null: the screen). Until its window manager has framed it, its
// frame's size is a guess (or unknown, for a window shown while no other is
// up): once the frame is there, the window is centred once more, unless it
// has left that place meanwhile.
void PlaceCentred(QWidget& window, const QWidget* over);
// Gives the focus back to Owner after a dialog shown over it (a message box,
// a file dialog, a modal form) has closed. A window manager does that itself;
// the offscreen platform activates nothing, so there the form sees its
// activation again here.
void ReturnActivation(const QPointer<TForm>& Owner);
// Runs the dialog f and then gives the focus back to the form that had it.
template <class F>
auto WithActivationReturned(F&& f) {
  const QPointer<TForm> owner(FocusForm());
  auto result = f();
  ReturnActivation(owner);
  return result;
}

}  // namespace plat
