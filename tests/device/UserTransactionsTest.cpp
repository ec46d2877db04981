// The user transactions against the emulated controller: what the controller
// holds afterwards is what the program's model holds, refusals change
// neither, and a failed relocation never leaves a user on screen that the
// controller no longer has.
#include <gtest/gtest.h>

#include <vector>

#include "device/api/Comm_commands.h"
#include "tests/device/EmulatedController.h"

namespace {

using ctltest::EmulatedController;
using zemu::DeviceKind;
using zemu::Frame;
using zemu::Unit;

// Fixture on the emulated controller; each test starts from the same connected master/slave system
// with no recorded requests or dialogs.
class UserTransactions : public EmulatedController {
 protected:
  // A master/slave system: card 0 with users on lines 0-2, card 8 present.
  void SetUp() override {
    EmulatedController::SetUp();
    zemu::ApplyKind(Model, DeviceKind::MasterSlave);
    zemu::FillUsers(Model, 0, 3);
    // OpenAndConnect must report 1, otherwise the test stops here, since every transaction needs a
    // live connection.
    ASSERT_EQ(OpenAndConnect(), 1);
    // Clearing after connecting keeps the connection's own traffic out of the request counts and
    // orders asserted below, such as a single request or exactly three.
    Model.ClearRequests();
    Dialogs().ClearRecords();
  }

  // The line as the controller gives it now and as the model holds it.
  void ExpectModelMatchesController(int card, int line) {
    QString reply, status, record;
    // Reads the line straight from the controller, then splits the reply into status and user
    // record; a reply that does not split fails with the reply text.
    ReadIwuLine(card, line, reply);
    ASSERT_TRUE(SplitReplyStatus(reply, status, record)) << reply.toStdString();
    // The program's side is the card ZoltSystem holds; a missing card ends the helper, since an
    // ASSERT in a helper returns only from the helper.
    const TIWUCard* c = ZoltSystem->Card(card);
    ASSERT_TRUE(c);
    // The record parsed from the controller; each of the six fields below must equal the card's
    // value for the same line.
    const TUser controller(record);
    EXPECT_EQ(c->GetUserSerialNo(line), controller.GetSerialNo()) << card << "," << line;
    EXPECT_EQ(c->GetUserLocalNo(line), controller.GetLocalNo());
    EXPECT_EQ(c->GetUserName(line), controller.GetName());
    EXPECT_EQ(c->GetUserStandbyText(line), controller.GetStandbyText());
    EXPECT_EQ(c->GetUserPresentationText(line), controller.GetPresentationText());
    EXPECT_EQ(c->GetUserAcNo(line), controller.GetAcNo());
  }

  QString LastWire() const {
    // Hex form of the newest request unit the emulator saw, or an empty string when none was sent.
    const auto requests = Emu().UnitsOf(zemu::UnitKind::Request);
    return requests.empty() ? QString() : zemu::Hex(requests.back().wire);
  }
  // Counts back from the newest request: 0 is the last, 1 the one before; with two requests
  // WireOf(1) is the first, and with fewer than fromEnd + 1 the result is empty.
  QString WireOf(std::size_t fromEnd) const {
    const auto requests = Emu().UnitsOf(zemu::UnitKind::Request);
    return requests.size() <= fromEnd ? QString() : zemu::Hex(requests[requests.size() - 1 - fromEnd].wire);
  }

