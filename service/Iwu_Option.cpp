/*
 * Edits a file database of named sets of IWU card codes and writes a chosen set's codes to the
 * controller's IWU cards. On the first activation that finds the file, the value lists are filled
 * from the program definition and the sets are read into FSets, whose names fill ComboBox1.
 * Choosing a set copies its indexes into the radio groups and lists. Add switches to a name edit,
 * Save builds a line from the lists and either appends it or rewrites the chosen set, and then the
 * file is reloaded. OK turns each list's chosen entry into a code and sends the codes either to
 * one card or to every present card, recording them in ZoltSystem.
 */
#include "frame/DialogSupport.h"
#include "service/Iwu_Option.h"

#include <algorithm>

#include "device/flows/Func_Layer.h"
#include "mainwin/GUI.h"
#include "mainwin/Prgdef.h"
#include "platform/DialogsTranslation.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "service/GUI2.h"

// IwuDatabaseLoaded is shared across openings of the form. It is only set after the database has
// been read, so later openings keep the lists and sets already in memory.
TForm9* Form9 = nullptr;
bool IwuDatabaseLoaded = false;

namespace {

// Both names are resolved against the program folder by plat::ProgramFile. The temporary file is
// handed to RewriteIwuDatabase together with the database.
const QString DatabaseFile = QStringLiteral("system\\C_CODES.Dat");
const QString TemporaryFile = QStringLiteral("system\\C.Dat");

// Builds message texts by joining captions and numbers with single spaces.
QString Joined(std::initializer_list<QString> parts) { return QStringList(parts).join(QLatin1Char(' ')); }

// The code an entry "name=HH" or "name=HH=E" sends and the lowest card edition
// that takes it (0 without one); HH that is no hexadecimal byte sends 0.
TCardCode EntryCode(const QString& Entry) {
  // When ParseCardCode fails, the code is 0 and the edition is read from up to three characters
  // after a second "=". For example, "x=ZZ=2" gives value "ZZ=2", code 0 and edition 2. A value
  // without "=" gives edition -1, which then becomes 0.
  const int sep = Entry.indexOf(QLatin1Char('='));
  const QString value = sep < 0 ? QString() : Entry.mid(sep + 1);
  TCardCode code;
  if (!ParseCardCode(value, code)) {
    code.Code = 0;
    const int e = value.indexOf(QLatin1Char('='));
    code.Edition = e < 0 ? -1 : LeadingDecimal(value.mid(e + 1, 3).trimmed());
  }
  // Every result, parsed or not, has an edition of at least 0.
  code.Edition = std::max(code.Edition, 0);
  return code;
}

// The edition is the leading number of the card's name. With no system or no such card, the
// edition is 0.
int CardEdition(int Card) {
  const TIWUCard* card = ZoltSystem ? ZoltSystem->Card(Card) : nullptr;
  // A name that is no number counts as edition 0.
  return card ? LeadingDecimal(card->GetName().trimmed()) : 0;
}

// A card the system does not know counts as present; only a known card that reports itself absent
// is absent.
bool CardAbsent(int Card) {
  const TIWUCard* card = ZoltSystem ? ZoltSystem->Card(Card) : nullptr;
  return card && card->IsAbsent();
}

}  // namespace

