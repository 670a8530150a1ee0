// The bottom-type picture of a pane and the hardness and vegetation tables:
// trims and messages, opacity, the byte encoding with three bits of
// fraction, and which changes redraw in full.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render_env.h"
#include "support/log_capture.h"

namespace {

using render_test::bt_byte;
using render_test::kGrid;
using render_test::RenderTest;
using render_test::rgb_of;

// Drives U_MAPGENERATOR_bUpdateBTBuffer on one pane record, bt, and checks the bytes, colour
// tables and return values it leaves. A test sets the pane's range, palette, opacity or kind,
// fills the shared grid MWShmGrid, advances its sequence number with step() and calls update().
// The update compares these with what the pane last used and leaves the picture alone, rewrites
// the last changed rectangle or redraws in full. The module's palettes and tables are shared
// state, so a test that writes into them has to initialise them again.
class BtTest : public RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    // Pane limits are in units of ten grid values, so 0 to 10 covers grid values 0 to 100. Palette
    // 1 has 20 colours, which makes one colour span 5 grid values, and with 8 byte steps to a
    // colour each grid value is worth 1.6 steps. The bytes expected below for hardness follow from
    // this.
    bt->m_s32BTBHMinRange = 0;
    bt->m_s32BTBHMaxRange = 10;
    bt->m_s32BTBHColorPalette = 1;
  }
  // With frequent TRUE the call still reports whether there is a bottom type but leaves pending
  // drawing to the next normal call.
  BOOLEAN update(BOOLEAN frequent = FALSE) { return U_MAPGENERATOR_bUpdateBTBuffer(bt, frequent); }
};

// The transparent index equals the number of colours, the entry at that index is all zero, and the
// active number counts it too: 20 colours, index 20, 21 active entries.
TEST_F(BtTest, TheModuleInitialisationBuildsOpaqueDefaultTables) {
  EXPECT_EQ(s32BTBHTransparentColorIndex, 20);
  EXPECT_EQ(s32BTBHActiveColorNumber, 21);
  EXPECT_EQ(rgb_of(m_BTBHColor[0]), 0xfa00c8u);  // red palette turned round
  EXPECT_EQ(rgb_of(m_BTBHColor[19]), 0xff6400u);
  EXPECT_EQ(m_BTBHColor[5].a, 255);
  EXPECT_EQ(m_BTBHColor[20].u32Color(), 0u);
  EXPECT_EQ(s32BTvegTransparentColorIndex, 20);
  EXPECT_EQ(rgb_of(m_BTVegColor[0]), 0x00ffffu);  // the default palette without a pane
  EXPECT_EQ(m_dBTBHTransparency, 1.0);
  EXPECT_EQ(m_dBTVegTransparency, 1.0);
}

TEST_F(BtTest, LongHardnessPalettesAreTrimmedToTheirLast29) {
  test_support::LogCapture log;
  for (S32 palette : {4, 5, 6}) {
    SCOPED_TRACE(palette);
    bt->m_s32BTBHColorPalette = palette;
    // Called directly, without update(), to show that the palette function itself writes the
    // indexes into both the module and the pane.
    U_MAPGENERATOR_vUpdateBTBHColorPallette(bt);
    EXPECT_EQ(s32BTBHTransparentColorIndex, 29);
    EXPECT_EQ(bt->s32BTTransparentColorIndex, 29);
    EXPECT_EQ(bt->s32BTActiveColorNumber, 30);
  }
  EXPECT_EQ(log.count("bt palette decimated, nremoved: 2, 29\n"), 3);
  // Palette 6 lost 010096 and 0032c8 from its start.
  EXPECT_EQ(rgb_of(m_BTBHColor[0]), 0x004be1u);
  EXPECT_EQ(rgb_of(m_BTBHColor[28]), 0x4c0001u);
  ASSERT_TRUE(update());
  EXPECT_EQ(bt_byte(*bt, 0, 0), 248);  // the empty byte, 8 × (29 + 2)
}