  // A line reply with the given result code for every request of cmd.
  void AnswerResult(std::uint8_t cmd, std::uint8_t reply, std::uint8_t code) {
    Frame f;
    f.cls = 0x22;
    f.cmd = reply;
    // Two fixed bytes, then the result code as the third data byte.
    f.data = QByteArray("\x30\x30", 2) + QByteArray(1, static_cast<char>(code));
    // The answer holds for every request with this command, so a later write-back of the same kind
    // gets the same code.
    Model.ReplyWith(0x22, cmd, f);
  }
};

// ---- Create ----

TEST_F(UserTransactions, CreateWritesTheLineAndStoresTheUser) {
  ASSERT_TRUE(DeleteIwuUser(0, 2) == UserDone);
  EXPECT_EQ(CreateIwuUser(0, 2, TUserTexts{"Anna", "201", "Stby", "Pres", "1234567890123", "12"}), UserDone);
  // The whole create request is compared byte for byte against the last recorded unit.
  EXPECT_EQ(LastWire(),
            "00 22 20 26 30 32 31 32 33 34 35 36 37 38 39 30 31 32 33 00 32 30 31 00 41 6E 6E 61 00 53 74 62 79 00 "
            "50 72 65 73 00 31 32 00 10 1E 1D");
  EXPECT_EQ(Model.cards[0].users[2]->name, "Anna");
  const TIWUCard* card = ZoltSystem->Card(0);
  EXPECT_EQ(card->GetUserIwu(2), 0);
  EXPECT_EQ(card->GetUserChannel(2), 2);
  // A successful create leaves FUsersLoaded false, while the refusals below leave it true.
  EXPECT_FALSE(card->FUsersLoaded);
  ExpectModelMatchesController(0, 2);
}

// One refused create: the place to write, the serial and local number to send, and the code
// CreateIwuUser must return.
struct Refusal {
  const char* name;
  int card, line;
  const char* serial;
  const char* local;
  int code;
};

class CreateRefusals : public UserTransactions, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CreateRefusals, LeaveBothSidesAsTheyWere) {
  const Refusal& r = GetParam();
  // Card 3 does not exist, so for NoCard both records are empty strings and the comparison still
  // holds.
  const QString before = ZoltSystem->Card(r.card) ? ZoltSystem->Card(r.card)->GetUserRecord(r.line) : QString();
  EXPECT_EQ(CreateIwuUser(r.card, r.line, TUserTexts{"Bob", r.local, "S", "P", r.serial, "1"}), r.code);
  const QString after = ZoltSystem->Card(r.card) ? ZoltSystem->Card(r.card)->GetUserRecord(r.line) : QString();
  EXPECT_EQ(after, before);
  // For PlaceTaken the line already holds a user in the emulator's model, so emptiness is checked
  // only for the other codes.
  if (r.code != UserPlaceTaken) {
    EXPECT_FALSE(Model.cards[r.card].users[r.line].has_value());
  }
  // Card 0 is checked even for NoCard, since no refusal may clear its FUsersLoaded.
  EXPECT_TRUE(ZoltSystem->Card(0)->FUsersLoaded);
}

