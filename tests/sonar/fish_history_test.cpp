// The fish history: linking a new column's fish to the twelve columns before
// it, first-sighting removal, duplicate and empty columns, the fish alarm,
// the depth labels, the ring's wrap in both directions, and the symbols
// drawn in the standard and the bottom-lock view.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "assets/images.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_icon.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "sonar/s_fishhistory.h"
#include "support/svc_fixture.h"

namespace {

constexpr COLOR kPaper = 0x001F;

FISH_TARGET fish(U32 depth, U8 size = 1, BEAM beam = BEAM_LOW_FREQUENCY) {
  FISH_TARGET f{};
  f.u32DepthInSamples = depth;
  f.u8Size = size;
  f.u8Peak = 100;
  f.beam = beam;
  f.criteria = {50, 200, FALSE, 100, 1000, 500};
  return f;
}

FISH_TARGET_LIST list(std::initializer_list<FISH_TARGET> fishes) {
  FISH_TARGET_LIST l{};
  for (const FISH_TARGET& f : fishes) l.target[l.u8NumberOfTargets++] = f;
  return l;
}

class FishHistory : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
    S_FISHID_vSetReverseScroll(FALSE);
    h = std::make_unique<FISH_TARGET_HISTORY>();
    S_FISHID_vInitialiseHistory(h.get());
  }
  void TearDown() override {
    S_FISHID_vSetReverseScroll(FALSE);
    SvcFixture::TearDown();
  }
  FISH_TARGET_LIST& newest() { return h->Items[h->u16IndexToMostRecentTargets]; }
  FISH_TARGET_LIST& back(U32 n) {
    U32 c = h->u16IndexToMostRecentTargets;
    for (U32 i = 0; i < n; ++i) c = S_FISHID_u32PreviousColumn(c);
    return h->Items[c];
  }
  void add(FISH_TARGET_LIST l) { S_FISHID_vAddFishTargetListToHistory(h.get(), &l); }
  void empties(U32 n) {
    for (U32 i = 0; i < n; ++i) S_FISHID_vAddEmptyFishTargetListToHistory(h.get());
  }
  // The semaphore the alarm signalled: 'L', 'M', 'S', '-' none; taken.
  static char alarm() {
    std::string s;
    for (auto [sema, c] : {std::pair{SEMA_FISH_ALARM_LARGE, 'L'}, std::pair{SEMA_FISH_ALARM_MEDIUM, 'M'},
                           std::pair{SEMA_FISH_ALARM_SMALL, 'S'}}) {
      if (L_SEMA_GetWaitingTaskID(sema) != -5) continue;
      L_SEMA_Wait(sema);
      s += c;
    }
    return s.empty() ? '-' : s.size() == 1 ? s[0] : '?';
  }
  std::unique_ptr<FISH_TARGET_HISTORY> h;
};

TEST_F(FishHistory, DistancesInSamplesFollowTheSpeedOfSound) {
  EXPECT_EQ(S_FISHID_u32HalfFootSamples(), 8u);
  EXPECT_EQ(S_FISHID_u32OneAndHalfFeetSamples(), 24u);
  g_u32SpeedOfSoundInWater = 1500;
  EXPECT_EQ(S_FISHID_u32HalfFootSamples(), (304800u / 1500 + 13) / 26);
  EXPECT_EQ(S_FISHID_u32OneAndHalfFeetSamples(), (914400u / 1500 + 13) / 26);
}

TEST_F(FishHistory, SameDepthInTwoColumnsKeepsOneSymbolOnTheNewer) {
  add(list({fish(1000, 0)}));
  add(list({fish(1000, 2)}));
  EXPECT_EQ(back(1).target[0].bIgnoreThisFish, TRUE);
  EXPECT_EQ(newest().target[0].bIgnoreThisFish, FALSE);
  EXPECT_EQ(newest().target[0].pPreviousInstance, &back(1).target[0]);
  EXPECT_EQ(newest().target[0].u8Size, 2);
}

TEST_F(FishHistory, ClearlyDeeperKeepsTheSymbolOnTheEarlierSighting) {
  const struct {
    U32 deeper;
    bool onEarlier;
  } cases[] = {{20, true}, {17, true}, {16, false}, {0, false}};
  for (const auto& c : cases) {
    S_FISHID_vInitialiseHistory(h.get());
    add(list({fish(1000, 0)}));
    empties(10);  // eleven columns back the window is 1.5 ft
    add(list({fish(1000 + c.deeper, 2)}));
    EXPECT_EQ(newest().target[0].bIgnoreThisFish, c.onEarlier ? TRUE : FALSE) << c.deeper;
    EXPECT_EQ(back(11).target[0].bIgnoreThisFish, c.onEarlier ? FALSE : TRUE) << c.deeper;
    EXPECT_EQ(back(11).target[0].u8Size, c.onEarlier ? 2 : 0) << "the larger size goes with the symbol";
  }
}

