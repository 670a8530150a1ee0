// The chart-object information window: its lines and their wrapping, the
// duplicate test, set-up and closing, keys, the AIS target's lines, the
// in-house entries and both drawings, checked by pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/images.h"
#include "chart/chart_env.h"
#include "chart/chart_hooks.h"
#include "chart/t_nav_info.h"
#include "chart/t_nav_info_state.h"
#include "chart/u_chart_generic.h"
#include "navdata/navdata_hooks.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "navdata/u_nav.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_sema.h"
#include "runtime/u_wstring.h"
#include "support/chart_hook_double.h"
#include "support/language_env.h"
#include "support/svc_fixture.h"
#include "text/phrases.h"

namespace nav_info_test {

using namespace t_nav_info;

// The screen size in pixels; pixels_ holds kW * kH colours, and the expected window corners in the
// drawing tests are worked out from it.
constexpr S32 kW = 800;
constexpr S32 kH = 480;
// SetUp gives this colour to the whole colour table before it sets a few entries apart, so a
// drawing made with another entry can't be told from untouched screen unless the test gives that
// entry its own colour.
constexpr COLOR kBackground = 0x0841;
constexpr COLOR kOutline = 0x1234;     // entry 32: the window's outer outline
constexpr COLOR kEntryText = 0x7BEF;   // entry 35: the in-house window's texts
constexpr COLOR kDialogFill = 0x2104;  // entry 237: the window's inner area

// What the last scroll-mark call was given. The fields are overwritten by each call while calls
// adds up, so a test that renders twice sees the second drawing's values.
struct ScrollTab {
  int calls = 0;
  POINT at{};
  U32 width = 0;
  BOOLEAN up = FALSE;
  BOOLEAN down = FALSE;
};
// Global because the hook that writes it is a lambda without captures and can't reach the fixture;
// SetUp clears it for the next test.
ScrollTab g_tab;

// Building a std::string from a null pointer is undefined, and rows without a text or label do
// hold null, so null becomes a word that a failed comparison can print.
std::string text_of(const char* p) { return p != nullptr ? std::string(p) : std::string("<null>"); }

// Valid for single-byte texts only; the wide-text test measures with the arialuni face instead.
U32 width17(const std::string& s) {
  return G_STRING_u32GetWidth(myriad_pro_size17_font_def_ptr, reinterpret_cast<const BYTE*>(s.c_str()));
}

// A text of digits and small letters exactly `target` pixels wide in the
// 17-pixel face (as the window measures it), or "" when none is found.
std::string text_of_width(U32 target) {
  // Narrow and wide glyphs are mixed so that a run of one followed by a run of another can reach
  // nearly any width. None of them is a space, so the result is one word and wrapping can't split
  // it at a word end.
  const std::string glyphs = "1il0W.-";
  for (char a : glyphs) {
    for (char b : glyphs) {
      for (U32 n = 0; n < 80; ++n) {
        for (U32 m = 0; m < 80; ++m) {
          const std::string s = std::string(n, a) + std::string(m, b);
          // The empty string is the sign for failure, so it is skipped as a candidate; callers
          // assert that the result is not empty.
          if (!s.empty() && width17(s) == target) return s;
        }
      }
    }
  }
  return "";
}

// With its defaults this is a first press. A count above 1 stands for a held key repeating, which
// the window handles without a click.
MSG_KEY_CHANGE key(U32 bit, CURSOR_POSITION cursor = CURSOR_UP, U32 count = 1) {
  MSG_KEY_CHANGE m{};
  m.key = bit;
  m.state = KEY_DOWN;
  m.count = count;
  m.cursor = cursor;
  return m;
}

// Free blocks of the message-memory partition that holds `block`.
ERC free_blocks_like(const void* block) { return L_MEM_GetAvailable(H_MEMORY_GetMap(const_cast<void*>(block))); }

// Fixture for the window's tests. They look straight at the module's own state (s_Info,
// s_TovrineInfo), so each test has to leave the window closed and the shared globals restored,
// which TearDown does. Messages the window sends are collected by pump_out(), and drawings land in
// pixels_ through render().
class NavInfoTest : public chart_test::ChartTaskTest {
 protected:
  void SetUp() override {
    chart_test::ChartTaskTest::SetUp();
    H_DATABASE_vInit();
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    // The database entries name the mailboxes of the view and keyboard tasks. They are the same
    // two that pump_out() empties, so the window's layer and key messages can be read back there.
    for (const auto& [id, mbox] : {std::pair{"TVUE", M_VIEW}, {"TKBD", M_KEYB}}) {
      H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), mbox, P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES);
    }
    // The colour table is shared by the whole program; this copy is what TearDown puts back.
    saved_colours_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES);
    std::fill(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES, kBackground);
    gCOLOR_pcolColorTable[32] = kOutline;
    gCOLOR_pcolColorTable[35] = kEntryText;
    gCOLOR_pcolColorTable[237] = kDialogFill;
    g_tab = ScrollTab{};
    hooks_.fresh();
    hooks_.table.T_NAV_vDrawScrollTab = [](BITMAP*, const POINT* at, U32 width, BOOLEAN up, BOOLEAN down) {
      ++g_tab.calls;
      g_tab.at = *at;
      g_tab.width = width;
      g_tab.up = up;
      g_tab.down = down;
    };
    // Neither the vendor kit nor the in-house engine: the line window alone.
    U_CHART_GENERIC_vSetChartSourceMode(CSM_SHOALCRAFT);
    // The bitmap draws into this vector's own storage. After the next line the vector may be
    // refilled in place but not resized or reassigned, or the bitmap would point at freed memory.
    pixels_.assign(static_cast<size_t>(kW * kH), kBackground);
    G_BUFFERS_pCreateBitmap(kW, kH, &bitmap_, reinterpret_cast<const U32*>(pixels_.data()));
    // Takes click signals until none is left, so that a click from an earlier test can't satisfy a
    // check in this one.
    while (test_support::took_signal(SEMA_KEYCLICK_GOOD) || test_support::took_signal(SEMA_KEYCLICK_BAD)) {
    }
  }
  // The window is closed first, while the hooks and the database entries it was opened with are
  // still in place.
  void TearDown() override {
    T_NAV_INFO_vReset(0);
    // Closing an open window sends unregister messages; reading them here gives their blocks back
    // and leaves the mailboxes empty for the next test.
    pump_out();
    // Some tests raise this width to switch wrapping off, and drawing a graph changes it too. Left
    // as it was, it would alter the wrapping in later tests.
    s_u32MaxLineWidth = NAV_INFO_LINE_WIDTH;
    s32MaxTovrineInfoLines = 8;
    hooks_.uninstall();
    std::copy(saved_colours_.begin(), saved_colours_.end(), gCOLOR_pcolColorTable);
    language_env::set_language(LANGUAGE_ENGLISH);
    G_TRUETYPE_vResetForTests();
    U_CHART_GENERIC_vResetForTests();
    H_DATABASE_vInit();
    chart_test::ChartTaskTest::TearDown();
  }

  // Reads the view and keyboard tasks' mailboxes.
  void pump_out() {
    for (MBOX mbox : {M_VIEW, M_KEYB}) {
      // The receive returns null once the mailbox is empty. The view mailbox is emptied before the
      // keyboard one, so order is kept within each list but not between layers and claims.
      while (MsgHeader* h = L_MBOX_Receive(mbox)) {
        const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
        switch (g->Cmd) {
          case CMD_ID_REGISTER_LAYER: {
            const auto* l = reinterpret_cast<MSG_REGISTER_LAYER*>(h);
            // Registering is noted as the positive layer number and unregistering as the negative
            // one, so a single list shows both what happened and in which order.
            layers.push_back(static_cast<S32>(l->layer));
            draw = l->pDrawFunction;
            where = l->where_used;
            break;
          }
          case CMD_ID_UNREGISTER_LAYER:
            layers.push_back(-static_cast<S32>(reinterpret_cast<MSG_UNREGISTER_LAYER*>(h)->layer));
            break;
          case CMD_ID_REGISTER_FOR_KEYS: {
            const auto* r = reinterpret_cast<MSG_REGISTER_FOR_KEYS*>(h);
            claims.push_back(r->keys);
            // Checked for each claim seen, in whichever test is pumping: the keys must come to the
            // navigation task, claimed as a dialog box.
            EXPECT_EQ(r->mailbox, M_NAV);
            EXPECT_EQ(r->usage, REGISTER_DIALOG_BOX);
            break;
          }
          case CMD_ID_UNREGISTER_FOR_KEYS:
            releases.push_back(reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(h)->keys);
            break;
          default:
            break;
        }
        // The message block is given back only after its fields were copied out; the typed
        // pointers above are dead from here on. Messages of other kinds are released too, so none
        // leaks.
        H_MEMORY_vDumpMail(h);
      }
    }
  }

  void open_lines(BOOLEAN bPhoto = FALSE) {
    // With the chart source set in SetUp this opens the line window. The lists filled by
    // pump_out() go on growing over several openings, so a test that wants the latest messages
    // alone clears them first.
    T_NAV_INFO_vSetup(bPhoto, TRUE);
    pump_out();
  }
  void add_plain_lines(U32 n) {
    for (U32 i = 0; i < n; ++i) {
      const std::string s = "line " + std::to_string(i);
      // A failed ASSERT leaves this helper but not the calling test, so callers that depend on the
      // number of lines check nCount themselves.
      ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, s.c_str(), FALSE, 0), TRUE) << i;
    }
  }
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    // A row that carries only a label appears as "<null>", which keeps the indices here equal to
    // the window's row numbers.
    for (U32 i = 0; i < s_Info.nCount; ++i) out.push_back(text_of(s_Info.sLine[i]));
    return out;
  }

  void render() {
    // Wiped first, so that nothing from an earlier drawing can pass for part of this one.
    std::fill(pixels_.begin(), pixels_.end(), kBackground);
    T_NAV_INFO_vRender(&bitmap_, nullptr);
  }
  // Counts y from the bottom edge as the window does, while the first row in memory is the top
  // one: at(170, 49) reads row 480 - 1 - 49 = 430, index 430 * 800 + 170 = 344170.
  COLOR at(S32 x, S32 y) const { return pixels_[static_cast<size_t>((kH - 1 - y) * kW + x)]; }
  // The bounding box of a colour: {left, bottom, right, top}; all -1 when absent.
  std::array<S32, 4> box_of(COLOR c) const {
    // Both ends are inclusive, so a box from x 190 to 609 is 420 pixels wide. The -1 start marks a
    // colour not yet met.
    std::array<S32, 4> b{-1, -1, -1, -1};
    for (S32 y = 0; y < kH; ++y) {
      for (S32 x = 0; x < kW; ++x) {
        if (at(x, y) != c) continue;
        if (b[0] < 0 || x < b[0]) b[0] = x;
        if (b[1] < 0 || y < b[1]) b[1] = y;
        b[2] = std::max(b[2], x);
        b[3] = std::max(b[3], y);
      }
    }
    return b;
  }
  // Leftmost and rightmost x of a colour within rows y0..y1 and columns x0..x1;
  // {-1, -1} when absent.
  std::pair<S32, S32> span_of(COLOR c, S32 x0, S32 x1, S32 y0, S32 y1) const {
    S32 l = -1;
    S32 r = -1;
    // The rows and columns are clamped to the screen, so a caller may pass a band that reaches
    // past an edge.
    for (S32 y = std::max(y0, 0); y <= std::min(y1, kH - 1); ++y) {
      for (S32 x = std::max(x0, 0); x <= std::min(x1, kW - 1); ++x) {
        if (at(x, y) != c) continue;
        if (l < 0 || x < l) l = x;
        r = std::max(r, x);
      }
    }
    return {l, r};
  }

  std::vector<S32> layers;
  std::vector<U32> claims;
  std::vector<U32> releases;
  DRAW_FUNCTION* draw = nullptr;
  LAYER_ID where = USED_BY_NONE;

  test_support::ChartHookDouble hooks_;
  std::vector<COLOR> saved_colours_;
  std::vector<COLOR> pixels_;
  BITMAP bitmap_{};
};