// The parameter's name field gives each instance its suffix, such as PlaceTaken.
INSTANTIATE_TEST_SUITE_P(Codes, CreateRefusals,
                         ::testing::Values(Refusal{"PlaceTaken", 0, 1, "55", "299", UserPlaceTaken},
                                           Refusal{"BadSerial", 0, 5, "", "299", UserBadSerial},
                                           Refusal{"LocalInUse", 0, 5, "55", "301", UserLocalNoInUse},
                                           Refusal{"NoCard", 3, 0, "55", "299", UserDataInvalid}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserTransactions, CreateOnAFullControllerIsRefused) {
  AnswerResult(0x20, 0x21, UserFull);
  EXPECT_EQ(CreateIwuUser(0, 5, TUserTexts{"Bob", "299", "S", "P", "55", "1"}), UserFull);
  EXPECT_EQ(ZoltSystem->Card(0)->GetUserSerialNo(5), "");
}

TEST_F(UserTransactions, CreateWithoutAnswerIsNoReply) {
  // With the emulator silent the create is never answered; the call returns UserNoReply and
  // nothing is stored.
  Emu().SetSilent(true);
  EXPECT_EQ(CreateIwuUser(0, 5, TUserTexts{"Bob", "299", "S", "P", "55", "1"}), UserNoReply);
  EXPECT_EQ(ZoltSystem->Card(0)->GetUserSerialNo(5), "");
}

// ---- Update ----

TEST_F(UserTransactions, UpdateSendsNoSerialAndBlanksForEmptyTexts) {
  // The third and last texts are empty, and the expected wire carries a blank in each of their
  // places.
  EXPECT_EQ(UpdateIwuUser(0, 2, TUserTexts{"Anna", "201", "", "Pres", "1000000000002", ""}), UserDone);
  EXPECT_EQ(LastWire(), "00 22 24 14 30 32 32 30 31 00 41 6E 6E 61 00 20 00 50 72 65 73 00 20 00 10 1E A7");
  // The update is the last request sent, so the new name on the card comes without a read-back.
  EXPECT_EQ(ZoltSystem->Card(0)->GetUserName(2), "Anna");
  ExpectModelMatchesController(0, 2);
}

TEST_F(UserTransactions, UpdateRefusalsChangeNothing) {
  const QString before = ZoltSystem->Card(0)->GetUserRecord(2);
  EXPECT_EQ(UpdateIwuUser(0, 2, TUserTexts{"Anna", "300", "S", "P", "x", "1"}), UserLocalNoInUse);  // line 0's number
  EXPECT_EQ(UpdateIwuUser(0, 6, TUserTexts{"Anna", "299", "S", "P", "x", "1"}), UserNotExisting);
  EXPECT_EQ(ZoltSystem->Card(0)->GetUserRecord(2), before);
  EXPECT_EQ(ZoltSystem->Card(0)->GetUserName(6), "");
  ExpectModelMatchesController(0, 2);
}

// ---- Delete ----

TEST_F(UserTransactions, DeleteRemovesTheUserAndReadsTheLineAgain) {
  EXPECT_EQ(DeleteIwuUser(0, 2), UserDone);
  // Two requests go out: the delete, then a read of the same line as the last one.
  EXPECT_EQ(WireOf(1), "00 22 28 02 30 32 10 1E AE");
  EXPECT_EQ(LastWire(), "00 22 22 02 30 32 10 1E A8");
  EXPECT_FALSE(Model.cards[0].users[2].has_value());
  EXPECT_EQ(ZoltSystem->Card(0)->GetUserSerialNo(2), "");
  ExpectModelMatchesController(0, 2);
}

TEST_F(UserTransactions, DeleteOfAnEmptyLineIsRefused) {
  EXPECT_EQ(DeleteIwuUser(0, 6), UserNotExisting);
  // An empty line is refused at the delete, so no read-back follows.
  EXPECT_EQ(Requests(), QStringList{"22 28 30 36"});
}

TEST_F(UserTransactions, DeleteWithoutReadBackLeavesTheLineEmpty) {
  // Units of class 0x22 and command 0x22 are dropped, so the read after the delete gets no answer.
  Front().SilenceWhen([](const Unit& u) { return u.cls == 0x22 && u.cmd == 0x22; });
  // The delete still counts as done although its read-back failed.
  EXPECT_EQ(DeleteIwuUser(0, 1), UserDone);
  const TIWUCard* card = ZoltSystem->Card(0);
  ASSERT_TRUE(card->HasUser(1));
  // An empty line that keeps its place.
  EXPECT_EQ(card->GetUserSerialNo(1), QString());
  EXPECT_EQ(card->GetUserIwu(1), 0);
  EXPECT_EQ(card->GetUserChannel(1), 1);
}

// ---- Move ----

TEST_F(UserTransactions, MoveTakesTheUserToItsNewPlace) {
  const QString name = ZoltSystem->Card(0)->GetUserName(2);
  // The move request goes out first, then the old line is read again, as the two wires show.
  EXPECT_EQ(MoveIwuUser(0, 2, 0, 5), UserDone);
  EXPECT_EQ(WireOf(1), "00 22 26 04 30 32 30 35 10 1E 13");
  EXPECT_EQ(LastWire(), "00 22 22 02 30 32 10 1E A8");
  const TIWUCard* card = ZoltSystem->Card(0);
  EXPECT_EQ(card->GetUserName(5), name);
  EXPECT_EQ(card->GetUserChannel(5), 5);
  EXPECT_EQ(card->GetUserSerialNo(2), "");
  ExpectModelMatchesController(0, 2);
  ExpectModelMatchesController(0, 5);
}

TEST_F(UserTransactions, MoveToATakenPlaceIsRefused) {
  const QString before = ZoltSystem->Card(0)->GetUserRecord(2);
  EXPECT_EQ(MoveIwuUser(0, 2, 0, 1), UserPlaceTaken);
  EXPECT_EQ(ZoltSystem->Card(0)->GetUserRecord(2), before);
  EXPECT_EQ(Requests().size(), 1);
  // Both lines are compared with the controller, so neither the refused source nor the occupied
  // target may have changed.
  ExpectModelMatchesController(0, 1);
  ExpectModelMatchesController(0, 2);
}

// ---- Relocate ----

TEST_F(UserTransactions, RelocateMovesTheUserToTheSlave) {
  const QString serial = ZoltSystem->Card(0)->GetUserSerialNo(2);
  EXPECT_EQ(RelocateIwuUser(0, 2, 8, 1), UserDone);
  const QStringList r = Requests();
  // Delete on card 0, create on card 8, then a read of the old line, in this order.
  ASSERT_EQ(r.size(), 3);
  EXPECT_EQ(r[0], "22 28 30 32");
  EXPECT_TRUE(r[1].startsWith("22 20 88 31"));
  EXPECT_EQ(r[2], "22 22 30 32");
  // The emulator holds the serial as bytes, so the program's QString is compared in its Latin-1
  // form.
  EXPECT_EQ(Model.cards[8].users[1]->serialNo, serial.toLatin1());
  EXPECT_EQ(ZoltSystem->Card(8)->GetUserSerialNo(1), serial);
  EXPECT_EQ(ZoltSystem->Card(8)->GetUserIwu(1), 8);
  ExpectModelMatchesController(0, 2);
  ExpectModelMatchesController(8, 1);
}

TEST_F(UserTransactions, RelocateRefusedWritesTheUserBack) {
  // The filled line makes the create on card 8 fail with UserPlaceTaken.
  zemu::FillUsers(Model, 8, 2);  // card 8 line 1 is taken
  const QString before = ZoltSystem->Card(0)->GetUserRecord(2);
  EXPECT_EQ(RelocateIwuUser(0, 2, 8, 1), UserPlaceTaken);
  const QStringList r = Requests();
  ASSERT_EQ(r.size(), 3);
  EXPECT_TRUE(r[1].startsWith("22 20 88 31"));
  // The third request creates the user on card 0 again, writing it back to its old line.
  EXPECT_TRUE(r[2].startsWith("22 20 30 32"));
  EXPECT_EQ(ZoltSystem->Card(0)->GetUserRecord(2), before);
  // A write-back that succeeds shows no message.
  EXPECT_TRUE(MessageTexts().isEmpty());
  ExpectModelMatchesController(0, 2);
}

TEST_F(UserTransactions, RelocateWhoseWriteBackFailsToldAndReadAgain) {
  AnswerResult(0x20, 0x21, UserFull);  // neither place takes the user
  const QString serial = ZoltSystem->Card(0)->GetUserSerialNo(2);
  ASSERT_FALSE(serial.isEmpty());
  EXPECT_EQ(RelocateIwuUser(0, 2, 8, 1), UserFull);
  EXPECT_EQ(MessageTexts(),
            QStringList{"The user could not be written back and is no longer on the ZOLT. Serial No.: " + serial});
  // The user stays deleted on card 0.
  EXPECT_FALSE(Model.cards[0].users[2].has_value());
  for (int card : {0, 8}) {
    // Both cards end with FUsersLoaded true and all eight lines equal to the controller's.
    EXPECT_TRUE(ZoltSystem->Card(card)->FUsersLoaded) << card;
    for (int line = 0; line < 8; ++line) ExpectModelMatchesController(card, line);
  }
}

TEST_F(UserTransactions, RelocateOfAMissingUserStopsAtTheDelete) {
  EXPECT_EQ(RelocateIwuUser(0, 6, 8, 1), UserNotExisting);
  EXPECT_EQ(Requests(), QStringList{"22 28 30 36"});
}

// ---- Replace (a new serial number) ----

TEST_F(UserTransactions, ReplaceDeletesAndCreates) {
  const TUserTexts old = ZoltSystem->Card(0)->GetUserTexts(2);
  const TUserTexts user{"Carl", "399", "S", "P", "9999999999999", "7"};
  std::vector<int> shown;
  // The callback collects each code handed to it; a replacement that goes through hands it only
  // the create's UserDone.
  const TUserReplacement r = ReplaceIwuUser(0, 2, user, [&](int code) { shown.push_back(code); });
  const QStringList requests = Requests();
  ASSERT_EQ(requests.size(), 3);
  EXPECT_EQ(requests[0], "22 28 30 32");
  // Replace reads the line back between delete and create, while relocate reads it last.
  EXPECT_EQ(requests[1], "22 22 30 32");
  EXPECT_TRUE(requests[2].startsWith("22 20 30 32"));
  EXPECT_EQ(r.Removed, UserDone);
  EXPECT_EQ(r.Written, UserDone);
  EXPECT_FALSE(r.Lost());
  EXPECT_EQ(r.Old, old);
  EXPECT_EQ(shown, std::vector<int>{UserDone});
  EXPECT_EQ(ZoltSystem->Card(0)->GetUserTexts(2), user);
  // As with a plain create, success leaves FUsersLoaded false.
  EXPECT_FALSE(ZoltSystem->Card(0)->FUsersLoaded);
  ExpectModelMatchesController(0, 2);
}

TEST_F(UserTransactions, ReplaceRefusedCreatesTheOldUserAgain) {
  const TUserTexts old = ZoltSystem->Card(0)->GetUserTexts(2);
  std::vector<int> shown;
  const TUserReplacement r =
      ReplaceIwuUser(0, 2, {"Carl", "300", "", "", "9999999999999", ""}, [&](int code) { shown.push_back(code); });
  EXPECT_EQ(r.Written, UserLocalNoInUse);  // line 0's number
  EXPECT_EQ(r.WrittenBack, UserDone);
  EXPECT_FALSE(r.Lost());
  // Only the refused create's code reaches the callback, not the write-back's success.
  EXPECT_EQ(shown, std::vector<int>{UserLocalNoInUse});
  EXPECT_TRUE(MessageTexts().isEmpty());
  EXPECT_EQ(ZoltSystem->Card(0)->GetUserTexts(2), old);
  ExpectModelMatchesController(0, 2);
}

TEST_F(UserTransactions, ReplaceWhoseWriteBackFailsToldAndMarkedForReading) {
  // The new user's create and the old user's write-back are both answered with UserFull.
  AnswerResult(0x20, 0x21, UserFull);
  const TUserTexts old = ZoltSystem->Card(0)->GetUserTexts(2);
  std::vector<int> shown;
  const TUserReplacement r =
      ReplaceIwuUser(0, 2, {"Carl", "399", "", "", "9999999999999", ""}, [&](int code) { shown.push_back(code); });
  EXPECT_EQ(Requests().size(), 4);  // delete, read-back, create, write-back
  EXPECT_TRUE(r.Lost());
  EXPECT_EQ(r.Old, old);
  // Both failed codes reach the callback: the create's and the write-back's.
  EXPECT_EQ(shown, (std::vector<int>{UserFull, UserFull}));
  EXPECT_EQ(MessageTexts(),
            QStringList{"The user could not be written back and is no longer on the ZOLT. Serial No.: " + old.SerialNo});
  EXPECT_FALSE(Model.cards[0].users[2].has_value());
  // Unlike a failed relocate, which ends with both cards loaded, the card is left with
  // FUsersLoaded false.
  EXPECT_FALSE(ZoltSystem->Card(0)->FUsersLoaded);
  ExpectModelMatchesController(0, 2);
}

TEST_F(UserTransactions, ReplaceOfAMissingUserStopsAtTheDelete) {
  bool shown = false;
  const TUserReplacement r = ReplaceIwuUser(0, 6, {"Carl", "399", "", "", "9999999999999", ""},
                                            [&](int) { shown = true; });
  EXPECT_EQ(r.Removed, UserNotExisting);
  EXPECT_FALSE(r.Lost());
  // A refusal at the delete never reaches the callback.
  EXPECT_FALSE(shown);
  EXPECT_EQ(Requests(), QStringList{"22 28 30 36"});
}

}  // namespace