TEST_F(BtTest, VegetationPalettesHave23Colours) {
  bt->s32BtType = 2;
  bt->m_s32BTVegMinRange = 0;
  bt->m_s32BTVegMaxRange = 10;
  for (S32 palette : {0, 1, 4, 7, 8}) {
    SCOPED_TRACE(palette);
    bt->m_s32BTVegColorPalette = palette;
    // Between rounds nothing but the palette number changes, and the grid does not step, so the
    // palette alone has to bring the new table in.
    ASSERT_TRUE(update());
    EXPECT_EQ(bt->s32BTTransparentColorIndex, 23);
    EXPECT_EQ(U_MAPGENERATOR_s32GetBTTransparencyColorIndex(bt), 23);
    EXPECT_EQ(U_MAPGENERATOR_s32GetBTActiveColorNum(bt), 24);
    EXPECT_EQ(U_MAPGENERATOR_pGetBTColor(bt), m_BTVegColor);
    EXPECT_EQ(bt_byte(*bt, 0, 0), 200);
  }
  EXPECT_EQ(rgb_of(m_BTVegColor[0]), 0x005e00u);  // 8 chooses the first palette
  bt->m_s32BTVegColorPalette = 4;
  update();
  EXPECT_EQ(rgb_of(m_BTVegColor[22]), 0x00fe96u);
  // The top of the range is stored at the last position.
  fill_bt([](S32, S32) { return S16{5000}; });
  // Two steps force a full redraw, so cell 500, 500 is rewritten wherever the last changed range
  // lies.
  step(2);
  update();
  // The empty byte is 8 × (23 + 2) = 200, and values above the range are held at 199, one below
  // it, so that they cannot read as empty.
  EXPECT_EQ(bt_byte(*bt, 500, 500), 199);
}

// Equal limits would leave no span to spread the colours over. Here 3 and 3 become 30 to 40 in
// grid values.
TEST_F(BtTest, AnEqualRangeIsWidenedByTenGridValues) {
  bt->m_s32BTBHMinRange = 3;
  bt->m_s32BTBHMaxRange = 3;
  update();
  EXPECT_EQ(bt->m_s32RangeMin, 30);
  EXPECT_EQ(bt->m_s32RangeMax, 40);
}

TEST_F(BtTest, OpacityIsClampedAndScalesThePaneColours) {
  struct Case {
    double opacity, module;
    U8 alpha;
    U16 word;
  };
  // Alpha is the clamped opacity times 255, cut to a whole number: 0.5 gives 127. The pane's word
  // follows alpha at 247 but is already 256, fully opaque, at 249, so 0.98 draws like 1.0 although
  // its colours are still scaled by 249.
  for (const Case c : {Case{1.2, 1.0, 255, 256}, Case{-0.5, 0.0, 0, 0}, Case{0.5, 0.5, 127, 127},
                       Case{0.98, 0.98, 249, 256}, Case{0.97, 0.97, 247, 247}}) {
    SCOPED_TRACE(c.opacity);
    bt->m_dBTBHTransparency = c.opacity;
    ASSERT_TRUE(update());
    EXPECT_EQ(m_dBTBHTransparency, c.module);
    EXPECT_EQ(m_BTBHColor[0].a, c.alpha);
    EXPECT_EQ(bt->u16BTTransparency, c.word);
    // 0xfa00c8 scaled by the alpha.
    EXPECT_EQ(bt->BTColor[0].r, c.alpha * 0xfa / 255);
    EXPECT_EQ(bt->BTColor[0].b, c.alpha * 0xc8 / 255);
  }
}