// The window's neighbours by default: no AIS data seen, no scroll mark.
TEST_F(NavInfoTest, HookDefaultsSeeNoAisAndDrawNoScrollMark) {
  // Asks the default table itself and not the test's double, whose scroll mark is replaced in
  // SetUp.
  const CHART_HOOKS& d = CHART_defaultHooks();
  EXPECT_EQ(d.T_NAV_bIsAISAvailable(), FALSE);
  const POINT at{10, 10};
  d.T_NAV_vDrawScrollTab(&bitmap_, &at, NAV_INFO_LINE_WIDTH, TRUE, TRUE);
  EXPECT_EQ(box_of(kBackground), (std::array<S32, 4>{0, 0, kW - 1, kH - 1}));
  // The box alone would still be full-size with a mark drawn in the middle; counting the pixels
  // shows that not one changed.
  EXPECT_EQ(std::count(pixels_.begin(), pixels_.end(), kBackground), kW * kH);
}

// ---- Lines ----

TEST_F(NavInfoTest, TextAndLabelExactlyTheLineWidthStayOnOneLineAndOnePixelMoreWraps) {
  const std::string label = "Name: ";
  // The text's budget on the first row is the line width less the label's width. The three texts
  // are one pixel apart around that limit.
  const U32 lw = width17(label);
  const std::string exact = text_of_width(NAV_INFO_LINE_WIDTH - lw);
  const std::string wider = text_of_width(NAV_INFO_LINE_WIDTH - lw + 1);
  const std::string narrower = text_of_width(NAV_INFO_LINE_WIDTH - lw - 1);
  ASSERT_FALSE(exact.empty());
  ASSERT_FALSE(wider.empty());
  ASSERT_FALSE(narrower.empty());
  // Label and text share row 0 as long as their widths together do not exceed the line width;
  // equality still fits.
  for (const auto& [text, lines] : {std::pair{narrower, 1u}, {exact, 1u}}) {
    open_lines();
    ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(label.c_str(), text.c_str(), FALSE, 0), TRUE);
    EXPECT_EQ(s_Info.nCount, lines) << text;
    EXPECT_EQ(text_of(s_Info.sLineLeft[0]), label);
    EXPECT_EQ(text_of(s_Info.sLine[0]), text);
    T_NAV_INFO_vReset(0);
  }
  open_lines();
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(label.c_str(), wider.c_str(), FALSE, 0), TRUE);
  ASSERT_GE(s_Info.nCount, 2u);
  EXPECT_EQ(text_of(s_Info.sLineLeft[0]), label);
  // When the two don't fit together, the label keeps row 0 alone. The text is a single word and,
  // being one pixel over a budget already reduced by the label, fits whole on row 1.
  EXPECT_EQ(s_Info.sLine[0], nullptr);
  EXPECT_EQ(text_of(s_Info.sLine[1]), wider);
  EXPECT_EQ(text_of(s_Info.sLineLeft[1]), "  ");
}

TEST_F(NavInfoTest, WrappedLabelledTextLeavesTheLabelAloneAndContinuesUnderTwoSpacesDeeperAfterTheFirst) {
  open_lines();
  std::string text;
  for (int i = 0; i < 30; ++i) text += "word" + std::to_string(i) + " ";
  text += "end";
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine("Label: ", text.c_str(), FALSE, 0), TRUE);
  // The label's row and at least three segments are needed, so that both the first segment's
  // indent and the deeper indent of the following ones are covered.
  ASSERT_GE(s_Info.nCount, 4u);
  EXPECT_EQ(text_of(s_Info.sLineLeft[0]), "Label: ");
  EXPECT_EQ(s_Info.sLine[0], nullptr);
  // A row with a label and no text still counts as owning its block.
  EXPECT_EQ(s_Info.bMallocedLine[0], TRUE);
  std::string joined;
  for (U32 i = 1; i < s_Info.nCount; ++i) {
    EXPECT_EQ(text_of(s_Info.sLineLeft[i]), "  ") << i;
    EXPECT_EQ(s_Info.nIndent[i], i == 1 ? 0u : 1u) << i;
    EXPECT_EQ(s_Info.bMallocedLine[i], TRUE) << i;
    // Each segment fits its budget: x = indent x 20 plus its words and a
    // space after each stays below the line width.
    EXPECT_LT(s_Info.nIndent[i] * 20 + width17(s_Info.sLine[i]), NAV_INFO_LINE_WIDTH + 1) << i;
    joined += s_Info.sLine[i];
  }
  // The segments put together give the text back exactly: no word is lost, and the space between
  // words stays at the end of the earlier segment.
  EXPECT_EQ(joined, text);
  // A segment ends after the space before the first word that did not fit.
  EXPECT_EQ(std::string(s_Info.sLine[1]).back(), ' ');
}

