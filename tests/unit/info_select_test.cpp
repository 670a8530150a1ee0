// Readout offers: the first free slot from the desired window on (wrapping),
// a slot the user filled is never replaced, an item already shown is not
// offered twice, the record of the first five offers and making them again.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "runtime/h_database.h"
#include "support/svc_fixture.h"
#include "unit/u_info.h"

namespace {

constexpr FOURCHARID kItem = FOURCC("BTMP");
constexpr FOURCHARID kOther = FOURCC("BSPD");
constexpr FOURCHARID kUser = FOURCC("BDEP");

class InfoSelect : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    U_INFO_vResetForTests();
  }
  void TearDown() override {
    U_INFO_vResetForTests();
    SvcFixture::TearDown();
  }
  // The five slots from a pattern: '1' the user's readout, '0' off, '-' no
  // such item.
  void slots(const char* pattern) {
    for (U32 w = 0; w < 5; ++w) {
      if (pattern[w] == '-') continue;
      H_DATABASE_bUpdateEverythingU32(fcidWindow[w], pattern[w] == '1' ? kUser : 0, P_NORMAL, D_FCID, nullptr,
                                      DB_NEVER_EXPIRES);
    }
  }
  // The slots now: 'U' the user's, 'I' the offered item, 'O' the other
  // offer, '0' off, '-' absent.
  std::string shown() {
    std::string s;
    for (FOURCHARID id : fcidWindow) {
      U32 v = 0;
      if (H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) == FALSE) {
        s += '-';
      } else {
        s += v == kUser ? 'U' : v == kItem ? 'I' : v == kOther ? 'O' : v == 0 ? '0' : '?';
      }
    }
    return s;
  }
};

TEST_F(InfoSelect, FirstFreeSlotFromTheDesiredWindowWrapping) {
  const struct {
    const char* before;
    U32 window;
    BOOLEAN result;
    const char* after;
  } cases[] = {
      {"11100", 2, TRUE, "UUUI0"},                                 // from window 2: slot 4 is the first free
      {"01111", 3, TRUE, "IUUUU"},                                 // 3 to 5 used: around to slot 1
      {"00000", 5, TRUE, "0000I"},                                 // the desired window itself
      {"00000", 1, TRUE, "I0000"},  {"11111", 1, FALSE, "UUUUU"},  // all used: nothing changes
      {"0-0--", 2, TRUE, "0-I--"},                                 // a missing slot is never written
      {"-----", 1, FALSE, "-----"}, {"00000", 0, FALSE, "00000"},  // windows outside 1..5
      {"00000", 6, FALSE, "00000"},
  };
  for (const auto& c : cases) {
    H_DATABASE_vInit();
    slots(c.before);
    EXPECT_EQ(U_INFO_bSelectBox(kItem, c.window), c.result) << c.before << " window " << c.window;
    EXPECT_EQ(shown(), c.after) << c.before << " window " << c.window;
  }
}

TEST_F(InfoSelect, AnItemAlreadyShownIsTrueAndNothingIsWritten) {
  slots("00000");
  H_DATABASE_bUpdateValueU32(FOURCC("SIS5"), kItem, P_NORMAL);
  for (U32 window = 1; window <= 5; ++window) {
    EXPECT_TRUE(U_INFO_bSelectBox(kItem, window));
    EXPECT_EQ(shown(), "0000I") << window;
  }
}

TEST_F(InfoSelect, OffersAreRecordedEvenWhenNoSlotIsFree) {
  slots("11111");
  EXPECT_FALSE(U_INFO_bDisplayInInfoBox(kItem, 1));
  EXPECT_EQ(U_INFO_u32Requests(), 1u);
  // Once a slot is free again, making the offers again places it.
  H_DATABASE_bUpdateValueU32(FOURCC("SIS3"), 0, P_NORMAL);
  U_INFO_vReinitializeInfoBoxes();
  EXPECT_EQ(shown(), "UUIUU");
  EXPECT_EQ(U_INFO_u32Requests(), 1u);
}

TEST_F(InfoSelect, ASixthOfferIsRefusedAndTouchesNothing) {
  slots("00000");
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(U_INFO_bDisplayInInfoBox(kItem, 1));
  EXPECT_EQ(U_INFO_u32Requests(), 5u);
  EXPECT_EQ(shown(), "I0000");
  EXPECT_FALSE(U_INFO_bDisplayInInfoBox(kOther, 2));
  EXPECT_EQ(U_INFO_u32Requests(), 5u);
  EXPECT_EQ(shown(), "I0000");
}

TEST_F(InfoSelect, ReinitializeMakesTheOffersAgainInOrder) {
  slots("00000");
  EXPECT_TRUE(U_INFO_bDisplayInInfoBox(kOther, 4));
  EXPECT_TRUE(U_INFO_bDisplayInInfoBox(kItem, 4));
  EXPECT_EQ(shown(), "000OI");
  // The slots reset to off: the offers land where they did.
  slots("00000");
  U_INFO_vReinitializeInfoBoxes();
  EXPECT_EQ(shown(), "000OI");
  EXPECT_EQ(U_INFO_u32Requests(), 2u);
}

}  // namespace
