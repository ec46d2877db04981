#pragma once
// The message box window and the modal run of the program's dialogs.
#include "platform/WidgetPart.h"

#include <QDialog>
#include <QString>

#include "platform/Dialogs.h"

class QPushButton;

namespace plat {

// A message box that keeps the buttons in the order and with the captions it
// is given. Its text label is "Message", the icon "Image"; every button has its
// object name. The exact text (CR kept) is in the property "exactText".
class MessageDialog : public QDialog {
  Q_OBJECT
 public:
  explicit MessageDialog(const MessageBoxRequest& request, QWidget* parent = nullptr);
  QString ExactText() const { return property("exactText").toString(); }
  QPushButton* Button(const QString& name) const;

 public slots:
  // Escape and the close box.
  void reject() override;

 private:
  int FEscapeResult;
};

// Shows the dialog application-modally in a nested loop (timers keep running),
// centred over the window it belongs to (its parent), until it finishes; returns its result, or endedResult when the program
// terminates first.
int RunModalDialog(QDialog& dialog, int endedResult);

}  // namespace plat