TEST_F(FishHistory, LinkWindowGrowsHalfAFootPerColumnUpToOneAndAHalfFeet) {
  const struct {
    U32 gap;  // columns between the two sightings (1: neighbours)
    U32 diff;
    bool linked;
  } cases[] = {
      {1, 7, true},   {1, 8, false},                                   // half a foot
      {2, 15, true},  {2, 16, false},                                  // one foot
      {3, 23, true},  {3, 24, false},                                  // one and a half feet
      {12, 23, true}, {12, 24, false}, {12, 0, true}, {13, 0, false},  // beyond the twelve columns: a new fish
  };
  for (const auto& c : cases) {
    S_FISHID_vInitialiseHistory(h.get());
    add(list({fish(2000)}));
    empties(c.gap - 1);
    add(list({fish(2000 - c.diff)}));
    EXPECT_EQ(newest().target[0].pPreviousInstance != nullptr, c.linked) << c.gap << " apart, " << c.diff;
    S_FISHID_vCheckAlarm(h.get(), FISH_SIZE_ALARM_SML);
    EXPECT_EQ(alarm(), c.linked ? '-' : 'M') << c.gap << " apart, " << c.diff;
  }
}

TEST_F(FishHistory, FirstSightingOutsideItsCriteriaIsRemoved) {
  const struct {
    U8 peak;
    U32 elongation;
    bool removed;
  } cases[] = {
      {50, 500, true},                                        // the peak must exceed the minimum
      {51, 500, false}, {199, 500, false}, {200, 500, true},  // and stay below the maximum
      {100, 99, true},  {100, 100, false}, {100, 1000, false}, {100, 1001, true},
  };
  for (const auto& c : cases) {
    S_FISHID_vInitialiseHistory(h.get());
    FISH_TARGET f = fish(3000);
    f.u8Peak = c.peak;
    f.criteria.u32ElongationUs = c.elongation;
    FISH_TARGET_LIST l = list({f});
    S_FISHID_vAddFishTargetListToHistory(h.get(), &l);
    const FISH_TARGET& stored = newest().target[0];
    EXPECT_EQ(stored.criteria.bRemovedFish, c.removed ? TRUE : FALSE) << int(c.peak) << " " << c.elongation;
    EXPECT_EQ(stored.bIgnoreThisFish, c.removed ? TRUE : FALSE);
    // A removed fish names itself, in the history, as its earlier instance.
    if (c.removed) {
      EXPECT_EQ(stored.pPreviousInstance, &stored);
    }
    S_FISHID_vCheckAlarm(h.get(), FISH_SIZE_ALARM_SML);
    EXPECT_EQ(alarm(), c.removed ? '-' : 'M');
    // A later sighting never links to a removed one.
    add(list({fish(3000)}));
    EXPECT_EQ(newest().target[0].pPreviousInstance == &back(1).target[0], !c.removed);
  }
}

TEST_F(FishHistory, AlarmSoundsForTheLargestNewFishItsSettingCovers) {
  const struct {
    FISH_SIZE_ALARM setting;
    std::vector<U8> sizes;
    char sema;
  } cases[] = {
      {FISH_SIZE_ALARM_L, {1}, '-'},         {FISH_SIZE_ALARM_L, {2}, 'L'},  {FISH_SIZE_ALARM_SML, {2, 0}, 'L'},
      {FISH_SIZE_ALARM_SML, {0}, 'S'},       {FISH_SIZE_ALARM_ML, {0}, '-'}, {FISH_SIZE_ALARM_ML, {1, 0}, 'M'},
      {FISH_SIZE_ALARM_OFF, {2, 1, 0}, '-'}, {FISH_SIZE_ALARM_SML, {}, '-'},
  };
  U32 depth = 100;
  for (const auto& c : cases) {
    FISH_TARGET_LIST l{};
    for (U8 s : c.sizes) {
      l.target[l.u8NumberOfTargets++] = fish(depth, s);
      depth += 100;  // always a new fish
    }
    add(l);
    S_FISHID_vCheckAlarm(h.get(), c.setting);
    EXPECT_EQ(alarm(), c.sema) << "setting " << c.setting;
    empties(13);
  }
}