TEST_F(BtTest, TheEncodingCarriesThreeBitsOfFraction) {
  const S16 values[] = {-11, -10, 0, 50, 98, 99, 400, -30000};
  // A byte is 16 + 1.6 × value, cut down: 50 gives 16 + 80 = 96, and 98 gives 172. The 16 leaves
  // room for two colours below the minimum, so -10 gives 0 and -11 is already empty, 8 × (20 + 2)
  // = 176. From 99 up the byte is held at 175.
  const U8 bytes[] = {176, 0, 16, 96, 172, 175, 175, 176};
  // Eight bands along x, each 100 cells wide except the last, which takes the rest of the grid.
  // The checks read the middle of each band, away from its borders.
  fill_bt([&](S32 x, S32) { return values[std::min(x / 100, 7)]; });
  ASSERT_TRUE(update());
  EXPECT_EQ(bt->m_s32RangeMin0, -10);
  EXPECT_EQ(bt->m_s32RangeMaxTop, 99);
  for (S32 k = 0; k < 8; ++k) EXPECT_EQ(bt_byte(*bt, 100 * k + 50, 500), bytes[k]) << values[k];
  // Rows are stored bottom-up.
  EXPECT_EQ(bt->ps32BtBuffer[(kGrid - 1 - 500) * kGrid + 250], 16);
  EXPECT_EQ(bt->dLatMax, MWShmGrid.dLat[0]);
  EXPECT_EQ(bt->dLongMin, MWShmGrid.dLong[2]);
  EXPECT_EQ(bt->bValidBT, TRUE);
}

TEST_F(BtTest, OneStepRewritesTheLastRangePlusOneCellTwoStepsRedrawInFull) {
  fill_bt([](S32, S32) { return S16{50}; });
  ASSERT_TRUE(update());
  EXPECT_EQ(bt_byte(*bt, 300, 300), 96);
  // The whole grid changes but the last range names a small part, so any cell outside it that
  // turned to 16 would betray a full redraw.
  fill_bt([](S32, S32) { return S16{0}; });
  set_last(300, 310, 400, 410);
  step(1);
  ASSERT_TRUE(update());
  for (S32 x = 290; x < 320; ++x) {
    for (S32 y = 390; y < 420; ++y) {
      // The range 300 to 310 excludes its upper end and grows by one cell on each side, so x 299
      // to 310 and y 399 to 410 are rewritten.
      const bool inside = x >= 299 && x < 311 && y >= 399 && y < 411;
      ASSERT_EQ(bt_byte(*bt, x, y), inside ? 16 : 96) << x << ", " << y;
    }
  }
  // A cell without data keeps its byte.
  bt_array()[305][405] = -1;
  fill_bt([](S32 x, S32 y) { return static_cast<S16>(x == 305 && y == 405 ? -1 : 0); });
  step(1);
  update();
  EXPECT_EQ(bt_byte(*bt, 305, 405), 16);
  // A jump of two means that the last range no longer covers all changes, so the picture is
  // cleared and drawn from the whole grid.
  step(2);
  update();
  EXPECT_EQ(bt_byte(*bt, 300, 300), 16);
  EXPECT_EQ(bt_byte(*bt, 305, 405), 176);  // cleared by the full redraw, no data since
  // Nothing new: nothing is written.
  bt->ps32BtBuffer[0] = 1;
  update();
  EXPECT_EQ(bt->ps32BtBuffer[0], 1);
}

