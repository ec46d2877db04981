#pragma once
// Controls placed by hand on a form or page (the forms lay out their
// components at fixed positions, as designed), and hidden message labels.
#include "platform/WidgetPart.h"

#include <QString>
#include <QWidget>

#include "platform/Controls.h"

namespace plat {

inline TLabel* PlacedLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
  auto* label = new TLabel(parent, name, text);
  label->move(x, y);
  return label;
}

// A hidden label that holds a message text (a language file translates it).
inline TLabel* HiddenLabel(QWidget* form, const char* name, const QString& text) {
  return new TLabel(form, name, text, false);
}

inline TButton* PlacedButton(QWidget* parent, const char* name, const QString& caption, int x, int y, int w) {
  auto* button = new TButton(parent, name, caption);
  button->setGeometry(x, y, w, 25);
  return button;
}

inline TEdit* PlacedEdit(QWidget* parent, const char* name, int maxLength, int x, int y, int w) {
  auto* edit = new TEdit(parent, name);
  edit->SetMaxLength(maxLength);
  edit->setGeometry(x, y, w, 24);
  return edit;
}

// A drop-down list the user picks from (no typed text).
inline TComboBox* PlacedPickList(QWidget* parent, const char* name, int x, int y, int w) {
  auto* combo = new TComboBox(parent, name, TComboBoxStyle::csDropDownList);
  combo->setGeometry(x, y, w, 24);
  return combo;
}

}  // namespace plat