TEST_F(FishHistory, DuplicateMovesTheSymbolsAndSimulatedListsAreNotLinked) {
  add(list({fish(500), fish(900)}));
  S_FISHID_vDuplicateFishTargetListInHistory(h.get());
  ASSERT_EQ(newest().u8NumberOfTargets, 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(newest().target[i].pPreviousInstance, &back(1).target[i]);
    EXPECT_EQ(back(1).target[i].bIgnoreThisFish, TRUE);
    EXPECT_EQ(newest().target[i].bIgnoreThisFish, FALSE);
  }
  FISH_TARGET_LIST sim = list({fish(500)});
  sim.bSimulatedFishList = TRUE;
  add(sim);
  EXPECT_EQ(newest().target[0].pPreviousInstance, nullptr);
  EXPECT_EQ(newest().bSimulatedFishList, TRUE);
  S_FISHID_vAddEmptyFishTargetListToHistory(h.get());
  EXPECT_EQ(newest().u8NumberOfTargets, 0);
  EXPECT_EQ(newest().bSimulatedFishList, FALSE);
}

TEST_F(FishHistory, ColumnsWrapInBothDirections) {
  h->u16IndexToMostRecentTargets = 818;
  add(list({fish(700)}));
  EXPECT_EQ(h->u16IndexToMostRecentTargets, 819);
  add(list({fish(700)}));
  EXPECT_EQ(h->u16IndexToMostRecentTargets, 0);
  EXPECT_EQ(h->Items[0].target[0].pPreviousInstance, &h->Items[819].target[0]) << "linked across the wrap";
  S_FISHID_vSetReverseScroll(TRUE);
  EXPECT_EQ(S_FISHID_u32NextColumn(0), 819u);
  EXPECT_EQ(S_FISHID_u32PreviousColumn(819), 0u);
  S_FISHID_vAddEmptyFishTargetListToHistory(h.get());
  EXPECT_EQ(h->u16IndexToMostRecentTargets, 819);
  S_FISHID_vSetReverseScroll(FALSE);
  EXPECT_EQ(S_FISHID_u32NextColumn(819), 0u);
  EXPECT_EQ(S_FISHID_u32PreviousColumn(0), 819u);
}

TEST(FishLabel, OneDecimalBelowTenAfterRounding) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{9.94, "9.9"}, {9.96, "10"}, {9.949, "9.9"}, {0.04, "0.0"}, {10.4, "10"}, {123.6, "124"}};
  for (const auto& c : cases) {
    char text[20];
    S_FISHID_vFormatDepthLabel(c.value, text);
    EXPECT_STREQ(text, c.text) << c.value;
  }
}

// ---- Drawing ----

struct Screen {
  BITMAP bmp{};
  std::vector<U32> words;
  Screen() {
    words.assign(800 * 480 / 2 + 2, 0);
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
    G_BMP_vSet(&bmp, kPaper);
  }
  COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)); }
  // The box of the pixels that are not paper; {-1,...} when none.
  std::array<S32, 4> ink() const {
    std::array<S32, 4> b{9999, 9999, -1, -1};
    for (S32 y = 0; y < 480; ++y)
      for (S32 x = 0; x < 800; ++x) {
        if (at(x, y) == kPaper) continue;
        b[0] = std::min(b[0], x);
        b[1] = std::min(b[1], y);
        b[2] = std::max(b[2], x);
        b[3] = std::max(b[3], y);
      }
    return b;
  }
};

TEST_F(FishHistory, StandardDrawingPlacesEachSymbolByItsColumnAndDepth) {
  // One large 200 kHz fish at sample 500 of 0..1000, fifty columns before
  // the newest.
  add(list({fish(500, 2, BEAM_200KHZ)}));
  empties(50);
  Screen s;
  S_FISHID_vDrawStandardFishHistory(&s.bmp, h.get(), 100, 700, 0, 479, 0, 1000, U_METRES, 0xFFFF, FALSE);
  const auto box = s.ink();
  // Column x = 650 (newest is 700, moving towards the oldest at 100); y =
  // 480 - 500 * 480 / 1000 = 240, the icon's lower-left at (650 - 37, 241).
  const S32 w = static_cast<S32>(G_ICON_u32GetWidth(&Lrgfish_icon));
  const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(&Lrgfish_icon));
  EXPECT_EQ(w, 74);
  EXPECT_EQ(ih, 37);
  EXPECT_GE(box[0], 650 - w / 2);
  EXPECT_LE(box[2], 650 - w / 2 + w - 1);
  EXPECT_GE(box[1], 241);
  EXPECT_LE(box[3], 241 + ih - 1);
  EXPECT_GT(box[2], box[0] + w / 2) << "drawn";
  // The pane's columns clip it: with the oldest column at 630 its head is cut.
  Screen cut;
  S_FISHID_vDrawStandardFishHistory(&cut.bmp, h.get(), 630, 700, 0, 479, 0, 1000, U_METRES, 0xFFFF, FALSE);
  EXPECT_EQ(cut.ink()[0], 630);
  // Outside the range, ignored, or with an empty range: nothing.
  Screen none;
  S_FISHID_vDrawStandardFishHistory(&none.bmp, h.get(), 100, 700, 0, 479, 500, 1000, U_METRES, 0xFFFF, FALSE);
  S_FISHID_vDrawStandardFishHistory(&none.bmp, h.get(), 100, 700, 0, 479, 600, 600, U_METRES, 0xFFFF, FALSE);
  EXPECT_EQ(none.ink()[2], -1);
}