// The Form9Text labels and lblCodesReadFailed are the form's message texts; only their captions
// are used, in messages.
TForm9::TForm9()
    : TForm("Form9"),
      ComboBox1(new TComboBox(this, "ComboBox1", TComboBoxStyle::csDropDownList)),
      Edit1(new TEdit(this, "Edit1")),
      Button1(new TButton(this, "Button1", "Add")),
      Button2(new TButton(this, "Button2", "Remove")),
      Button3(new TButton(this, "Button3", "Save Database to File")),
      Button4(new TButton(this, "Button4", "OK")),
      Button5(new TButton(this, "Button5", "Cancel")),
      Button6(new TButton(this, "Button6", "Cancel")),
      RadioGroup1(new TRadioGroup(this, "RadioGroup1", "Dial Mode")),
      RadioGroup2(new TRadioGroup(this, "RadioGroup2", "Recall Mode")),
      ComboBox2(new TComboBox(this, "ComboBox2", TComboBoxStyle::csDropDownList)),
      ComboBox3(new TComboBox(this, "ComboBox3", TComboBoxStyle::csDropDownList)),
      ComboBox4(new TComboBox(this, "ComboBox4", TComboBoxStyle::csDropDownList)),
      ComboBox5(new TComboBox(this, "ComboBox5", TComboBoxStyle::csDropDownList)),
      ComboBox6(new TComboBox(this, "ComboBox6", TComboBoxStyle::csDropDownList)),
      ComboBox7(new TComboBox(this, "ComboBox7", TComboBoxStyle::csDropDownList)),
      ComboBox8(new TComboBox(this, "ComboBox8", TComboBoxStyle::csDropDownList)),
      ComboBox9(new TComboBox(this, "ComboBox9", TComboBoxStyle::csDropDownList)),
      Label1(new TLabel(this, "Label1", "Ringing Frequency")),
      Label2(new TLabel(this, "Label2", "Dial Tone Filter Frequency")),
      Label3(new TLabel(this, "Label3", "Pause Time")),
      Label4(new TLabel(this, "Label4", "Suppression")),
      Label5(new TLabel(this, "Label5", "DTMF Timing")),
      Label6(new TLabel(this, "Label6", "Pulse")),
      Label7(new TLabel(this, "Label7", "Loop Break")),
      Label8(new TLabel(this, "Label8", "Earth Pulse")),
      Label9(new TLabel(this, "Label9", "Set of codes")),
      Form9Text1(new TLabel(this, "Form9Text1", "Error Opening File", false)),
      Form9Text2(new TLabel(this, "Form9Text2", "The settings for IWU card No.", false)),
      Form9Text3(new TLabel(this, "Form9Text3", "has been changed", false)),
      Form9Text4(new TLabel(this, "Form9Text4", "Error writing IWU data to the ZOLT, Try again !", false)),
      Form9Text5(new TLabel(this, "Form9Text5", "One of the values is not permitted in this software edition !", false)),
      Form9Text6(new TLabel(this, "Form9Text6", "Write to IWU card is cancelled !", false)),
      Form9Text7(new TLabel(this, "Form9Text7", "Error writing to IWU card No.", false)),
      Form9Text8(new TLabel(this, "Form9Text8", "procedure stopped !", false)),
      Form9Text9(new TLabel(this, "Form9Text9", "Default codes loaded into IWU cards", false)),
      Form9Text10(new TLabel(this, "Form9Text10", "Codes loaded into IWU cards", false)),
      Form9Text11(new TLabel(this, "Form9Text11", "No entry is chosen for", false)),
      Form9Text12(new TLabel(this, "Form9Text12", "Only the first ten entries can be stored for", false)),
      Form9Text13(new TLabel(this, "Form9Text13",
                             "The name of a set must not be empty and must hold no \"=\" or control character.",
                             false)),
      Form9Text14(new TLabel(this, "Form9Text14", "No set of codes is chosen.", false)),
      lblCodesReadFailed(new TLabel(this, "lblCodesReadFailed", "The IWU codes database cannot be read:", false)) {
  SetCaption("Database for IWU Codes");
  setFixedSize(440, 420);
  RadioGroup1->Items().Add(QStringLiteral("DTMF"));
  RadioGroup1->Items().Add(QStringLiteral("Pulse"));
  RadioGroup2->Items().Add(QStringLiteral("Loop Break"));
  RadioGroup2->Items().Add(QStringLiteral("Earth Pulse"));
  RadioGroup1->SetItemIndex(0);
  RadioGroup2->SetItemIndex(0);

  // ComboBox1 and Edit1 share one place, as Button2 and Button6 do. ShowListView and Button1Click
  // each make one control of each pair visible.
  Label9->move(10, 8);
  ComboBox1->setGeometry(10, 26, 250, 24);
  Edit1->setGeometry(10, 26, 250, 24);
  Button1->setGeometry(270, 25, 75, 26);
  Button2->setGeometry(352, 25, 78, 26);
  Button6->setGeometry(352, 25, 78, 26);

  RadioGroup1->setGeometry(10, 62, 130, 76);
  Label5->move(150, 66);
  ComboBox6->setGeometry(240, 62, 190, 24);
  Label6->move(150, 100);
  ComboBox7->setGeometry(240, 96, 190, 24);
  RadioGroup2->setGeometry(10, 146, 130, 76);
  Label7->move(150, 150);
  ComboBox8->setGeometry(240, 146, 190, 24);
  Label8->move(150, 184);
  ComboBox9->setGeometry(240, 180, 190, 24);

  // The remaining four lists are stacked 34 pixels apart, with tops at 234, 268, 302 and 336.
  int y = 234;
  for (auto [label, combo] : {std::pair{Label1, ComboBox2}, std::pair{Label2, ComboBox3}, std::pair{Label3, ComboBox4},
                              std::pair{Label4, ComboBox5}}) {
    label->move(10, y + 4);
    combo->setGeometry(240, y, 190, 24);
    y += 34;
  }
  Button3->setGeometry(10, 380, 170, 28);
  Button4->setGeometry(262, 380, 80, 28);
  Button5->setGeometry(350, 380, 80, 28);

  ShowListView();
  ComboBox1->OnChange = [this] { ComboBox1Change(); };
  Button1->OnClick = [this] { Button1Click(); };
  Button2->OnClick = [this] { Button2Click(); };
  Button3->OnClick = [this] { Button3Click(); };
  Button4->OnClick = [this] { Button4Click(); };
  Button5->OnClick = [this] { Button5Click(); };
  Button6->OnClick = [this] { Button6Click(); };
}

