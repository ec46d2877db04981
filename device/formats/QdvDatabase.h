#pragma once
// The QDV message database (.qdv): reusable short and long message texts
// with their alarm types, and recipient groups. An INI file:
//   [SHORT MESSAGE]  name=text~alarm type   (line 1 padded to 10, then line 2)
//   [LONG MESSAGE]   name=text~alarm type
//   [USER GROUP]     name=number,number,    (each member's local number)
// Writing replaces these three sections; other sections stay.
#include <QString>
#include <QStringList>
#include <array>
#include <utility>
#include <vector>

constexpr int QdvGroupMax = 128;
constexpr int QdvShortLine1 = 10;  // the file keeps line 1 of a short text in 10 characters

extern const QString QdvShortSection, QdvLongSection, QdvGroupSection;

struct TQdv_Data {
  QString FName;
  QString FText;
  int FAlarmType = 0;
};

struct TQdv_Group {
  QString FName;
  std::array<QString, QdvGroupMax> FMembers{};  // recipient entry texts "name,number"
  int FLast = -1;
  // False when the group is full.
  bool Add(const QString& Entry);
  // Takes out the first member equal to Entry; false when there is none.
  bool Remove(const QString& Entry);
  QStringList Members() const;
};

// A value split at its last "~": the text and the leading decimal digits of
// the rest (0 without digits). Without "~": an empty text and the whole value's number.
std::pair<QString, int> SplitQdvValue(const QString& Value);
QString JoinQdvValue(const TQdv_Data& Data);

// The local number of a recipient entry: the text after its first ",".
QString RecipientNumber(const QString& Entry);

// The stored short text of two typed lines, and the two lines of a stored text.
QString ShortText(const QString& Line1, const QString& Line2);
std::pair<QString, QString> ShortLines(const QString& Text);

// Whether a name may be a key of the file (not empty, no "=", "[", leading
// ";" or line break).
bool QdvNameAllowed(const QString& Name);

struct TQdvDbContent {
  std::vector<TQdv_Data> Short;  // file order
  std::vector<TQdv_Data> Long;   // name order, case ignored
  // Each group's name and its member numbers, in file order.
  std::vector<std::pair<QString, QStringList>> Groups;
  bool GroupCut = false;  // a group had more than QdvGroupMax members
  QString ReadError;      // why a file that is there could not be read (it then reads as empty)
};

// Reads a database; a missing file gives empty lists and no groups.
TQdvDbContent ReadQdvDb(const QString& Path);
// Writes the three sections; false with the reason when the file could not be written.
bool WriteQdvDb(const QString& Path, const std::vector<TQdv_Data>& Short, const std::vector<TQdv_Data>& Long,
                const std::vector<TQdv_Group>& Groups, QString* Error);
// Inserts into a list kept in name order (case ignored); the index it got.
int InsertByName(std::vector<TQdv_Data>& List, TQdv_Data Data);