TEST_F(NavInfoTest, UnlabelledWrapKeepsNoLabelAndAGivenIndentGoesOneDeeper) {
  open_lines();
  std::string text;
  for (int i = 0; i < 20; ++i) text += "segment" + std::to_string(i) + " ";
  // Without a label the first segment stays on the row it was asked for. With indent 2 it starts
  // at 2 x 20 = 40 pixels and the following ones at 60, which shortens their budget.
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, text.c_str(), FALSE, 2), TRUE);
  ASSERT_GE(s_Info.nCount, 2u);
  for (U32 i = 0; i < s_Info.nCount; ++i) {
    EXPECT_EQ(s_Info.sLineLeft[i], nullptr) << i;
    EXPECT_EQ(s_Info.nIndent[i], i == 0 ? 2u : 3u) << i;
    EXPECT_LT(s_Info.nIndent[i] * 20 + width17(s_Info.sLine[i]), NAV_INFO_LINE_WIDTH + 1) << i;
  }
}

TEST_F(NavInfoTest, AWordWiderThanTheLineTakesARowOfItsOwnClipped) {
  open_lines();
  // The word is far wider than any row. The letters that don't fit are dropped and not carried
  // over, so the rows are "ab ", some Ws and "cd".
  const std::string big(60, 'W');
  const std::string text = "ab " + big + " cd";
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, text.c_str(), FALSE, 0), TRUE);
  ASSERT_EQ(s_Info.nCount, 3u);
  EXPECT_EQ(text_of(s_Info.sLine[0]), "ab ");
  const std::string clipped = text_of(s_Info.sLine[1]);
  // Compares with as many Ws as the row has, which shows that no other letter came into it.
  EXPECT_EQ(clipped, std::string(clipped.size(), 'W'));
  EXPECT_GT(clipped.size(), 5u);
  EXPECT_LT(clipped.size(), big.size());
  // The row keeps what fits from x = 20 (indent 1) and not one letter more.
  EXPECT_LT(20 + width17(clipped), NAV_INFO_LINE_WIDTH);
  EXPECT_GE(20 + width17(clipped + "W"), NAV_INFO_LINE_WIDTH);
  EXPECT_EQ(text_of(s_Info.sLine[2]), "cd");
}

TEST_F(NavInfoTest, TheTwoHundredAndEightySeventhLineIsRefusedAndItsHandedOverBlockReleased) {
  open_lines();
  add_plain_lines(NAV_INFO_MAX_LINES - 1);
  ASSERT_EQ(s_Info.nCount, 285u);
  // The table has 286 places; the last one is still given out, and only the call after it is
  // refused.
  EXPECT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, "the 286th", FALSE, 0), TRUE);
  EXPECT_EQ(s_Info.nCount, 286u);
  // The block is handed over once as the text and once as the label.
  for (const bool labelled : {false, true}) {
    auto* block = static_cast<char*>(H_MEMORY_pvMalloc(NAV_INFO_LINE_BLOCK_BYTES));
    std::strcpy(block, "handed over");
    // Counted while the block is still taken, so its release shows as exactly one more free block.
    const ERC before = free_blocks_like(block);
    // TRUE hands the block's ownership over even when the line is refused, so the caller must not
    // free it again. When a label is given, the label is the block meant; the text beside it is a
    // plain literal.
    EXPECT_EQ(labelled ? T_NAV_INFO_bAddChartInfoLine(block, "text", TRUE, 0)
                       : T_NAV_INFO_bAddChartInfoLine(nullptr, block, TRUE, 0),
              FALSE);
    // The block itself is gone by now, so the partition is looked up through a stored line. This
    // works only while both come from the same partition.
    EXPECT_EQ(free_blocks_like(s_Info.sLine[0]), before + 1) << labelled;
    EXPECT_EQ(s_Info.nCount, 286u);
  }
}

TEST_F(NavInfoTest, AnAcceptedHandedOverBlockIsCopiedAndReleased) {
  open_lines();
  auto* block = static_cast<char*>(H_MEMORY_pvMalloc(NAV_INFO_LINE_BLOCK_BYTES));
  std::strcpy(block, "Depth: ");
  // Taken with the handed-over block already out. If 100 blocks are free here, the call takes two
  // and returns one, which leaves 99.
  const ERC before = free_blocks_like(block);
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(block, "12.5 ft", TRUE, 1), TRUE);
  // The line's copies of label and text took two blocks and the handed-over
  // one came back.
  EXPECT_EQ(free_blocks_like(s_Info.sLine[0]), before - 2 + 1);
  EXPECT_EQ(text_of(s_Info.sLineLeft[0]), "Depth: ");
  EXPECT_EQ(s_Info.nIndent[0], 1u);
}

TEST_F(NavInfoTest, ALineTextKeepsAtMostEightySixBytes) {
  open_lines();
  s_u32MaxLineWidth = 100000;  // no wrap: the copy alone is looked at
  // Longer texts are cut without a refusal: of 120 characters 86 remain. The second text shows
  // that exactly 86 pass uncut.
  const std::string long_text(120, 'x');
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, long_text.c_str(), FALSE, 0), TRUE);
  EXPECT_EQ(text_of(s_Info.sLine[0]), std::string(86, 'x'));
  const std::string fits(86, 'y');
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, fits.c_str(), FALSE, 0), TRUE);
  EXPECT_EQ(text_of(s_Info.sLine[1]), fits);
}

TEST_F(NavInfoTest, AClosedWindowRefusesLinesAndReleasesTheHandedOverBlock) {
  auto* block = static_cast<char*>(H_MEMORY_pvMalloc(NAV_INFO_LINE_BLOCK_BYTES));
  std::strcpy(block, "x");
  // The probe stays allocated so that the partition can still be asked for its free blocks after
  // the other block has been released.
  auto* probe = static_cast<char*>(H_MEMORY_pvMalloc(NAV_INFO_LINE_BLOCK_BYTES));
  const ERC before = free_blocks_like(probe);
  // No window was opened in this test, so the line is refused; the caller has given up the block
  // all the same.
  EXPECT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, block, TRUE, 0), FALSE);
  EXPECT_EQ(free_blocks_like(probe), before + 1);
  H_MEMORY_vFree(probe);
  EXPECT_EQ(T_NAV_INFO_bLineExists("x", 0), FALSE);
}

TEST_F(NavInfoTest, ATextWrappedIntoThreeLinesIsFoundAndNotWithOnlyTwoOfThem) {
  open_lines();
  std::string text;
  for (int i = 0; i < 14; ++i) text += "part" + std::to_string(i) + " ";
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, "before", FALSE, 0), TRUE);
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, text.c_str(), FALSE, 0), TRUE);
  // "before" takes row 0 and the text rows 1 to 3. The rest of the test relies on this split, so
  // it stops here if the font measures differently.
  ASSERT_EQ(s_Info.nCount, 4u) << "the text wraps into three lines";
  // The duplicate test joins a starting row at the asked indent with the deeper rows that follow
  // it, so a text is found again although it was stored in pieces.
  EXPECT_EQ(T_NAV_INFO_bLineExists(text.c_str(), 0), TRUE);
  EXPECT_EQ(T_NAV_INFO_bLineExists("before", 0), TRUE);
  // The stored rows must make up the whole text; a text that goes on after them is not a
  // duplicate.
  EXPECT_EQ(T_NAV_INFO_bLineExists((text + "more").c_str(), 0), FALSE);
  const std::string first = s_Info.sLine[1];
  const std::string second = s_Info.sLine[2];
  // A segment that is no line of indent 0 starts nothing.
  EXPECT_EQ(T_NAV_INFO_bLineExists(second.c_str(), 0), FALSE);

  T_NAV_INFO_vReset(0);
  open_lines();
  // Stores by hand just the first two segments, the second one deeper as wrapping would leave it.
  // The full text must then be missing, while the two segments joined are found.
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, first.c_str(), FALSE, 0), TRUE);
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, second.c_str(), FALSE, 1), TRUE);
  EXPECT_EQ(T_NAV_INFO_bLineExists(text.c_str(), 0), FALSE);
  EXPECT_EQ(T_NAV_INFO_bLineExists((first + second).c_str(), 0), TRUE);
}

TEST_F(NavInfoTest, ALineWithoutTextEndsARunOfTheDuplicateTest) {
  open_lines();
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, "abc", FALSE, 0), TRUE);
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine("label", nullptr, FALSE, 0), TRUE);
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, "def", FALSE, 0), TRUE);
  // The label-only row between them breaks the run, so "abc" and "def" are not read as one text.
  EXPECT_EQ(T_NAV_INFO_bLineExists("abcdef", 0), FALSE);
  EXPECT_EQ(T_NAV_INFO_bLineExists("def", 0), TRUE);
  // A stored line that merely begins with the text is no match.
  EXPECT_EQ(T_NAV_INFO_bLineExists("ab", 0), FALSE);
}