// Columns and heights beyond the page are clipped to the page: nothing is
// written outside its buffer (AddressSanitizer watches the heap page).
TEST_F(FishHistory, ColumnsAndHeightsBeyondThePageStayOnIt) {
  add(list({fish(60, 2, BEAM_200KHZ)}));  // 28 pixels below the top of the pane
  Screen s;
  S_FISHID_vDrawStandardFishHistory(&s.bmp, h.get(), 700, -20, 0, 479, 0, 1000, U_METRES, 0xFFFF, FALSE);
  const auto box = s.ink();
  EXPECT_EQ(box[0], 0);
  EXPECT_LE(box[2], -20 - 37 + 73);
  EXPECT_GE(box[1], 453);
  EXPECT_LE(box[3], 479);
  // The bottom-lock view 600 pixels high on a 480-pixel page.
  auto tsu = std::make_unique<FULL_SCREEN_TSU>();
  tsu->u32NextFreeColumn = 2;
  tsu->aTsuStore[1].u32SmoothedDepthInSamples = 500;
  h->Items[1].target[0].u32DepthInSamples = 590;
  Screen low;
  S_FISHID_vDrawBottomLockFishHistory(&low.bmp, h.get(), tsu.get(), -30, 829, 600, 100, 100, U_METRES, 0xFFFF);
  EXPECT_EQ(low.ink()[2], -1) << "the fish lies below the page";
  h->Items[1].target[0].u32DepthInSamples = 450;
  S_FISHID_vDrawBottomLockFishHistory(&low.bmp, h.get(), tsu.get(), -30, 829, 600, 100, 100, U_METRES, 0xFFFF);
  EXPECT_EQ(low.ink()[2], 799) << "cut at the page's right edge";
}

TEST_F(FishHistory, LabelAndBottomLockDrawing) {
  G_TRUETYPE_bInit();
  FISH_TARGET f = fish(400, 0, BEAM_LOW_FREQUENCY);
  f.bIdPlusThisFish = TRUE;
  add(list({f}));
  auto tsu = std::make_unique<FULL_SCREEN_TSU>();
  tsu->u32NextFreeColumn = 0;  // the newest store column is 819
  tsu->aTsuStore[819].u32SmoothedDepthInSamples = 500;
  Screen s;
  // Water from 200 samples above the bottom to 100 below, 300 pixels high:
  // the fish 100 above the bottom sits at 480 - 300 * 100 / 300 = 380.
  S_FISHID_vDrawBottomLockFishHistory(&s.bmp, h.get(), tsu.get(), 0, 799, 300, 200, 100, U_METRES, 0xFFFF);
  const auto box = s.ink();
  EXPECT_GE(box[1], 381);
  EXPECT_GE(box[0], 799 - 24);
  // The label sits above the symbol (y up): the ink reaches above 381 + 25.
  EXPECT_GT(box[3], 381 + 25);
  EXPECT_LE(box[3], 479);
  // A fish below the window is not drawn.
  tsu->aTsuStore[819].u32SmoothedDepthInSamples = 100;
  Screen none;
  S_FISHID_vDrawBottomLockFishHistory(&none.bmp, h.get(), tsu.get(), 0, 799, 300, 200, 100, U_METRES, 0xFFFF);
  S_FISHID_vDrawBottomLockFishHistory(&none.bmp, h.get(), tsu.get(), 0, 799, 300, 0, 0, U_METRES, 0xFFFF);
  EXPECT_EQ(none.ink()[2], -1);
}

}  // namespace