// The order matters: position i must match the order of IWUdata's Indexes and SetIndexes and the
// unpacking in BuildCodes (dtmf, pulse, loop, earth, ringing, dialtone, pause, suppression). Each
// third field names the program definition section that fills the list.
std::vector<TForm9::TList> TForm9::Lists() const {
  return {{ComboBox6, Label5, "DTMFTiming"},   {ComboBox7, Label6, "Pulse"},
          {ComboBox8, Label7, "Loopbreak"},    {ComboBox9, Label8, "Earthpulse"},
          {ComboBox2, Label1, "RingingFreq"},  {ComboBox3, Label2, "DialtoneFilter"},
          {ComboBox4, Label3, "Pausetime"},    {ComboBox5, Label4, "Suppression"}};
}

// Setting FShowCodes makes the next activation load and show the codes.
void TForm9::FormShow() {
  // The form opens on the list, with the chosen set's codes.
  ShowListView();
  FShowCodes = true;
}

void TForm9::FormActivate() {
  // The lists are loaded and the chosen set's codes shown when the form
  // opens, not each time one of its own message boxes gives the focus back
  // (unsaved changes stay).
  if (!FShowCodes) return;
  FShowCodes = false;
  if (!IwuDatabaseLoaded) {
    LoadValueLists();
    // Without the database file the next opening tries again.
    if (LoadDatabase()) IwuDatabaseLoaded = true;
  }
  ComboBox1Change();
}

// The dial and recall defaults are clamped to 0..1. Any chosen set overwrites them in
// ComboBox1Change.
void TForm9::LoadValueLists() {
  const TIniFile ini(ProgramDefinitionPath());
  RadioGroup1->SetItemIndex(std::clamp(ini.ReadInteger(QStringLiteral("Dialmode"), QStringLiteral("DTMF"), 0), 0, 1));
  RadioGroup2->SetItemIndex(
      std::clamp(ini.ReadInteger(QStringLiteral("Recall"), QStringLiteral("Loopbreak"), 0), 0, 1));
  for (const TList& list : Lists()) FillValueList(*list.Combo, ini, QString::fromLatin1(list.Section), false);
}

