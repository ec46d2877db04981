#pragma once
// The controls of the program's forms. Each takes its parent widget and its
// component name (the Qt object name the language files address).
// This header grows with each window; every control keeps the specified
// framework's rules where the program depends on them (which value set from
// code fires a change event, and so on).
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <functional>

// A label. Hidden labels hold message texts: Caption() is the exact text
// (CR-only breaks kept); the display shows CR as a line break.
class TLabel : public QLabel {
  Q_OBJECT
 public:
  TLabel(QWidget* parent, const QString& name, const QString& caption = QString(), bool visible = true);
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& caption);

 private:
  QString FCaption;
};

class TButton : public QPushButton {
  Q_OBJECT
 public:
  TButton(QWidget* parent, const QString& name, const QString& caption = QString());
  QString Caption() const;
  void SetCaption(const QString& caption);
  // Runs OnClick as a press would (also when called from code).
  void Click();
  std::function<void()> OnClick;
  int ModalResult = 0;  // non-zero: pressing it sets the owning form's modal result
};