TEST_F(NavInfoTest, WideTextsWrapByCharactersWithinTheLineWidth) {
  // The language is set before the window opens and decides that the bytes given are read as
  // two-byte characters.
  language_env::set_language(LANGUAGE_ENGLISH_UNICODE);
  open_lines();
  // 60 characters of wide text, high byte first, ended by a zero unit.
  std::string wide;
  for (int k = 0; k < 60; ++k) {
    // These high bytes are zero, so functions that stop at the first zero byte would see an empty
    // text. The std::string keeps them because it carries its own length.
    wide += '\0';
    wide += static_cast<char>('a' + k % 26);
  }
  // Built from a count, because appending the literal "\0\0" would stop at its first zero byte and
  // add nothing.
  wide += std::string(2, '\0');
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine("\0L\0:\0\0", wide.c_str(), FALSE, 0), TRUE);
  ASSERT_GE(s_Info.nCount, 3u);
  EXPECT_EQ(s_Info.sLine[0], nullptr);
  std::string joined;
  for (U32 i = 1; i < s_Info.nCount; ++i) {
    const char* seg = s_Info.sLine[i];
    // The length is in bytes without the terminator; an even number shows that no character was
    // cut in half.
    const U32 n = U_WSTRING_u32w_strlen(seg, TRUE);
    EXPECT_EQ(n % 2, 0u) << i;
    EXPECT_LE(s_Info.nIndent[i] * 20 + G_STRING_u32GetWidth(arialuni_size17_font_def_ptr,
                                                            reinterpret_cast<const BYTE*>(seg)),
              NAV_INFO_LINE_WIDTH)
        << i;
    EXPECT_EQ(std::memcmp(s_Info.sLineLeft[i], "\0 \0 \0\0", 6), 0) << "two wide spaces";
    // Appended with its length, since each segment has zero bytes inside it.
    joined.append(seg, n);
  }
  // 60 characters of two bytes make 120; the terminator that follows them is left out of the
  // comparison.
  EXPECT_EQ(joined, wide.substr(0, 120));
}

TEST_F(NavInfoTest, AWideLineTextKeepsAtMostFortyThreeCharacters) {
  language_env::set_language(LANGUAGE_JAPANESE);
  open_lines();
  s_u32MaxLineWidth = 100000;
  std::string wide;
  // Two bytes for each character, so the text is 100 bytes long. The copy keeps 86 of them, which
  // is 43 characters, the same byte limit as for single-byte texts.
  for (int k = 0; k < 50; ++k) wide += std::string("\x30\x42", 2);
  wide += std::string(2, '\0');
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, wide.c_str(), FALSE, 0), TRUE);
  EXPECT_EQ(U_WSTRING_u32w_strlen(s_Info.sLine[0], TRUE), 86u);
  EXPECT_EQ(std::memcmp(s_Info.sLine[0], wide.data(), 86), 0);
}

// ---- Set-up, closing and the hidden state ----

TEST_F(NavInfoTest, SetUpOpensAnEmptyRetrievingWindowWithKeysAndLayerAndClosingGivesAllBack) {
  auto* probe = static_cast<char*>(H_MEMORY_pvMalloc(NAV_INFO_LINE_BLOCK_BYTES));
  // The probe is held from before this count to after the last one, so it doesn't disturb the
  // comparison.
  const ERC free_before = free_blocks_like(probe);
  // A format other than the one used without an entry, so that the check below proves the value
  // was read from the database.
  H_DATABASE_bUpdateValueU32(FOURCC("SIPF"), F_DD_DDDDD, P_NORMAL);
  open_lines();
  EXPECT_EQ(s_Info.bActive, TRUE);
  EXPECT_EQ(s_Info.bRetrievingData, TRUE);
  EXPECT_EQ(s_Info.nCount, 0u);
  EXPECT_EQ(s_Info.ePosFormat, F_DD_DDDDD);
  EXPECT_EQ(s_Info.psTitle, &Chart_Info);
  EXPECT_EQ(s_bKeysRegistered, TRUE);
  // The keys are claimed in two parts that don't overlap: 0x10 is the one bit left out of 0x1FFEF,
  // and together they make 0x1FFFF.
  EXPECT_EQ(claims, (std::vector<U32>{0x1FFEF, 0x10}));
  EXPECT_EQ(layers, (std::vector<S32>{NAV_INFO_LAYER}));
  EXPECT_EQ(draw, &T_NAV_INFO_vRender);
  EXPECT_EQ(where, USED_BY_ALL);
  add_plain_lines(5);
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine("a label: ", "with text", FALSE, 0), TRUE);
  EXPECT_LT(free_blocks_like(probe), free_before);

  T_NAV_INFO_vReset(0);
  // Read before the blocks are counted: messages still waiting would hold memory of their own.
  pump_out();
  EXPECT_EQ(s_Info.bActive, FALSE);
  EXPECT_EQ(s_Info.nCount, 0u);
  EXPECT_EQ(s_Info.sLine[0], nullptr);
  EXPECT_EQ(s_Info.sLineLeft[5], nullptr);
  EXPECT_EQ(s_bKeysRegistered, FALSE);
  EXPECT_EQ(releases, (std::vector<U32>{0x1FFFE}));
  EXPECT_EQ(layers, (std::vector<S32>{NAV_INFO_LAYER, -NAV_INFO_LAYER}));
  // The labels' blocks as well as the texts' must be back, or the count would stay below its
  // start.
  EXPECT_EQ(free_blocks_like(probe), free_before);
  H_MEMORY_vFree(probe);
}

TEST_F(NavInfoTest, APositionFormatThatCannotBeReadIsDegreesAndDecimalMinutes) {
  // The database was emptied in SetUp and no format was stored since, so the reading fails and the
  // fallback applies.
  open_lines();
  EXPECT_EQ(s_Info.ePosFormat, F_DD_MM_MMM);
}

TEST_F(NavInfoTest, PhotoPlacementFollowsTheChartAreasLeftEdge) {
  // No data boxes: the edge is 0, a full 640 x 480 photo centred on 160.
  open_lines(TRUE);
  EXPECT_EQ(s_Info.bPhotoActive, TRUE);
  // The photo takes 640 of the 800 columns, and half of the remaining 160 is 80.
  EXPECT_EQ(s_PHOTO_POS_X, 80);
  EXPECT_EQ(s_PHOTO_POS_Y, 0);
  EXPECT_EQ(s_PHOTO_SIZE_X, 640);
  EXPECT_EQ(s_PHOTO_SIZE_Y, 480);
  T_NAV_INFO_vReset(0);
  // The big-digits view leaves the area right of x 300: 500 wide, 3/4 high.
  H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), VEXA_DIGIT_VIEW_PRIORITY, P_NORMAL);
  open_lines(TRUE);
  // The area from x 300 is 800 - 300 = 500 wide, the height is 500 * 3 / 4 = 375, and (480 - 375)
  // / 2 gives 52 after rounding down.
  EXPECT_EQ(s_PHOTO_POS_X, 300);
  EXPECT_EQ(s_PHOTO_SIZE_X, 500);
  EXPECT_EQ(s_PHOTO_SIZE_Y, 375);
  EXPECT_EQ(s_PHOTO_POS_Y, 52);
}

TEST_F(NavInfoTest, HiddenWindowKeepsItsLinesWithoutKeysOrLayerAndExitThenClosesIt) {
  open_lines();
  add_plain_lines(3);
  // Drops the registration noted at opening, so the list below shows what hiding alone sends.
  layers.clear();
  T_NAV_INFO_vHide();
  pump_out();
  EXPECT_EQ(s_Info.bActive, TRUE);
  EXPECT_EQ(s_Info.bRetrievingData, FALSE);
  EXPECT_EQ(s_Info.nCount, 3u);
  EXPECT_EQ(s_bKeysRegistered, FALSE);
  EXPECT_EQ(releases, (std::vector<U32>{0x1FFFE}));
  EXPECT_EQ(layers, (std::vector<S32>{-NAV_INFO_LAYER}));
  // The key goes straight to the handler, since a hidden window has given its keys back. The
  // window still counts as active and therefore takes the key and closes.
  const MSG_KEY_CHANGE exit = key(KEY_BIT_EXIT);
  EXPECT_EQ(T_NAV_INFO_bHandleKeys(&exit), TRUE);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_EQ(s_Info.bActive, FALSE);
  EXPECT_EQ(s_Info.nCount, 0u);
  // A new set-up starts afresh.
  open_lines();
  EXPECT_EQ(s_Info.nCount, 0u);
  EXPECT_EQ(s_bKeysRegistered, TRUE);
}