// As for the depth picture: a new generation after every write, and a full
// redraw that leaves every byte as it was keeps it.
TEST_F(BtTest, EveryWriteOfThePictureGivesItANewGeneration) {
  fill_bt([](S32, S32) { return S16{50}; });
  // The steps run in order on one pane and each starts from the picture the one before left, so
  // moving or removing a row changes what the later ones expect.
  const struct {
    const char* what;
    void (*before)(BT_OVERLAY*);
    BOOLEAN frequent;
    bool written;
  } steps[] = {
      {"the first update", [](BT_OVERLAY*) {}, FALSE, true},
      {"nothing new", [](BT_OVERLAY*) {}, FALSE, false},
      {"a frequent update", [](BT_OVERLAY*) {}, TRUE, false},
      {"one step of the gridder",
       [](BT_OVERLAY*) {
         fill_bt([](S32, S32) { return S16{0}; });
         set_last(300, 310, 400, 410);
         step(1);
       },
       FALSE, true},
      {"nothing new again", [](BT_OVERLAY*) {}, FALSE, false},
      {"a jump of the counter over the cells the step left", [](BT_OVERLAY*) { step(2); }, FALSE, true},
      {"a jump of the counter, the grid as it was", [](BT_OVERLAY*) { step(2); }, FALSE, false},
      {"a jump over one changed cell",
       [](BT_OVERLAY*) {
         // This cell lies outside the last range set above, so it is found because the jump makes
         // the update go over the whole grid.
         bt_array()[1000][10] = 40;
         step(2);
       },
       FALSE, true},
      {"a range change", [](BT_OVERLAY* o) { o->m_s32BTBHMaxRange = 4; }, FALSE, true},
      {"no bottom type", [](BT_OVERLAY*) { MWShmGrid.bValidBT = FALSE; }, FALSE, true},
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.what);
    const U32 generation = bt->sPicture.u32Generation;
    const std::vector<U8> before(bt->ps32BtBuffer, bt->ps32BtBuffer + MWL_BT_BYTES);
    st.before(bt);
    update(st.frequent);
    EXPECT_EQ(bt->sPicture.u32Generation != generation, st.written);
    // Checked apart from the table's expectation: a changed byte without a new generation would
    // leave a user of the stamp with an old picture.
    if (!std::equal(before.begin(), before.end(), bt->ps32BtBuffer)) {
      EXPECT_NE(bt->sPicture.u32Generation, generation);
    }
    // A write stamped as a rectangle over the picture before changed nothing
    // outside it.
    const MWL_PICTURE_STAMP& s = bt->sPicture;
    if (st.written && s.u32Before == generation) {
      for (S32 k = 0; k < MWL_BT_BYTES; ++k) {
        // These are buffer positions, with rows counted as stored, and the stamp's rectangle is
        // compared in the same coordinates, its upper ends excluded.
        const S32 x = k % kGrid, y = k / kGrid;
        const bool inside = x >= s.s32X0 && x < s.s32X1 && y >= s.s32Y0 && y < s.s32Y1;
        if (!inside) {
          ASSERT_EQ(bt->ps32BtBuffer[k], before[static_cast<size_t>(k)]) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(BtTest, ACounterThatStartedAgainIsDrawnInFull) {
  fill_bt([](S32, S32) { return S16{50}; });
  ASSERT_TRUE(update());
  // A marker that the drawing must replace: the byte returns to the empty value 176 when the
  // counter, set by hand, does not follow on from the last one drawn.
  pBTOverlay[0] = 1;
  MWShmGrid.u32SequencyNo = 3;
  ASSERT_TRUE(update());
  EXPECT_EQ(pBTOverlay[0], 176);
}

TEST_F(BtTest, TypeThreeDrawsAsVegetationButIgnoresVegetationChanges) {
  fill_bt([](S32, S32) { return S16{50}; });
  bt->s32BtType = 3;
  bt->m_s32BTVegMinRange = 0;
  bt->m_s32BTVegMaxRange = 10;
  bt->m_s32BTVegColorPalette = 2;
  ASSERT_TRUE(update());
  EXPECT_EQ(bt->s32BTTransparentColorIndex, 23);
  EXPECT_EQ(bt->m_s32RangeMax, 100);
  EXPECT_EQ(rgb_of(m_BTVegColor[0]), 0x4f5e00u);
  const U8 before = bt_byte(*bt, 300, 300);
  // Both vegetation settings change while the kind is 3, and the range in use stays at 100. Once
  // the kind is 2 the maximum becomes 20, the value 50 lies above it, and the byte moves.
  bt->m_s32BTVegMaxRange = 2;
  bt->m_dBTVegTransparency = 0.3;
  ASSERT_TRUE(update());
  EXPECT_EQ(bt_byte(*bt, 300, 300), before);
  EXPECT_EQ(bt->m_s32RangeMax, 100);
  // The same change on kind 2 redraws.
  bt->s32BtType = 2;
  update();
  EXPECT_EQ(bt->m_s32RangeMax, 20);
  EXPECT_NE(bt_byte(*bt, 300, 300), before);
}

TEST_F(BtTest, NoBottomTypeClearsThePictureAndForcesAFullRedrawLater) {
  fill_bt([](S32, S32) { return S16{50}; });
  ASSERT_TRUE(update());
  MWShmGrid.bValidBT = FALSE;
  EXPECT_EQ(update(), FALSE);
  EXPECT_EQ(bt->bValidBT, FALSE);
  // Setting the kind in use to 0 is what makes the later normal update redraw, since the grid does
  // not step in between.
  EXPECT_EQ(bt->s32BtTypeInUse, 0);
  EXPECT_EQ(std::count(pBTOverlay, pBTOverlay + MWL_BT_BYTES, U8{176}), MWL_BT_BYTES);
  MWShmGrid.bValidBT = TRUE;
  EXPECT_EQ(update(TRUE), TRUE);  // the frequent call draws nothing
  EXPECT_EQ(bt_byte(*bt, 300, 300), 176);
  EXPECT_EQ(update(), TRUE);  // the kind counts as new
  EXPECT_EQ(bt_byte(*bt, 300, 300), 96);
}

TEST_F(BtTest, AHardnessPaletteWithoutColoursLeavesAnEmptyTable) {
  Union_CLR* red = U_MAPGENERATOR_pBHPalette(1);
  test_support::LogCapture log;
  // An end mark in the first entry leaves no colours, so the transparent index is 0 and the empty
  // byte 8 × (0 + 2) = 16. The value 50 is then stored as that byte too.
  red[0].vSetU32(MWL_PALETTE_END);
  fill_bt([](S32, S32) { return S16{50}; });
  ASSERT_TRUE(update());
  EXPECT_EQ(log.count("bh color setup was wrong!! 0\n"), 1);
  EXPECT_EQ(bt->s32BTTransparentColorIndex, 0);
  EXPECT_EQ(bt_byte(*bt, 300, 300), 16);  // the empty byte of T = 0
  Union_CLR* veg = U_MAPGENERATOR_pVegPalette(1);
  for (S32 k = 0; k < MWL_PALETTE_SIZE; ++k) veg[k] = Union_CLR{1, 2, 3, 4};
  U_MAPGENERATOR_vUpdateBTVegColorPallette(bt);
  EXPECT_EQ(log.count("BT VEG color setup was wrong!!"), 1);
  EXPECT_EQ(s32BTvegTransparentColorIndex, 0);
  // The test wrote into the module's own palettes through the returned pointers, so they are set
  // up again for the tests that follow.
  U_MAPGENERATOR_vInitMapWeaverRendering();
}

TEST_F(BtTest, InitialValuesAndNullArguments) {
  EXPECT_EQ(bt->ps32BtBuffer, pBTOverlay);
  EXPECT_EQ(bt->s32BtTypeInUse, 0);
  EXPECT_EQ(bt->m_dBTVegTransparency, 1.0);
  EXPECT_EQ(bt->m_s32BTVegMinRangeInUse, 99);
  EXPECT_EQ(bt->m_s32BTVegColorPalette, 0);
  // A null in either argument must leave the pane's buffer pointer as it was.
  U_MAPGENERATOR_bInitBtOverlay(bt, nullptr);
  U_MAPGENERATOR_bInitBtOverlay(nullptr, reinterpret_cast<char*>(pBTOverlayRight));
  EXPECT_EQ(bt->ps32BtBuffer, pBTOverlay);
}

}  // namespace
