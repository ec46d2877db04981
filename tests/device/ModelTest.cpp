// The device model: user record text, card information text, device kinds,
// ownership and empty slots. (Default writes to the controller are covered
// against the emulator in CommandApiTest.)
#include <gtest/gtest.h>

#include <climits>

#include "device/model/ZOLT_Classes.h"

namespace {

// Expected values of one parsed user record, in the order of its semicolon-separated fields: IWU,
// channel, then six texts.
struct UserFields {
  int iwu, channel;
  const char *name, *local, *standby, *pres, *serial, *ac;
};

// Compares every field; the expected texts are decoded as UTF-8, so the accented name in the last
// case compares as characters, not bytes.
void ExpectUser(const TUser& u, const UserFields& f) {
  EXPECT_EQ(u.FIwu, f.iwu);
  EXPECT_EQ(u.FChannel, f.channel);
  EXPECT_EQ(u.GetName(), QString::fromUtf8(f.name));
  EXPECT_EQ(u.GetLocalNo(), QString::fromUtf8(f.local));
  EXPECT_EQ(u.GetStandbyText(), QString::fromUtf8(f.standby));
  EXPECT_EQ(u.GetPresentationText(), QString::fromUtf8(f.pres));
  EXPECT_EQ(u.GetSerialNo(), QString::fromUtf8(f.serial));
  EXPECT_EQ(u.GetAcNo(), QString::fromUtf8(f.ac));
}

TEST(UserRecordText, ParsesFields) {
  struct Case {
    const char* text;
    UserFields want;
  };
  // The first two rows show that channel 51 reads the same as 3. Values from 48 up are taken as
  // the character code of a digit, as the row where 55 gives 7 also shows. Fields past the eighth
  // are dropped, and a last field without ';' still counts. Missing fields stay empty or 0. A
  // number keeps only its leading digits, so "7a" gives 7 and "x" gives 0.
  const Case cases[] = {
      {"3;51;Anna;201;Standby;Pres;IPEI1;;", {3, 3, "Anna", "201", "Standby", "Pres", "IPEI1", ""}},
      {"3;3;Anna;201;Standby;Pres;IPEI1;;", {3, 3, "Anna", "201", "Standby", "Pres", "IPEI1", ""}},
      {"", {0, 0, "", "", "", "", "", ""}},
      {"2;5;", {2, 5, "", "", "", "", "", ""}},
      {"1;2;N;L;S;P;SER;AC;ninth;", {1, 2, "N", "L", "S", "P", "SER", "AC"}},
      {"1;2;N;L;S;P;SER;AC", {1, 2, "N", "L", "S", "P", "SER", "AC"}},  // last field unterminated
      {"x;7a;", {0, 7, "", "", "", "", "", ""}},                           // leading digits only
      {"12;55;", {12, 7, "", "", "", "", "", ""}},                          // line code '7'
      {";;Only name;", {0, 0, "Only name", "", "", "", "", ""}},
      {"4;2;\xc3\xa9l\xc3\xa8ve;;;;;;", {4, 2, "\xc3\xa9l\xc3\xa8ve", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    // Puts the input text in any failure message, since all rows share one test.
    SCOPED_TRACE(c.text);
    ExpectUser(TUser(QString::fromUtf8(c.text)), c.want);
  }
}

TEST(UserRecordText, RoundTripsThroughTheCard) {
  const char* texts[] = {
      "1;2;Bo;12;;;;;",
      "0;0;;;;;;;",
      "15;7;Anna Berg;201;On duty;Anna;00112233;1234;",
      "9;4;  two  blanks ;x;y;z;s;a;",
  };
  for (const char* t : texts) {
    SCOPED_TRACE(t);
    TIWUCard card;
    card.SetUser(3, QString::fromUtf8(t));
    EXPECT_EQ(card.GetUserRecord(3), QString::fromUtf8(t));
    EXPECT_EQ(TUser(card.GetUserRecord(3)).RecordText(), QString::fromUtf8(t));
  }
  // A line code comes back as the line number.
  TIWUCard card;
  // 50 is the code of '2', so the stored record shows channel 2 and not the code.
  card.SetUser(2, QStringLiteral("1;50;Bo;12;;;;;"));
  EXPECT_EQ(card.GetUserRecord(2), QStringLiteral("1;2;Bo;12;;;;;"));
}

TEST(UserRecordText, SetFieldsKeepsPlace) {
  TIWUCard card;
  card.SetUser(5, QStringLiteral("2;5;Old;100;;;SER;;"));
  // Replaces the six text fields in record order, while the IWU and channel parsed from the stored
  // text (2 and 5) stay as they were.
  card.UpdateUser(5, {"New", "200", "Stb", "Pres", "SER2", "77"});
  EXPECT_EQ(card.GetUserRecord(5), QStringLiteral("2;5;New;200;Stb;Pres;SER2;77;"));
  card.SetUserPosition(9, 5);
  EXPECT_EQ(card.GetUserIwu(5), 9);
  EXPECT_EQ(card.GetUserChannel(5), 5);
}

TEST(CardInfoText, RoundTripsAndParses) {
  struct Case {
    const char* info;
    const char* name;
    TIwuValues values;
    const char* back;  // GetCardInfo of the stored card
  };
  // The first field becomes the card name and up to ten numbers follow it. Missing numbers read 0,
  // and numbers past the tenth are dropped. GetCardInfo always writes the name and all ten values,
  // each followed by ';'. So "6" comes back with ten zeros, and the empty text comes back with an
  // empty name before the first ';'.
  const Case cases[] = {
      {"5;2;0;17;1;255;2;1;1;2;12;", "5", {2, 0, 17, 1, 255, 2, 1, 1, 2, 12}, "5;2;0;17;1;255;2;1;1;2;12;"},
      {"7;1;2;3;4;5;6;7;8;9;10", "7", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "7;1;2;3;4;5;6;7;8;9;10;"},
      {"3;1;2;", "3", {1, 2, 0, 0, 0, 0, 0, 0, 0, 0}, "3;1;2;0;0;0;0;0;0;0;0;"},
      {"6", "6", {}, "6;0;0;0;0;0;0;0;0;0;0;"},
      {"4;1;2;3;4;5;6;7;8;9;10;11;12;", "4", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "4;1;2;3;4;5;6;7;8;9;10;"},
      {"0;255;255;255;255;255;255;255;255;255;255", "0", {255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
       "0;255;255;255;255;255;255;255;255;255;255;"},
      {"", "", {}, ";0;0;0;0;0;0;0;0;0;0;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.info);
    TZOLT sys;  // none of these is a present card with all settings unset: nothing is written
    sys.SetCard(2, QString::fromUtf8(c.info));
    const TIWUCard* card = sys.Card(2);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetName(), QString::fromUtf8(c.name));
    EXPECT_EQ(card->GetValues(), c.values);
    EXPECT_EQ(card->GetCardInfo(), QString::fromUtf8(c.back));
    // Storing card information alone neither counts a read nor marks the card's users as loaded.
    EXPECT_EQ(card->FReadCount, 0);
    EXPECT_FALSE(card->FUsersLoaded);
  }
}

TEST(CardInfoText, GettersFollowWireOrder) {
  TIWUCard card;
  // The values 1 to 10 are given in wire order, so each getter below must return its own position
  // in that order.
  card.SetValues(TIwuValues{1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(card.GetRingingFreq(), 1);
  EXPECT_EQ(card.GetRecallMode(), 2);
  EXPECT_EQ(card.GetLoopBreak(), 3);
  EXPECT_EQ(card.GetEarthPulse(), 4);
  EXPECT_EQ(card.GetDialMode(), 5);
  EXPECT_EQ(card.GetDtmfTiming(), 6);
  EXPECT_EQ(card.GetPulse(), 7);
  EXPECT_EQ(card.GetPauseTime(), 8);
  EXPECT_EQ(card.GetDialToneFilter(), 9);
  EXPECT_EQ(card.GetSuppression(), 10);
}

TEST(UnconfiguredCard, Defaults) {
  EXPECT_EQ(IwuDefaultValues, (TIwuValues{2, 255, 17, 1, 255, 2, 1, 1, 2, 12}));
  TIWUCard card;
  EXPECT_FALSE(card.IsUnconfigured());  // a new card has settings 0
  // A card counts as unconfigured only when all ten values are 255 and its name is not "0". The
  // checks below change one of the two conditions at a time.
  card.SetValues(TIwuValues{255, 255, 255, 255, 255, 255, 255, 255, 255, 255});
  card.SetName("7");
  EXPECT_TRUE(card.IsUnconfigured());
  card.SetName("0");  // absent card
  EXPECT_FALSE(card.IsUnconfigured());
  card.SetName("7");
  card.SetValues(TIwuValues{255, 255, 255, 255, 255, 255, 255, 255, 255, 254});
  EXPECT_FALSE(card.IsUnconfigured());
}

TEST(DeviceKind, FromPartNumber) {
  struct Case {
    const char* part;
    bool flash, small, isdn, full;
  };
  // Kinds match on the exact text. A trailing blank, upper-case letters where lower case is
  // listed, or an unknown or empty part number all fall through to the standard system: full
  // features and none of the three global flags.
  const Case cases[] = {
      {"71640021", true, false, false, true},   {"72810305", false, false, false, false},
      {"60417700", false, true, false, false},  {"604177xx", false, true, false, false},
      {"60417720", false, true, false, false},  {"60417705", false, true, false, false},
      {"60417710", false, true, false, false},  {"60952330", false, true, false, false},
      {"60952331", false, true, false, false},  {"60952335", false, true, false, false},
      {"60952336", false, true, false, false},  {"60988800", false, true, false, false},
      {"72810385", false, false, true, false},  {"60417799", false, false, false, true},
      {"604177XX", false, false, false, true},  {"", false, false, false, true},
      {"71640021 ", false, false, false, true}, {"12345678", false, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    TZOLT sys;
    // ApplyDeviceKind sets the globals FlashLoadOnly, SmallSystem and IsdnVoipSystem, and also the
    // system's FFullFeatures. Each row gets a new TZOLT, but the globals carry over from the row
    // before.
    ApplyDeviceKind(QString::fromUtf8(c.part), sys);
    EXPECT_EQ(FlashLoadOnly, c.flash);
    EXPECT_EQ(SmallSystem, c.small);
    EXPECT_EQ(IsdnVoipSystem, c.isdn);
    EXPECT_EQ(sys.FFullFeatures, c.full);
  }
  TZOLT sys;
  ApplyDeviceKind("", sys);  // later tests expect the standard system's flags
}

TEST(ModelOwnership, EmptySlotsGiveEmptyValues) {
  TIWUCard card;
  for (int line : {-1, 0, 7, 8, 100}) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(card.HasUser(line));
    EXPECT_EQ(card.GetUserRecord(line), QString());
    EXPECT_EQ(card.GetUserIwu(line), 0);
    EXPECT_EQ(card.GetUserChannel(line), 0);
    EXPECT_EQ(card.GetUserName(line), QString());
    EXPECT_EQ(card.GetUserLocalNo(line), QString());
    EXPECT_EQ(card.GetUserStandbyText(line), QString());
    EXPECT_EQ(card.GetUserPresentationText(line), QString());
    EXPECT_EQ(card.GetUserSerialNo(line), QString());
    EXPECT_EQ(card.GetUserAcNo(line), QString());
    card.UpdateUser(line, {"a", "b", "c", "d", "e", "f"});  // nothing to update
    card.SetUserPosition(3, line);
    card.DeleteUser(line);  // deleting where no user is changes nothing
    EXPECT_FALSE(card.HasUser(line));
  }
  card.SetUser(8, "1;1;x;");  // out of range: ignored
  EXPECT_FALSE(card.HasUser(8));

  TZOLT sys;
  // A system has card slots 0 to 15, all empty at first.
  for (int i : {-1, 0, 15, 16}) EXPECT_EQ(sys.Card(i), nullptr);
  sys.SetCard(16, "5;1;");
  sys.SetCard(-1, "5;1;");
  for (const auto& slot : sys.FCards) EXPECT_EQ(slot, nullptr);
  // EnsureCard returns null outside the slot range. Inside it, a card with an empty name is
  // created only on the first call.
  EXPECT_EQ(sys.EnsureCard(16), nullptr);
  TIWUCard* created = sys.EnsureCard(12);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(sys.EnsureCard(12), created);  // kept, not replaced
  EXPECT_EQ(created->GetName(), QString());
}

TEST(ModelOwnership, StoringReplacesAndReleaseEmpties) {
  TIWUCard card;
  card.SetUser(1, "0;1;First;");
  card.SetUser(1, "0;1;Second;");  // frees the first (ASan checks the leak)
  EXPECT_EQ(card.GetUserName(1), QStringLiteral("Second"));
  card.DeleteUser(1);
  EXPECT_FALSE(card.HasUser(1));
  card.SetUser(1, "");  // an empty line: a user object with empty fields
  EXPECT_TRUE(card.HasUser(1));
  // An empty user line serialises as IWU 0, channel 0 and six empty fields.
  EXPECT_EQ(card.GetUserRecord(1), QStringLiteral("0;0;;;;;;;"));

  // The global pointers are filled so that ReleaseDeviceModel has a system with a card and a user,
  // and a slave, to free.
  ZoltSystem = std::make_unique<TZOLT>();
  ZoltSlave = std::make_unique<TZOLTSlave>();
  ZoltSystem->SetCard(0, "3;1;2;3;4;5;6;7;8;9;10;");
  ZoltSystem->SetCard(0, "4;1;2;3;4;5;6;7;8;9;10;");  // replaces card 0
  ZoltSystem->Card(0)->SetUser(0, "0;0;A;1;;;S;;");
  EXPECT_EQ(ZoltSystem->Card(0)->GetName(), QStringLiteral("4"));
  ZoltSlave->SetOwnAri("SLAVE-ARI");
  ZoltSlave->SetSystemAri("MASTER-ARI");
  EXPECT_EQ(ZoltSlave->GetOwnAri(), QStringLiteral("SLAVE-ARI"));
  ReleaseDeviceModel();
  EXPECT_EQ(ZoltSystem, nullptr);
  EXPECT_EQ(ZoltSlave, nullptr);
  ReleaseDeviceModel();  // twice is harmless
}

TEST(ModelOwnership, SystemFieldsStartEmpty) {
  const TZOLT sys;
  EXPECT_EQ(sys.GetPartNumber(), QString());
  EXPECT_EQ(sys.GetSystemMode(), 0);
  EXPECT_EQ(sys.GetDateTime(), QString());
  EXPECT_FALSE(sys.FUsersLoaded);
  EXPECT_FALSE(sys.FFullFeatures);
  for (const auto& slot : sys.FCards) EXPECT_EQ(slot, nullptr);
}

TEST(LeadingDecimalValue, Cases) {
  // Only digits at the very start are read. A sign or a leading blank gives 0, and trailing
  // letters are ignored. A value too large for int is held at INT_MAX rather than wrapping.
  EXPECT_EQ(LeadingDecimal(""), 0);
  EXPECT_EQ(LeadingDecimal("42"), 42);
  EXPECT_EQ(LeadingDecimal("12ab"), 12);
  EXPECT_EQ(LeadingDecimal("-3"), 0);
  EXPECT_EQ(LeadingDecimal(" 3"), 0);
  EXPECT_EQ(LeadingDecimal("99999999999999999999"), INT_MAX);
}

}  // namespace