// The set list is emptied before reading, so after a failed read no set can be chosen. On success
// the first set is chosen, or none when the file holds no sets.
bool TForm9::LoadDatabase() {
  ComboBox1->Items().Clear();
  FSets.clear();
  QString error;
  if (!ReadIwuDatabase(plat::ProgramFile(DatabaseFile), FSets, &error)) {
    // A database that is there and cannot be read is named; none at all is an empty one.
    if (!error.isEmpty()) TranslatedShowMessage(lblCodesReadFailed->Caption() + QLatin1Char(' ') + error);
    return false;
  }
  for (const TIwuCodeSet& set : FSets) ComboBox1->Items().Add(set.Name);
  ComboBox1->SetItemIndex(FSets.empty() ? -1 : 0);
  // While a new set is being added, ComboBox1 is hidden and does not take the focus.
  if (ComboBox1->isVisible()) ComboBox1->setFocus();
  return true;
}

// With no valid choice the controls keep what they show. Dial mode "D" selects DTMF and anything
// else selects pulse; recall "L" selects loop break and anything else selects earth pulse.
void TForm9::ComboBox1Change() {
  const int chosen = ComboBox1->ItemIndex();
  if (chosen < 0 || chosen >= static_cast<int>(FSets.size())) return;
  const IWUdata& d = FSets[static_cast<std::size_t>(chosen)].Codes;
  RadioGroup1->SetItemIndex(d.FDialMode == QLatin1String("D") ? 0 : 1);
  RadioGroup2->SetItemIndex(d.FRecallMode == QLatin1String("L") ? 0 : 1);
  const auto indexes = d.Indexes();
  const auto lists = Lists();
  // An index beyond a list's entries shows nothing.
  for (std::size_t i = 0; i < lists.size(); ++i) lists[i].Combo->SetItemIndex(indexes[i]);
}

// Enters adding mode: the name edit and its Cancel replace the set list and Remove. Each list
// starts at its first entry, or at none when the list is empty.
void TForm9::Button1Click() {
  FAdding = true;
  ComboBox1->setVisible(false);
  Edit1->SetText(QString());
  Edit1->setVisible(true);
  Button6->setVisible(true);
  Button2->setVisible(false);
  // Enter in the new set's name writes no codes to the controller.
  Button4->SetDefault(false);
  for (const TList& list : Lists()) list.Combo->SetItemIndex(list.Combo->Items().Count() > 0 ? 0 : -1);
  Edit1->setFocus();
}

// Returns to the set list without changing which set is chosen.
void TForm9::ShowListView() {
  FAdding = false;
  Edit1->setVisible(false);
  Button6->setVisible(false);
  ComboBox1->setVisible(true);
  Button2->setVisible(true);
  Button4->SetDefault(true);  // Enter presses OK
}

// Cancelling an addition discards the entries made and shows the first set again.
void TForm9::Button6Click() {
  ShowListView();
  ComboBox1->SetItemIndex(FSets.empty() ? -1 : 0);
  ComboBox1Change();
}

