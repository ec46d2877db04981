#pragma once
// The items of list boxes, combo boxes and radio groups as the program sees
// them. Part of the platform's core: it needs an item model only, so the
// device layer fills lists that windows show.
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractItemModel;

// A list of strings, each optionally carrying an object, over an item model
// (the items of list boxes, combo boxes and radio groups). IndexOf ignores case.
class TItemList {
 public:
  explicit TItemList(QAbstractItemModel* model) : FModel(model) {}
  TItemList(const TItemList&) = delete;
  TItemList& operator=(const TItemList&) = delete;

  int Count() const;
  QString Strings(int index) const;
  void SetStrings(int index, const QString& text);
  QVariant Objects(int index) const;
  void* ObjectPtr(int index) const;
  void SetObject(int index, const QVariant& object);
  template <class T>
  void SetObject(int index, T* object) { SetObject(index, QVariant::fromValue(static_cast<void*>(object))); }
  int Add(const QString& text);
  int AddObject(const QString& text, const QVariant& object);
  int AddObject(const QString& text, void* object);
  template <class T>
  int AddObject(const QString& text, T* object) { return AddObject(text, static_cast<void*>(object)); }
  void Insert(int index, const QString& text);
  void Delete(int index);
  void Clear();
  int IndexOf(const QString& text) const;
  // Texts and objects of another list.
  void Assign(const TItemList& other);
  QStringList ToStringList() const;
  void SetStringList(const QStringList& lines);
  // Lines each ended by CR LF.
  QString Text() const;
  // A sorted list adds each line after the lines that do not sort after it
  // (case ignored); Insert still puts a line where it is told.
  void SetSorted(bool sorted) { FSorted = sorted; }
  bool Sorted() const { return FSorted; }

 private:
  QAbstractItemModel* FModel;
  bool FSorted = false;
};