TEST_F(NavInfoTest, FillAddsThePositionAndEndsRetrieving) {
  open_lines();
  const POSITION pos{45.5, -122.25};
  const POINT pt{1000, 2000};
  T_NAV_INFO_vFill(&pt, &pos);
  ASSERT_EQ(s_Info.nCount, 2u);
  char lat[U_NAV_POSITION_TEXT_BYTES];
  char lon[U_NAV_POSITION_TEXT_BYTES];
  // The expected texts come from the same formatter with the fallback format and a space
  // separator, so this checks which value lands in which row and not the formatting itself.
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, lat, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, lon, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE);
  EXPECT_EQ(text_of(s_Info.sLineLeft[0]), "Latitude: ");
  EXPECT_EQ(text_of(s_Info.sLine[0]), lat);
  EXPECT_EQ(text_of(s_Info.sLineLeft[1]), "Longitude: ");
  EXPECT_EQ(text_of(s_Info.sLine[1]), lon);
  EXPECT_EQ(s_Info.bRetrievingData, FALSE);
}

TEST_F(NavInfoTest, AFillWhoseFirstLineIsRefusedEndsAtOnceStillRetrieving) {
  open_lines();
  // All places are taken, so the latitude line is refused. The fill returns there and never
  // reaches the step that ends retrieving.
  add_plain_lines(NAV_INFO_MAX_LINES);
  const POSITION pos{1.0, 2.0};
  const POINT pt{0, 0};
  T_NAV_INFO_vFill(&pt, &pos);
  EXPECT_EQ(s_Info.nCount, NAV_INFO_MAX_LINES);
  EXPECT_EQ(s_Info.bRetrievingData, TRUE);
  // A closed window is not filled at all.
  T_NAV_INFO_vReset(0);
  T_NAV_INFO_vFill(&pt, &pos);
  EXPECT_EQ(s_Info.nCount, 0u);
}

// ---- Keys ----

TEST_F(NavInfoTest, CursorDownStopsWhereTheLastLineIsShown) {
  open_lines();
  // One line more than the six that are shown, so the top row can only be 0 or 1.
  add_plain_lines(7);
  struct Case {
    CURSOR_POSITION dir;
    U32 count;
    U32 top;
    bool good;
    bool bad;
  };
  // The cases run in order on the same window: each starts from the top row the one before it
  // left.
  const Case cases[] = {
      {CURSOR_NORTH, 1, 0, false, true},  // already at the top
      {CURSOR_SOUTH, 1, 1, true, false},  // 0 + 6 < 7
      {CURSOR_SOUTH, 1, 1, false, true},  // 1 + 6 = 7: the bad click, no change
      {CURSOR_NORTH, 2, 0, false, false}, // a repeat moves without a click
      {CURSOR_SOUTH, 3, 1, false, false},
      {CURSOR_NORTH_EAST, 1, 1, false, true},
  };
  for (const Case& c : cases) {
    const MSG_KEY_CHANGE m = key(KEY_BIT_CURSOR, c.dir, c.count);
    EXPECT_EQ(T_NAV_INFO_bHandleKeys(&m), TRUE);
    EXPECT_EQ(s_Info.nTop, c.top) << c.dir << " " << c.count;
    EXPECT_EQ(test_support::took_signal(SEMA_KEYCLICK_GOOD), c.good) << c.dir;
    EXPECT_EQ(test_support::took_signal(SEMA_KEYCLICK_BAD), c.bad) << c.dir;
    // The view is asked to redraw even when the key changed nothing and gave the bad click.
    EXPECT_TRUE(test_support::took_signal(SEMA_VIEW_UPDATE));
  }
}

TEST_F(NavInfoTest, EastAndWestStepTheGraphADayAndWithoutAGraphGiveTheBadClick) {
  open_lines();
  add_plain_lines(2);
  const MSG_KEY_CHANGE east = key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(T_NAV_INFO_bHandleKeys(&east), TRUE);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD));

  // A graph shown but no bitmap to draw it in: the day moves, the graph
  // cannot be drawn again and disappears. The nav task steps it.
  s_Info.bGraphPresent = TRUE;
  s_Info.nGraphDate = 1700000000;
  run_in(NAVTASK, [&] { EXPECT_EQ(T_NAV_INFO_bHandleKeys(&east), TRUE); });
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_BAD));
  // One step is a day of 86400 seconds, and the date moves even though the redrawing fails.
  EXPECT_EQ(s_Info.nGraphDate, 1700000000 + 86400);
  EXPECT_EQ(s_Info.bGraphPresent, FALSE);
  EXPECT_EQ(s_Info.bRetrievingData, FALSE);

  // The failed redraw cleared the flag, and without it the west key would be refused like the
  // first east key.
  s_Info.bGraphPresent = TRUE;
  const MSG_KEY_CHANGE west = key(KEY_BIT_CURSOR, CURSOR_WEST, 2);
  run_in(NAVTASK, [&] { EXPECT_EQ(T_NAV_INFO_bHandleKeys(&west), TRUE); });
  EXPECT_EQ(s_Info.nGraphDate, 1700000000);
  EXPECT_FALSE(test_support::took_signal(SEMA_KEYCLICK_GOOD)) << "a repeat steps without a click";
}

TEST_F(NavInfoTest, OtherKeysAndAClosedWindowAreNotConsumedAndInfoCloses) {
  const MSG_KEY_CHANGE menu = key(KEY_BIT_MENU);
  const MSG_KEY_CHANGE info = key(KEY_BIT_INFO);
  // With no window open the key is left for others to handle, even though it is one that closes an
  // open window.
  EXPECT_EQ(T_NAV_INFO_bHandleKeys(&info), FALSE);
  open_lines();
  EXPECT_EQ(T_NAV_INFO_bHandleKeys(&menu), FALSE);
  EXPECT_FALSE(test_support::took_signal(SEMA_VIEW_UPDATE));
  EXPECT_EQ(T_NAV_INFO_bHandleKeys(&info), TRUE);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_GOOD));
  EXPECT_TRUE(test_support::took_signal(SEMA_VIEW_UPDATE));
  EXPECT_EQ(s_Info.bActive, FALSE);
}

// ---- AIS target ----

ais_DeviceInfo target() {
  // Zero-filled, so none of the validity flags is set; each test switches on just the ones it
  // wants shown.
  ais_DeviceInfo t{};
  t.aisInfo.validTarget = TRUE;
  t.aisInfo.MMSI = 366123456;
  t.aisInfo.Latitude = 47.5;
  t.aisInfo.Longitude = -122.5;
  t.aisInfo.NavStatus = static_cast<enNavStatus>(1);
  t.ReceiveLastTime = 1700000030;
  t.aisInfo.TimeStamp_UTCsec = 12;
  return t;
}

TEST_F(NavInfoTest, AisTargetWithoutValidNameShowsDashesAndNoDimensionLines) {
  open_lines();
  ais_DeviceInfo t = target();
  // The name is present but its flag is not set, so dashes must appear in its place: the flag
  // decides, not the contents.
  std::strcpy(reinterpret_cast<char*>(t.aisInfo.Name), "NOT SHOWN");
  T_NAV_INFO_vFillVessel(&t);
  EXPECT_EQ(s_Info.psTitle, &NI_Target_Information);
  // Title row included; the last one is the time stamp at row 21.
  ASSERT_EQ(s_Info.nCount, 22u);
  const auto lines = texts();
  EXPECT_EQ(lines[0], "Target Information: ");
  EXPECT_EQ(s_Info.sLineLeft[0], nullptr);
  EXPECT_EQ(text_of(s_Info.sLineLeft[1]), "Name: ");
  EXPECT_EQ(lines[1], "---");
  EXPECT_EQ(lines[2], "---");
  EXPECT_EQ(lines[3], "Ship Dimension / vessel length: ---");
  EXPECT_EQ(text_of(s_Info.sLineLeft[4]), "Speed: ");
  EXPECT_EQ(lines[6], "Position: ");
  EXPECT_EQ(text_of(s_Info.sLineLeft[7]), " Latitude: ");
  EXPECT_EQ(text_of(s_Info.sLineLeft[8]), " Longitude: ");
  EXPECT_EQ(text_of(s_Info.sLineLeft[9]), "MMSI: ");
  EXPECT_EQ(lines[9], "366123456");
  EXPECT_EQ(lines[12], "---") << "heading";
  EXPECT_EQ(lines[13], "---") << "navigation status not valid";
  EXPECT_EQ(text_of(s_Info.sLineLeft[21]), "Time stamp: ");
  // An empty name counts as not valid.
  T_NAV_INFO_vReset(0);
  open_lines();
  // Now the flag is set but the name is empty, the other way to get dashes.
  t.aisInfo.validityFlag[NAME_FLAG_INDEX] = TRUE;
  t.aisInfo.Name[0] = 0;
  T_NAV_INFO_vFillVessel(&t);
  EXPECT_EQ(texts()[1], "---");
}