// Returns an empty string, after a message, when a list shows nothing or an entry past
// IwuCodesMaxIndex; the callers treat empty as a refusal. Dial index 0 becomes "D" and recall
// index 0 becomes "L".
QString TForm9::BuildLine(const QString& Name) {
  IWUdata d;
  d.FDialMode = RadioGroup1->ItemIndex() == 0 ? QStringLiteral("D") : QStringLiteral("P");
  d.FRecallMode = RadioGroup2->ItemIndex() == 0 ? QStringLiteral("L") : QStringLiteral("E");
  std::array<std::uint8_t, 8> indexes{};
  const auto lists = Lists();
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // The file keeps one digit per list: a list showing nothing, or an entry
    // past the tenth, cannot be stored.
    const int index = lists[i].Combo->ItemIndex();
    if (index < 0 || index > IwuCodesMaxIndex) {
      TranslatedShowMessage(Joined({(index < 0 ? Form9Text11 : Form9Text12)->Caption(), lists[i].Caption->Caption()}));
      return QString();
    }
    indexes[i] = static_cast<std::uint8_t>(index);
  }
  d.SetIndexes(indexes);
  return IwuLine({Name, d});
}

// The name is that of the chosen set, or empty when none is chosen. Button3 passes the new line
// for the chosen set and Button2 passes none, for its removal.
bool TForm9::Rewrite(const std::optional<QString>& NewLine) {
  const int chosen = ComboBox1->ItemIndex();
  const QString name = chosen >= 0 && chosen < static_cast<int>(FSets.size()) ? FSets[std::size_t(chosen)].Name
                                                                               : QString();
  QString error;
  if (RewriteIwuDatabase(plat::ProgramFile(DatabaseFile), plat::ProgramFile(TemporaryFile), name, NewLine, &error))
    return true;
  ShowFileError(error);
  return false;
}

// The reason, when there is one, follows the caption after a colon.
void TForm9::ShowFileError(const QString& Reason) {
  TranslatedShowMessage(Reason.isEmpty() ? Form9Text1->Caption() : Form9Text1->Caption() + QStringLiteral(": ") + Reason);
}

// The outcome of LoadDatabase is not checked. An Index at or past the number of sets leaves no
// choice, while a negative Index passes through unchanged.
void TForm9::ReloadAndChoose(int Index) {
  ShowListView();
  LoadDatabase();
  ComboBox1->SetItemIndex(Index < static_cast<int>(FSets.size()) ? Index : -1);
  ComboBox1Change();
}

// In adding mode the name must pass ValidIwuSetName and is stored trimmed, with the line appended.
// Otherwise the chosen set is rewritten under its own name. After reloading, the index remembered
// on entry is chosen again, so after an addition the set shown before adding is chosen, not the
// new one.
void TForm9::Button3Click() {
  const int remembered = ComboBox1->ItemIndex();
  QString name;
  if (FAdding) {
    if (!ValidIwuSetName(Edit1->Text())) {
      TranslatedShowMessage(Form9Text13->Caption());
      return;
    }
    name = Edit1->Text().trimmed();
  } else {
    if (remembered < 0 || remembered >= static_cast<int>(FSets.size())) {
      TranslatedShowMessage(Form9Text14->Caption());
      return;
    }
    name = FSets[std::size_t(remembered)].Name;
  }
  const QString line = BuildLine(name);
  if (line.isEmpty()) return;
  if (FAdding) {
    QString error;
    if (!AppendIwuSet(plat::ProgramFile(DatabaseFile), line, &error)) {
      ShowFileError(error);
      return;
    }
  } else if (!Rewrite(line)) {
    return;
  }
  ReloadAndChoose(remembered);
}

// After a removal the first set is chosen.
void TForm9::Button2Click() {
  if (ComboBox1->ItemIndex() < 0) {
    TranslatedShowMessage(Form9Text14->Caption());
    return;
  }
  if (!Rewrite(std::nullopt)) return;
  ReloadAndChoose(0);
}

