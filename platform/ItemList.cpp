/*
 * Presents a one-column item model as a string list. Each row's display text is its string and its
 * user-role value is its object, so every read and write goes straight to the model and nothing is
 * copied or cached here. Writes to an index outside 0..Count()-1 are ignored, while Insert clamps
 * its index into range. A sorted list finds the place for a new line by stepping back from the
 * end.
 */
#include "platform/ItemList.h"

#include <QAbstractItemModel>
#include <algorithm>

int TItemList::Count() const { return FModel->rowCount(); }

// An index out of range gives an invalid model index, whose data converts to an empty string.
QString TItemList::Strings(int index) const { return FModel->index(index, 0).data(Qt::DisplayRole).toString(); }

void TItemList::SetStrings(int index, const QString& text) {
  if (index >= 0 && index < Count()) FModel->setData(FModel->index(index, 0), text, Qt::DisplayRole);
}

QVariant TItemList::Objects(int index) const { return FModel->index(index, 0).data(Qt::UserRole); }

void* TItemList::ObjectPtr(int index) const {
  const QVariant v = Objects(index);
  // An empty object, or one that does not convert to a pointer, gives nullptr.
  return v.canConvert<void*>() ? v.value<void*>() : nullptr;
}

void TItemList::SetObject(int index, const QVariant& object) {
  if (index >= 0 && index < Count()) FModel->setData(FModel->index(index, 0), object, Qt::UserRole);
}

int TItemList::Add(const QString& text) { return AddObject(text, QVariant()); }

int TItemList::AddObject(const QString& text, const QVariant& object) {
  int index = Count();
  if (FSorted)
    while (index > 0 && QString::compare(Strings(index - 1), text, Qt::CaseInsensitive) > 0) --index;
  // The row must exist before its object can be set on it.
  Insert(index, text);
  SetObject(index, object);
  return index;
}

int TItemList::AddObject(const QString& text, void* object) { return AddObject(text, QVariant::fromValue(object)); }

void TItemList::Insert(int index, const QString& text) {
  // For example, an index of -3 inserts at the top, and one past Count() appends.
  index = std::clamp(index, 0, Count());
  FModel->insertRows(index, 1);
  FModel->setData(FModel->index(index, 0), text, Qt::DisplayRole);
}

void TItemList::Delete(int index) {
  if (index >= 0 && index < Count()) FModel->removeRows(index, 1);
}

void TItemList::Clear() {
  if (Count() > 0) FModel->removeRows(0, Count());
}

int TItemList::IndexOf(const QString& text) const {
  for (int i = 0; i < Count(); ++i)
    if (Strings(i).compare(text, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

void TItemList::Assign(const TItemList& other) {
  // Assigning a list to itself would clear the source before copying it.
  if (&other == this) return;
  Clear();
  for (int i = 0; i < other.Count(); ++i) AddObject(other.Strings(i), other.Objects(i));
}

QStringList TItemList::ToStringList() const {
  QStringList lines;
  for (int i = 0; i < Count(); ++i) lines << Strings(i);
  return lines;
}

void TItemList::SetStringList(const QStringList& lines) {
  Clear();
  for (const QString& line : lines) Add(line);
}

QString TItemList::Text() const {
  QString text;
  for (int i = 0; i < Count(); ++i) text += Strings(i) + QLatin1String("\r\n");
  return text;
}