TEST_F(NavInfoTest, AisTargetWithValidDimensionsShowsFourIndentedLinesAndItsValues) {
  open_lines();
  ais_DeviceInfo t = target();
  for (int f : {NAME_FLAG_INDEX, SHIPDIM_FLAG_INDEX, NAVSTATUS_FLAG_INDEX, ROT_FLAG_INDEX, POSACC_FLAG_INDEX}) {
    t.aisInfo.validityFlag[f] = TRUE;
  }
  std::strcpy(reinterpret_cast<char*>(t.aisInfo.Name), "SEA STAR");
  t.aisInfo.ShipDimension = {10, 20, 3, 4};
  t.aisInfo.Rot = {2.5, TRUE};
  t.aisInfo.PosAccuracy = LOWER_TEN_METERS;
  T_NAV_INFO_vFillVessel(&t);
  const auto lines = texts();
  // 26 lines, one of which is too wide with its label and wraps.
  ASSERT_EQ(s_Info.nCount, 27u);
  EXPECT_EQ(lines[1], "SEA STAR");
  EXPECT_EQ(lines[3], "Ship Dimension / vessel length: ");
  const char* labels[4] = {" Bow", " Stern", " Port", " Starboard"};
  const char* values[4] = {"10", "20", "3", "4"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(text_of(s_Info.sLineLeft[4 + k]), labels[k]);
    EXPECT_EQ(lines[4 + k], values[k]);
    EXPECT_EQ(s_Info.nIndent[4 + k], 0u);
  }
  EXPECT_EQ(text_of(s_Info.sLineLeft[14]), "Position Accuracy: ");
  EXPECT_EQ(s_Info.sLine[14], nullptr);
  EXPECT_EQ(text_of(s_Info.sLineLeft[15]), "  ");
  EXPECT_EQ(lines[15], "Lower Ten Meters");
  // The escape ends at the space, which is no hex digit, so the byte 0xBA is followed by " Right".
  EXPECT_EQ(lines[16], "  2.50\xBA Right");
  EXPECT_EQ(lines[18], "At Anchor");
}

TEST_F(NavInfoTest, AisLinesEndAtTheFirstRefusedLine) {
  open_lines();
  // Leaves three places free, so the target's first three lines are stored and the fourth is
  // refused.
  add_plain_lines(NAV_INFO_MAX_LINES - 3);
  ais_DeviceInfo t = target();
  T_NAV_INFO_vFillVessel(&t);
  EXPECT_EQ(s_Info.nCount, NAV_INFO_MAX_LINES);
  EXPECT_EQ(text_of(s_Info.sLine[NAV_INFO_MAX_LINES - 3]), "Target Information: ");
  // A null target adds nothing and is not read.
  T_NAV_INFO_vFillVessel(nullptr);
  EXPECT_EQ(s_Info.nCount, NAV_INFO_MAX_LINES);
}

// One AIS target at a given place, heard through the navigation data's pool
// hooks, with AIS tracking on.
ais_DeviceInfo g_target{};

// The same fixture with one target on the air. The hooks return the address of the global
// g_target, which therefore has to be filled before a test looks for targets.
class NavInfoAisTest : public NavInfoTest {
 protected:
  void SetUp() override {
    NavInfoTest::SetUp();
    g_target = target();
    std::strcpy(reinterpret_cast<char*>(g_target.aisInfo.Name), "NEAR ONE");
    g_target.aisInfo.validityFlag[NAME_FLAG_INDEX] = TRUE;
    navdata_.fresh();
    // The scan is asked for index 0, 1 and so on; FALSE for any index but 0 means there are no
    // more targets.
    navdata_.table.scanAisPoints = [](S32 n, ais_DeviceInfo** pp) {
      if (n != 0) return FALSE;
      *pp = &g_target;
      return TRUE;
    };
    navdata_.table.aisTargetPosition = [](const ais_DeviceInfo* p, double* lat, double* lon) {
      *lat = p->aisInfo.Latitude;
      *lon = p->aisInfo.Longitude;
      return TRUE;
    };
    H_DATABASE_bUpdateValueU32(FOURCC("SAIS"), 1, P_NORMAL);
    hooks_.table.T_NAV_bIsAISAvailable = [] { return TRUE; };
  }
  void TearDown() override {
    // The navigation data's own hooks are put back before the base class takes down the rest.
    navdata_.uninstall();
    NavInfoTest::TearDown();
  }
  static void cursor_at(double lat, double lon) {
    // The database holds floats. Near latitude 47 they are about 0.000004 degrees apart, some
    // 0.0002 miles, which is far less than the 0.1 mile by which the tests pass either side of the
    // limit.
    H_DATABASE_bUpdateValueFloat(FOURCC("ICTD"), static_cast<float>(lat), P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FOURCC("ICND"), static_cast<float>(lon), P_NORMAL);
  }
  test_support::HookDouble<NAVDATA_HOOKS, NAVDATA_defaultHooks, NAVDATA_vSetHooks> navdata_;
};

TEST_F(NavInfoAisTest, InHouseSetUpOpensTheLineWindowForATargetWithinTenMiles) {
  // Set after the base set-up, which chose another source. A minute of latitude is one nautical
  // mile and the longitude stays equal, so 9.9 / 60 degrees puts the cursor 9.9 miles away.
  U_CHART_GENERIC_vSetChartSourceMode(CSM_TOVRINEBASEMAP);
  // 9.9 nautical miles north of the target: the line window.
  cursor_at(47.5 + 9.9 / 60.0, -122.5);
  T_NAV_INFO_vSetup(FALSE, TRUE);
  EXPECT_EQ(s_Info.bActive, TRUE);
  EXPECT_EQ(s_TovrineInfo.bActive, FALSE);
  T_NAV_INFO_vReset(0);
  // 10.1 miles: the in-house window.
  cursor_at(47.5 + 10.1 / 60.0, -122.5);
  T_NAV_INFO_vSetup(FALSE, TRUE);
  EXPECT_EQ(s_Info.bActive, FALSE);
  EXPECT_EQ(s_TovrineInfo.bActive, TRUE);
  T_NAV_INFO_vReset(0);
  // No AIS data seen: no target looked for.
  hooks_.table.T_NAV_bIsAISAvailable = [] { return FALSE; };
  cursor_at(47.5, -122.5);
  T_NAV_INFO_vSetup(FALSE, TRUE);
  // The cursor lies right on the target here, yet the in-house window opens, because the target
  // search depends on AIS data having been seen.
  EXPECT_EQ(s_TovrineInfo.bActive, TRUE);
}

TEST_F(NavInfoAisTest, FillWithTheCursorActiveAddsTheNearestTargetAfterThePosition) {
  open_lines();
  const POSITION pos{47.5 + 5.0 / 60.0, -122.5};
  const POINT pt{0, 0};
  T_NAV_INFO_vFill(&pt, &pos);
  EXPECT_EQ(s_Info.nCount, 2u) << "no cursor: the position alone";
  EXPECT_EQ(s_Info.psTitle, &Chart_Info);
  T_NAV_INFO_vReset(0);
  open_lines();
  // The target is looked for only with the cursor active; the same position and target gave just
  // two lines above.
  H_DATABASE_bUpdateValueBoolean(FOURCC("ICAC"), TRUE, P_NORMAL);
  T_NAV_INFO_vFill(&pt, &pos);
  ASSERT_GT(s_Info.nCount, 4u);
  EXPECT_EQ(text_of(s_Info.sLineLeft[0]), "Latitude: ");
  // Rows 0 and 1 hold the position, so the target's lines begin at row 2.
  EXPECT_EQ(text_of(s_Info.sLine[2]), "Target Information: ");
  EXPECT_EQ(text_of(s_Info.sLine[3]), "NEAR ONE");
  EXPECT_EQ(s_Info.psTitle, &NI_Target_Information);
  EXPECT_EQ(s_Info.bRetrievingData, FALSE);
}

// ---- The line window's drawing ----