// Each list's chosen entry text is parsed by EntryCode, and Edition becomes the highest edition
// any entry needs. DTMF and loop break send 255, while pulse and earth pulse send 0. The call
// fails, after a message, when any list shows nothing.
bool TForm9::BuildCodes(TIwuValues& Values, int& Edition) {
  std::array<int, 8> codes{};
  Edition = 0;
  const auto lists = Lists();
  for (std::size_t i = 0; i < lists.size(); ++i) {
    const TComboBox& combo = *lists[i].Combo;
    if (combo.ItemIndex() < 0) {
      TranslatedShowMessage(Joined({Form9Text11->Caption(), lists[i].Caption->Caption()}));
      return false;
    }
    const TCardCode code = EntryCode(combo.Items().Strings(combo.ItemIndex()));
    codes[i] = code.Code;
    Edition = std::max(Edition, code.Edition);
  }
  const int dial = RadioGroup1->ItemIndex() == 0 ? 255 : 0;
  const int recall = RadioGroup2->ItemIndex() == 0 ? 255 : 0;
  const auto [dtmf, pulse, loop, earth, ringing, dialtone, pause, suppression] = codes;
  // In wire order.
  Values = {ringing, recall, loop, earth, dial, dtmf, pulse, pause, dialtone, suppression};
  return true;
}

// The card entry is created if needed, so the values just sent are recorded even for a card the
// system did not list.
void TForm9::Written(int Card, const TIwuValues& Values) {
  if (ZoltSystem)
    if (TIWUCard* card = ZoltSystem->EnsureCard(Card)) card->SetValues(Values);
}

// A card whose edition is below the highest edition needed is refused without sending. The
// hourglass lasts only while the codes are sent, and any nonzero result is a failure.
void TForm9::WriteOne(int Card, const TIwuValues& Values, int Edition) {
  // The smaller model's card is addressed as card 48 and kept as card 0,
  // without an edition test.
  if (!SmallSystem && CardEdition(Card) < Edition) {
    TranslatedShowMessage(Joined({Form9Text5->Caption(), Form9Text6->Caption()}));
    return;
  }
  int result;
  {
    const THourglass busy;
    result = SendIwuCodes(SmallSystem ? SmallSystemCard : Card, Values);
  }
  if (result != 0) {
    ShowRequestFailed(Form9Text4->Caption());
    return;
  }
  const int stored = SmallSystem ? 0 : Card;
  Written(stored, Values);
  TranslatedShowMessage(Joined({Form9Text2->Caption(), QString::number(stored), Form9Text3->Caption()}));
}

// The loop covers cards 0 to 15 with a slave, otherwise 0 to 7. A card too old for the codes is
// reported and skipped, but a send failure stops the remaining cards. The final message also
// appears when cards were skipped.
void TForm9::WriteAll(const TIwuValues& Values, int Edition) {
  const int last = ZoltSlave ? 15 : 7;
  for (int c = 0; c <= last; ++c) {
    // A card the controller reported absent is left out.
    if (CardAbsent(c)) continue;
    if (CardEdition(c) < Edition) {
      TranslatedShowMessage(Joined({Form9Text7->Caption(), QString::number(c), Form9Text5->Caption()}));
      continue;
    }
    int result;
    {
      const THourglass busy;
      result = SendIwuCodes(c, Values);
    }
    if (result != 0) {
      ShowRequestFailed(Joined({Form9Text7->Caption(), QString::number(c), Form9Text8->Caption()}));
      return;
    }
    Written(c, Values);
  }
  TranslatedShowMessage(Form9Text10->Caption());
}

// The card number comes from the Preferences form's IWU card combo, and a missing form or combo
// gives -1. A negative number writes to every card, except on the small system, which always
// writes its one card.
void TForm9::Button4Click() {
  if (RefusedWhileLinkBusy()) return;
  TIwuValues values{};
  int edition = 0;
  if (!BuildCodes(values, edition)) return;
  const int card = Form2 && Form2->IWUCardCombo ? ComboNumber(*Form2->IWUCardCombo) : -1;
  if (SmallSystem || card >= 0)
    WriteOne(card, values, edition);
  else
    WriteAll(values, edition);
}

// Closing keeps nothing; FormShow arms FShowCodes, so the next opening shows the chosen set's
// codes again.
void TForm9::Button5Click() { Close(); }
