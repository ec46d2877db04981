/*
 * Builds a message box from a request. It holds an optional standard icon, the plain-text message,
 * which wraps only when wider than a screen-based limit, a centred row of buttons, and a spacer
 * that keeps the box as wide as its title. A button with a non-zero result closes the box with
 * that result, and Escape or closing the window gives the request's escape result. RunModalDialog
 * shows any dialog application-modal, centred over its owner, and spins a ModalLoop until the
 * dialog finishes or the loop ends.
 */
#include "platform/MessageDialog.h"

#include <QApplication>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <algorithm>

#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/ModalLoop.h"

namespace plat {

namespace {

QStyle::StandardPixmap IconPixmap(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Warning: return QStyle::SP_MessageBoxWarning;
    case MessageIcon::Error: return QStyle::SP_MessageBoxCritical;
    case MessageIcon::Information: return QStyle::SP_MessageBoxInformation;
    case MessageIcon::Question: return QStyle::SP_MessageBoxQuestion;
    case MessageIcon::None: break;
  }
  // None never reaches here from the constructor, because it adds no image for None.
  return QStyle::SP_CustomBase;
}

// The widest a box's text runs before its lines wrap at word boundaries:
// five eighths of the screen the box opens on.
int TextWidthLimit(const QWidget* owner) {
  const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  // On a screen 1920 pixels wide this gives 1200. Without any screen, the limit is 640.
  return screen ? screen->availableGeometry().width() * 5 / 8 : 640;
}

// The width of the text's longest line.
int LongestLine(const QLabel& label) {
  int widest = 0;
  // Each line is measured separately, because a measured advance covers a single line.
  for (const QString& line : label.text().split(QLatin1Char('\n')))
    widest = std::max(widest, label.fontMetrics().horizontalAdvance(line));
  return widest;
}

}  // namespace

MessageDialog::MessageDialog(const MessageBoxRequest& request, QWidget* parent)
    : QDialog(parent), FEscapeResult(request.escapeResult) {
  setObjectName(QStringLiteral("MessageDialog"));
  setWindowTitle(request.caption);
  // Keeps the request's text as given, next to the label's displayed form.
  setProperty("exactText", request.text);

  auto* grid = new QGridLayout(this);
  if (request.icon != MessageIcon::None) {
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image"));
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    image->setPixmap(style()->standardIcon(IconPixmap(request.icon), nullptr, this).pixmap(size, size));
    image->setAlignment(Qt::AlignTop);
    grid->addWidget(image, 0, 0);
  }
  auto* message = new QLabel(this);
  message->setObjectName(QStringLiteral("Message"));
  message->setTextFormat(Qt::PlainText);
  message->setText(DisplayText(request.text));
  const int limit = TextWidthLimit(parent);
  // A text within the limit keeps its natural width. A longest line of 1500 against a limit of
  // 1200 makes the label 1200 wide and wraps the text.
  if (LongestLine(*message) > limit) {
    message->setWordWrap(true);
    message->setFixedWidth(limit);
  }
  grid->addWidget(message, 0, 1);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (std::size_t i = 0; i < request.buttons.size(); ++i) {
    const MessageButton& b = request.buttons[i];
    auto* button = new QPushButton(b.caption, this);
    button->setObjectName(b.name);
    // Each lambda captures its own button's result by value.
    const int result = b.result;
    connect(button, &QPushButton::clicked, this, [this, result] {
      if (result != 0) done(result);  // a button without a result (Help) does not close
    });
    // A default index that matches no button leaves the box without a default button.
    if (static_cast<int>(i) == request.defaultIndex) {
      button->setDefault(true);
      button->setFocus();
    }
    row->addWidget(button);
  }
  row->addStretch(1);
  // The button row spans both the icon and text columns beneath them.
  grid->addLayout(row, 1, 0, 1, 2);
  // Wide enough for its title too.
  grid->addItem(new QSpacerItem(TitleBarWidth(request.caption) - grid->contentsMargins().left() -
                                    grid->contentsMargins().right(),
                                0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                2, 0, 1, 2);
  // The box takes its layout's size hint and cannot be resized.
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

// Returns the first button with that object name, or nullptr when none has it.
QPushButton* MessageDialog::Button(const QString& name) const {
  for (QPushButton* button : findChildren<QPushButton*>())
    if (button->objectName() == name) return button;
  return nullptr;
}

// Escape and the window's close button reach reject(), so both end the box with the escape result.
void MessageDialog::reject() { done(FEscapeResult); }

int RunModalDialog(QDialog& dialog, int endedResult) {
  ModalLoop loop;
  bool finished = false;
  // The flag distinguishes a real finish from the loop ending for another reason.
  const auto connection = QObject::connect(&dialog, &QDialog::finished, &dialog, [&finished, &loop] {
    finished = true;
    loop.Quit();
  });
  dialog.setWindowModality(Qt::ApplicationModal);
  // Centred over the window it belongs to and on screen, as every window opens.
  // Its size is known once its layout has run.
  dialog.ensurePolished();
  if (dialog.layout()) dialog.layout()->activate();
  // A dialog that was given a size explicitly keeps it, and the others shrink to their layout.
  if (!dialog.testAttribute(Qt::WA_Resized)) dialog.adjustSize();
  const QWidget* owner = dialog.parentWidget();
  PlaceCentred(dialog, owner ? owner->window() : nullptr);
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  while (!finished && !loop.Ended()) loop.Run();
  // The lambda refers to this function's locals, so it must not run after they are gone.
  QObject::disconnect(connection);
  if (!finished || loop.Ended()) {  // the program terminates: closed whatever the way
    dialog.hide();
    return endedResult;
  }
  // This is the value passed to done(), such as a button's result or the escape result.
  return dialog.result();
}

}  // namespace plat