TEST_F(NavInfoTest, SixLinesMakeA217HighWindowAndSevenA247HighOneWithTheDownArrow) {
  open_lines();
  s_Info.bRetrievingData = FALSE;
  add_plain_lines(5);
  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine("Label:", "right", FALSE, 0), TRUE);
  render();
  // 420 wide, centred on the screen (x origin 0), y = (480 - 217) / 2.
  EXPECT_EQ(box_of(kOutline), (std::array<S32, 4>{190, 131, 609, 347}));
  EXPECT_EQ(g_tab.calls, 1);
  // The tab lies at the window's corner plus 18 across and 30 up: 190 + 18 and 131 + 30.
  EXPECT_EQ(g_tab.at.x, 208);
  EXPECT_EQ(g_tab.at.y, 161);
  EXPECT_EQ(g_tab.width, NAV_INFO_LINE_WIDTH);
  EXPECT_EQ(g_tab.up, FALSE);
  EXPECT_EQ(g_tab.down, FALSE);
  // Line 0 on top (base 131 + 12 + 27 x 5), the labelled line 5 at the bottom
  // (base 143): its label from x + 18, its text ending at x + 420 - 18.
  const auto top = span_of(0xFFFF, 190, 609, 274, 292);
  EXPECT_GE(top.first, 208);
  EXPECT_LE(top.first, 210);
  const auto label = span_of(0xFFFF, 190, 400, 139, 157);
  EXPECT_GE(label.first, 208);
  EXPECT_LE(label.first, 210);
  const auto text = span_of(0xFFFF, 400, 609, 139, 157);
  EXPECT_LE(text.second, 592);
  // The text is set against the right margin: 190 + 420 - 18 = 592, less a few pixels of blank
  // edge in the last glyph.
  EXPECT_GE(text.second, 586);
  EXPECT_GE(text.first, 592 - static_cast<S32>(width17("right")));

  ASSERT_EQ(T_NAV_INFO_bAddChartInfoLine(nullptr, "seventh", FALSE, 0), TRUE);
  render();
  // The seventh line adds 30 for the arrow's strip, and (480 - 247) / 2 rounds down to 116, so the
  // top row is 116 + 247 - 1 = 362.
  EXPECT_EQ(box_of(kOutline), (std::array<S32, 4>{190, 116, 609, 362}));
  EXPECT_EQ(g_tab.up, FALSE);
  EXPECT_EQ(g_tab.down, TRUE);
  // Six lines shown, the first at 116 + 12 + 27 x 5 + 30; the seventh not.
  EXPECT_GE(span_of(0xFFFF, 190, 609, 289, 307).first, 208);
  EXPECT_EQ(span_of(0xFFFF, 190, 609, 124, 150).first, -1);
  const MSG_KEY_CHANGE south = key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  T_NAV_INFO_bHandleKeys(&south);
  render();
  EXPECT_EQ(g_tab.up, TRUE);
  EXPECT_EQ(g_tab.down, FALSE);
  // Now the seventh line is the bottom one (base 116 + 12 + 30 = 158).
  EXPECT_GE(span_of(0xFFFF, 190, 609, 154, 172).first, 208);
}

TEST_F(NavInfoTest, TheGraphWidensTheWindowAndLiesAboveItsFrame) {
  open_lines();
  s_Info.bRetrievingData = FALSE;
  add_plain_lines(6);
  constexpr COLOR kGraph = 0x5555;
  // The graph shares one raw buffer with the photo; it is filled here as 16-bit pixels to stand
  // for a drawn graph.
  std::fill_n(reinterpret_cast<COLOR*>(s_aSharedBitmapBuffer), NAV_INFO_GRAPH_WIDTH * NAV_INFO_GRAPH_HEIGHT, kGraph);
  s_Info.pGraphBitmap =
      G_BUFFERS_pCreateBitmap(NAV_INFO_GRAPH_WIDTH, NAV_INFO_GRAPH_HEIGHT, nullptr, s_aSharedBitmapBuffer);
  s_Info.bGraphPresent = TRUE;
  // The two frame entries get colours of their own, as they would otherwise look like background.
  gCOLOR_pcolColorTable[239] = 0x0F0F;
  gCOLOR_pcolColorTable[236] = 0x3333;
  render();
  // 480 wide and 217 + 185 high: corner (160, 39).
  EXPECT_EQ(box_of(kOutline).at(0), 160);
  EXPECT_EQ(box_of(kOutline).at(2), 639);
  // Drawing with a graph also widens the limit used for wrapping lines.
  EXPECT_EQ(s_u32MaxLineWidth, NAV_INFO_LINE_WIDTH_GRAPH);
  // The graph starts 10 pixels inside the corner (160, 39) and is 460 by 180, so its last pixel is
  // (629, 228).
  EXPECT_EQ(at(170, 49), kGraph);
  EXPECT_EQ(at(629, 228), kGraph);
  EXPECT_NE(at(630, 228), kGraph);
  EXPECT_NE(at(170, 229), kGraph);
  EXPECT_EQ(at(300, 232), 0x0F0F);
  EXPECT_EQ(at(300, 231), kOutline);
  EXPECT_EQ(at(300, 230), 0x3333);
  EXPECT_EQ(at(168, 232), 0x0F0F) << "the frame starts at x + 8";
  EXPECT_NE(at(167, 232), 0x0F0F);
  EXPECT_EQ(at(631, 231), kOutline) << "and is 480 - 16 wide";
  // The 30 of the plain window plus the 185 that the graph adds.
  EXPECT_EQ(g_tab.at.y, 39 + 215);
  EXPECT_EQ(g_tab.width, NAV_INFO_LINE_WIDTH_GRAPH);
  // The top line's base: 39 + 12 + 27 x 5 + 185.
  EXPECT_GE(span_of(0xFFFF, 160, 639, 367, 385).first, 178);
}

TEST_F(NavInfoTest, APhotoWindowShowsThePhotoFramedOnceItIsRead) {
  open_lines(TRUE);
  s_Info.bRetrievingData = FALSE;
  render();
  EXPECT_EQ(box_of(kOutline).at(0), -1) << "nothing before the photo is read";
  constexpr COLOR kPhoto = 0x4A49;
  std::fill_n(reinterpret_cast<COLOR*>(s_aSharedBitmapBuffer), 640 * 480, kPhoto);
  s_Info.pPhotoBitmap = G_BUFFERS_pCreateBitmap(640, 480, nullptr, s_aSharedBitmapBuffer);
  s_Info.bPhotoPresent = TRUE;
  gCOLOR_pcolColorTable[128] = 0x1F1F;
  gCOLOR_pcolColorTable[131] = 0x2E2E;
  render();
  // The photo covers x 80 to 719 and the full height. Its frame lies over it: one pixel of entry
  // 128, then two of entry 131, and the photo itself shows from the fourth pixel on.
  EXPECT_EQ(at(80, 0), 0x1F1F);
  EXPECT_EQ(at(719, 479), 0x1F1F);
  EXPECT_EQ(at(81, 1), 0x2E2E);
  EXPECT_EQ(at(82, 2), 0x2E2E);
  EXPECT_EQ(at(83, 3), kPhoto);
  EXPECT_EQ(at(79, 10), kBackground);
  EXPECT_EQ(at(720, 10), kBackground);
}

TEST_F(NavInfoTest, RetrievingDataIsDrawnOverTheWindowUntilTheFillEnds) {
  open_lines();
  add_plain_lines(2);
  render();
  // Both pictures have the same lines and differ only in the flag, so a difference can come from
  // nothing but the retrieving notice.
  const std::vector<COLOR> retrieving = pixels_;
  s_Info.bRetrievingData = FALSE;
  render();
  EXPECT_NE(retrieving, pixels_);
}

// ---- The in-house window ----

class NavInfoInHouseTest : public NavInfoTest {
 protected:
  // Opens the in-house window for each test, with its messages already read; claims and layers are
  // therefore filled when a test begins.
  void SetUp() override {
    NavInfoTest::SetUp();
    U_CHART_GENERIC_vSetChartSourceMode(CSM_TOVRINEBASEMAP);
    T_NAV_INFO_vSetup(FALSE, TRUE);
    pump_out();
  }
  static void text(const std::string& s) { T_NAV_INFO_vAddTovrineText(s.c_str(), static_cast<U32>(s.size())); }
  static U32 ascii_width(const std::string& s) {
    // The in-house texts are measured in ASCII mode. The mode is global, so it is switched off
    // again at once.
    G_TRUETYPE_vSetASCIIMode(TRUE);
    const U32 w = width17(s);
    G_TRUETYPE_vSetASCIIMode(FALSE);
    return w;
  }
};

TEST_F(NavInfoInHouseTest, SetUpOpensTheInHouseWindowWhenNoAisTargetIsNear) {
  EXPECT_EQ(s_TovrineInfo.bActive, TRUE);
  EXPECT_EQ(s_TovrineInfo.bRetrievingData, TRUE);
  EXPECT_EQ(s_Info.bActive, FALSE);
  EXPECT_EQ(claims, (std::vector<U32>{0x1FFEF, 0x10}));
  EXPECT_EQ(layers, (std::vector<S32>{NAV_INFO_LAYER}));
}

TEST_F(NavInfoInHouseTest, EntriesBeyond256AreDropped) {
  for (U32 k = 0; k < 255; ++k) text("entry " + std::to_string(k));
  EXPECT_EQ(s_TovrineInfo.nCount, 255u);
  text("entry 255");
  EXPECT_EQ(s_TovrineInfo.nCount, 256u);
  // With all 256 places taken, both kinds of entry are dropped silently; the checks show that
  // place 255 was not overwritten.
  text("entry 256");
  T_NAV_INFO_vAddTovrinePosition(&WhiteCursor_icon, 1.0, 2.0);
  EXPECT_EQ(s_TovrineInfo.nCount, 256u);
  EXPECT_EQ(text_of(s_TovrineInfo.sData[255]), "entry 255");
  EXPECT_EQ(s_TovrineInfo.bPosition[255], FALSE);
  // A text of length 0 is skipped.
  T_NAV_INFO_vReset(0);
  T_NAV_INFO_vSetup(FALSE, TRUE);
  T_NAV_INFO_vAddTovrineText("abc", 0);
  // The length counts and not the terminator: only the first three bytes are stored.
  T_NAV_INFO_vAddTovrineText("abcdef", 3);
  EXPECT_EQ(s_TovrineInfo.nCount, 1u);
  EXPECT_EQ(text_of(s_TovrineInfo.sData[0]), "abc");
}

TEST_F(NavInfoInHouseTest, APositionEntryAcrossThePageBottomShowsOnlyItsLatitudeRowAndUpperHalfIcon) {
  s_TovrineInfo.bRetrievingData = FALSE;
  for (int k = 0; k < 7; ++k) text("t" + std::to_string(k));
  const POSITION pos{45.25, -122.75};
  T_NAV_INFO_vAddTovrinePosition(&WhiteCursor_icon, pos.lat, pos.lon);
  render();
  // Seven texts take a row each and the position takes two, rows 7 and 8, while a page shows eight
  // rows. Only the first half of the position entry fits.
  EXPECT_EQ(s_TovrineInfo.nLines, 9u);
  // Scrolling: 420 x 341 at (190, 69); row r's base 69 + 12 + 32 x (7 - r) + 30.
  EXPECT_EQ(box_of(kOutline), (std::array<S32, 4>{190, 69, 609, 409}));
  EXPECT_EQ(g_tab.down, TRUE);
  // Row 7 at the bottom has base 69 + 12 + 30 = 111 and row 0 has 111 + 32 * 7 = 335.
  const auto base = [](S32 r) { return 111 + 32 * (7 - r); };
  char value[U_NAV_POSITION_TEXT_BYTES];
  U_NAV_vFormatPosition(D_POSITION_LAT, pos.lat, value, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE);
  const U32 latWidth = ascii_width(std::string("Latitude: ") + value);
  U_NAV_vFormatPosition(D_POSITION_LON, pos.lon, value, F_DD_MM_MMM, LANGUAGE_ENGLISH, IPS_SPACE);
  const U32 lonWidth = ascii_width(std::string("Longitude: ") + value);
  // The rows are told apart by where their right-aligned texts begin, so equal widths would make
  // the checks below meaningless.
  ASSERT_NE(latWidth, lonWidth);
  // Starts at x 240 to keep clear of the icon, which takes up x 208 to 238.
  const auto row_span = [&](S32 r) { return span_of(kEntryText, 240, 609, base(r) - 3, base(r) + 15); };
  const auto near = [](S32 got, S32 want) { return got >= want - 3 && got <= want + 3; };
  EXPECT_TRUE(near(row_span(7).first, 592 - static_cast<S32>(latWidth))) << row_span(7).first;
  EXPECT_LE(row_span(7).second, 592);
  // The text entries at x + 18, one row each.
  for (S32 r = 0; r < 7; ++r) {
    const auto s = span_of(kEntryText, 190, 300, base(r) - 3, base(r) + 15);
    EXPECT_GE(s.first, 208) << r;
    EXPECT_LE(s.first, 210) << r;
  }
  // Separators: grey between texts, the text colour before a new object.
  EXPECT_EQ(at(400, base(0) - 8), 0x632C);
  EXPECT_EQ(at(400, base(6) - 8), kEntryText);
  EXPECT_EQ(at(207, base(6) - 8), kDialogFill);
  // The icon's upper half alone: lower edge at base - 31 + (32 - 15) / 2.
  const S32 lower = base(7) - 31 + 8;
  bool upper = false;
  for (S32 y = lower + 15; y < lower + 31; ++y) {
    for (S32 x = 208; x < 239; ++x) upper = upper || at(x, y) != kDialogFill;
  }
  EXPECT_TRUE(upper);
  for (S32 y = lower; y < lower + 15; ++y) {
    for (S32 x = 208; x < 239; ++x) ASSERT_EQ(at(x, y), kDialogFill) << x << "," << y;
  }

  // One row down: the entry's both rows on the page, latitude then longitude.
  const MSG_KEY_CHANGE south = key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_EQ(T_NAV_INFO_bHandleKeys(&south), TRUE);
  // Scrolling goes by rows and not by entries, so one step brings the longitude row onto the page.
  EXPECT_EQ(s_TovrineInfo.nTop, 1u);
  render();
  EXPECT_TRUE(near(row_span(6).first, 592 - static_cast<S32>(latWidth))) << row_span(6).first;
  EXPECT_TRUE(near(row_span(7).first, 592 - static_cast<S32>(lonWidth))) << row_span(7).first;
  EXPECT_EQ(g_tab.up, TRUE);
  EXPECT_EQ(g_tab.down, FALSE);
  // 1 + 8 rows = 9: no further.
  EXPECT_EQ(T_NAV_INFO_bHandleKeys(&south), TRUE);
  EXPECT_EQ(s_TovrineInfo.nTop, 1u);
  EXPECT_TRUE(test_support::took_signal(SEMA_KEYCLICK_BAD));
}

TEST_F(NavInfoInHouseTest, FillStartsWithThePositionEntryAndEndsRetrieving) {
  const POSITION pos{10.5, 20.25};
  const POINT pt{0, 0};
  // The window is opened anew for each case. The cursor flag decides the icon: the cursor's when
  // it is active, the boat's otherwise.
  for (const bool cursor : {false, true}) {
    H_DATABASE_bUpdateValueBoolean(FOURCC("ICAC"), cursor ? TRUE : FALSE, P_NORMAL);
    T_NAV_INFO_vReset(0);
    T_NAV_INFO_vSetup(FALSE, TRUE);
    T_NAV_INFO_vFill(&pt, &pos);
    ASSERT_EQ(s_TovrineInfo.nCount, 1u) << "no engine data: the position alone";
    EXPECT_EQ(s_TovrineInfo.bPosition[0], TRUE);
    // Compared exactly, because the entry keeps the position as numbers and not as formatted text.
    EXPECT_EQ(s_TovrineInfo.pPosition[0].lat, pos.lat);
    EXPECT_EQ(s_TovrineInfo.pPosition[0].lon, pos.lon);
    ASSERT_NE(s_TovrineInfo.pIcon[0], nullptr);
    if (cursor) {
      EXPECT_EQ(s_TovrineInfo.pIcon[0], &WhiteCursor_icon);
    } else {
      EXPECT_EQ(s_TovrineInfo.pIcon[0]->pBitmap, boat_icon_0_medium.data);
      EXPECT_EQ(s_TovrineInfo.pIcon[0]->eCompression, ICON_PNG_IMAGE32);
      EXPECT_EQ(s_TovrineInfo.pIcon[0]->pMask, nullptr);
    }
    EXPECT_EQ(s_TovrineInfo.bGraphPresent, FALSE);
    EXPECT_EQ(s_TovrineInfo.bRetrievingData, FALSE);
    EXPECT_EQ(s_Info.nCount, 0u) << "the line window is not filled";
  }
}

TEST_F(NavInfoInHouseTest, ClosingReleasesEveryEntry) {
  // A block of 8 bytes, small enough to come from the same partition as the short texts below; the
  // check that five blocks are taken confirms it.
  auto* probe = static_cast<char*>(H_MEMORY_pvMalloc(8));
  const ERC before = free_blocks_like(probe);
  for (int k = 0; k < 5; ++k) text("x" + std::to_string(k));
  EXPECT_EQ(free_blocks_like(probe), before - 5);
  const MSG_KEY_CHANGE exit = key(KEY_BIT_EXIT);
  EXPECT_EQ(T_NAV_INFO_bHandleKeys(&exit), TRUE);
  // The messages sent on closing are read and released first, so that they can't lower the count.
  pump_out();
  EXPECT_EQ(s_TovrineInfo.bActive, FALSE);
  EXPECT_EQ(s_TovrineInfo.nCount, 0u);
  EXPECT_EQ(s_TovrineInfo.sData[0], nullptr);
  EXPECT_EQ(free_blocks_like(probe), before);
  H_MEMORY_vFree(probe);
}

}  // namespace nav_info_test
