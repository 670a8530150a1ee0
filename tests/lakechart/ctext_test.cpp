// The contour label files: their trailer, the reader by cell of the view over
// the builder's card, and the labels formed from a tile's entries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lakecard_env.h"
#include "lakecard_tiles_env.h"
#include "lakechart/cl_ctext.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_records.h"
#include "lakechart/cl_render.h"
#include "support/temp_root.h"

namespace cl_ctext_test {

using lakecard_test::put32;

struct Label {
  std::string text;
  int x;
  int y;
  int angle;
  int fontSize;
  int exempt;
};

// The callback passed to FormCTextLabels carries no pointer of the test's own, so record_label
// leaves its results in this global. form and read_letter clear it first; without that, labels of
// an earlier tile would be counted again.
std::vector<Label> g_labels;

// The text is built from the pointer and the count, so the characters need no NUL behind them.
void record_label(ClRenderContext*, const char* chars, std::int32_t count, std::int32_t x, std::int32_t y,
                  std::int32_t angle, std::int32_t fontSize, std::int32_t exempt) {
  g_labels.push_back({std::string(chars, static_cast<size_t>(count)), x, y, angle, fontSize, exempt});
}

// One entry: marker (0 begins a label), character, position, size, angle.
struct E {
  int marker;
  char c;
  int x;
  int y;
  int size;
  int angle;
};

// A label tile over the cell (1000, 2000)–(2000, 4000) in a vector's memory.
class TileOf {
 public:
  // The tile is a header followed by 12 bytes an entry. The size is divided into 8-byte units and
  // one unit is added, because the division drops the remainder: three entries need 36 bytes
  // behind the header. The 64-bit elements also give the memory an alignment that fits the cast in
  // tile().
  explicit TileOf(const std::vector<E>& entries) : mem_((sizeof(CTextTile) + entries.size() * 12) / 8 + 1) {
    auto* t = tile();
    t->count = static_cast<int>(entries.size());
    t->bounds = MNMXCORL{1000, 2000, 2000, 4000};
    for (size_t i = 0; i < entries.size(); ++i) {
      const E& e = entries[i];
      // The marker fills the low half of the word and the character the bits from 16 up. The
      // character passes through unsigned char so that one above 127 is not sign-extended into the
      // bits above it.
      CTextEntries(t)[i].word[0] = static_cast<std::uint32_t>(e.marker & 0xFFFF) |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(e.c)) << 16;
      // Both coordinates share one word, x low and y high, so each is masked to 16 bits; an
      // unmasked negative x would overwrite y.
      CTextEntries(t)[i].word[1] =
          static_cast<std::uint32_t>(e.x & 0xFFFF) | static_cast<std::uint32_t>(e.y & 0xFFFF) << 16;
      CTextEntries(t)[i].word[2] =
          static_cast<std::uint32_t>(e.size & 0xFFFF) | static_cast<std::uint32_t>(e.angle & 0xFFFF) << 16;
    }
  }
  // The pointer leads into mem_ and is valid as long as this TileOf lives, which is why form keeps
  // the object in a local until the labels are formed.
  CTextTile* tile() { return reinterpret_cast<CTextTile*>(mem_.data()); }

 private:
  std::vector<std::uint64_t> mem_;
};

// Returns a copy of the recorded labels, so a result stays valid when a test calls form again.
std::vector<Label> form(const std::vector<E>& entries) {
  g_labels.clear();
  TileOf t(entries);
  FormCTextLabels(nullptr, t.tile(), record_label);
  return g_labels;
}

// A marker of 0 closes the label before it, and the end of the tile closes the last one: markers
// 0, 1, 0 over '1', '2', '3' give "12" and "3". The fifth character in a row empties the label, so
// five entries give nothing and a sixth stands alone as "6".
TEST(ClCTextLabels, EntriesFormLabelsOfAtMostFourCharacters) {
  struct Case {
    const char* what;
    std::vector<E> entries;
    std::vector<std::string> texts;
  } cases[] = {
      {"two labels", {{0, '1', 0, 0, 10, 0}, {1, '2', 0, 0, 11, 0}, {0, '3', 0, 0, 12, 0}}, {"12", "3"}},
      {"four characters are one label",
       {{0, '1', 0, 0, 10, 0}, {1, '2', 0, 0, 10, 0}, {1, '3', 0, 0, 10, 0}, {1, '4', 0, 0, 10, 0}},
       {"1234"}},
      {"a fifth character restarts the label and is dropped",
       {{0, '1', 0, 0, 10, 0}, {1, '2', 0, 0, 10, 0}, {1, '3', 0, 0, 10, 0}, {1, '4', 0, 0, 10, 0}, {1, '5', 0, 0, 10, 0}},
       {}},
      {"a sixth begins anew",
       {{0, '1', 0, 0, 10, 0}, {1, '2', 0, 0, 10, 0}, {1, '3', 0, 0, 10, 0}, {1, '4', 0, 0, 10, 0}, {1, '5', 0, 0, 10, 0},
        {1, '6', 0, 0, 10, 0}},
       {"6"}},
      {"no zero marker: one label after the last entry", {{1, '4', 0, 0, 9, 0}, {2, '2', 0, 0, 9, 0}}, {"42"}},
      {"an empty tile", {}, {}},
  };
  for (const auto& c : cases) {
    const auto got = form(c.entries);
    ASSERT_EQ(c.texts.size(), got.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(c.texts[i], got[i].text) << c.what;
  }
}

TEST(ClCTextLabels, TheEntryThatEndsALabelGivesItsFontSize) {
  // Sizes 10, 11, 12, 13 tell the sources apart. The entry '3' closes "12" and passes on its 12,
  // not the 10 or 11 of the label's own characters; "34" is closed by the end of the tile and gets
  // 13.
  const auto got = form({{0, '1', 0, 0, 10, 0}, {1, '2', 0, 0, 11, 0}, {0, '3', 0, 0, 12, 0}, {1, '4', 0, 0, 13, 0}});
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(12, got[0].fontSize) << "the next label's first entry";
  EXPECT_EQ(13, got[1].fontSize) << "the tile's last entry";
}

TEST(ClCTextLabels, AnExclamationMarkExemptsUntilTheNextCharacter) {
  auto got = form({{0, '1', 0, 0, 10, 0}, {1, '2', 0, 0, 10, 0}, {1, '!', 0, 0, 10, 0}});
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("12", got[0].text) << "'!' is no character of the label";
  EXPECT_EQ(1, got[0].exempt);
  got = form({{0, '1', 0, 0, 10, 0}, {1, '!', 0, 0, 10, 0}, {1, '2', 0, 0, 10, 0}});
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("12", got[0].text);
  EXPECT_EQ(0, got[0].exempt) << "a character after the mark cancels it";
  // The mark belongs to the label it stands in: the 0 marker of '3' closes the exempt "1" and the
  // next label starts without the exemption.
  got = form({{0, '1', 0, 0, 10, 0}, {1, '!', 0, 0, 10, 0}, {0, '3', 0, 0, 10, 0}});
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(1, got[0].exempt);
  EXPECT_EQ(0, got[1].exempt);
}

// Positions are ten-thousandths of the cell, x from the west edge and y down from the north edge.
// For x 1000 and 2000 the mean is 1500, so 1000 + 1000 * 1500 / 10000 = 1150; for y 1000 and 3000
// the mean is 2000, so 4000 - 400 = 3600. The angle is a mean too, 1 and 2 giving 1. A position of
// 19 is 1.9 m east and 3.8 m south, expected as 1001 and 3996.
TEST(ClCTextLabels, PositionsAreTheCharactersMeanInTheCell) {
  // Cell 1000 m wide from easting 1000, 2000 m tall from northing 2000.
  struct Case {
    std::vector<E> entries;
    int x;
    int y;
    int angle;
  } cases[] = {
      {{{0, '5', 0, 0, 10, 0}}, 1000, 4000, 0},              // y 0 is the north edge
      {{{0, '5', 10000, 10000, 10, 0}}, 2000, 2000, 0},      // 10000 the south edge
      {{{0, '5', 5000, 2500, 10, 900}}, 1500, 3500, 900},
      {{{0, '1', 1000, 1000, 10, 100}, {1, '2', 2000, 3000, 10, 300}}, 1150, 3600, 200},
      {{{0, '7', 19, 19, 10, 0}}, 1001, 3996, 0},            // every division truncates
      {{{0, '1', 0, 0, 10, 1}, {1, '1', 0, 0, 10, 2}}, 1000, 4000, 1},
  };
  for (const auto& c : cases) {
    const auto got = form(c.entries);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(c.x, got[0].x);
    EXPECT_EQ(c.y, got[0].y);
    EXPECT_EQ(c.angle, got[0].angle);
  }
}

TEST(ClCTextLabels, ADroppedFifthCharacterDoesNotMoveTheNextLabel) {
  // The five characters at 9000 are dropped together with their share of the mean. What remains is
  // '6' at 1000, so x is 1000 + 100 and y is 4000 - 200; sums left over from the others would pull
  // it to the south-east.
  const auto got = form({{0, '1', 9000, 9000, 10, 0}, {1, '2', 9000, 9000, 10, 0}, {1, '3', 9000, 9000, 10, 0},
                         {1, '4', 9000, 9000, 10, 0}, {1, '5', 9000, 9000, 10, 0}, {1, '6', 1000, 1000, 10, 0}});
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ(1100, got[0].x) << "placed by its own character";
  EXPECT_EQ(3800, got[0].y);
}

// The 20 bytes that end a label file, as five 32-bit values in the order ParseIndexTrailer reads
// them: grid id, entries a block, index levels, place of the first index block, and a last value
// the tests here leave at 0.
std::vector<std::uint8_t> trailer(std::int32_t grid, std::int32_t per, std::int32_t levs, std::int32_t first) {
  std::vector<std::uint8_t> b;
  for (const std::int32_t v : {grid, per, levs, first, 0}) put32(b, v);
  return b;
}

// The accepted ranges are 0 to 64 entries a block and 0 to 32 levels, with both ends tried, and a
// first location that is not negative. A location of 12345 passes, since the parser is given the
// trailer without the size of the file.
TEST(ClCTextTrailer, IndexesBeyondWhatTheWalkFollowsAreRefused) {
  struct Case {
    std::int32_t per, levs, first;
    bool ok;
  } cases[] = {
      {64, 1, 0, true},  {65, 1, 0, false}, {63, 1, 0, true},  {0, 0, 0, true},   {-1, 1, 0, false},
      {4, 32, 0, true},  {4, 33, 0, false}, {4, -1, 0, false}, {4, 1, -1, false}, {4, 1, 12345, true},
  };
  for (const auto& c : cases) {
    const auto bytes = trailer(25, c.per, c.levs, c.first);
    CTextFileHeader h{};
    EXPECT_EQ(c.ok ? TRUE : FALSE, ParseIndexTrailer(bytes.data(), &h)) << c.per << " " << c.levs << " " << c.first;
    if (c.ok) {
      EXPECT_EQ(25, h.GridID);
      EXPECT_EQ(c.per, h.NumPerIndexRec);
      EXPECT_EQ(c.levs, h.NumIndexLevs);
      EXPECT_EQ(c.first, h.FirstIndexLoc);
    }
  }
}

// What the builder says it placed: letter, cell, text, exempt, E, N, angle.
struct Placed {
  char letter;
  int cell;
  std::string text;
  int exempt;
  double e;
  double n;
  int angle;
};

// Reads until a field fails to parse, so a missing list gives an empty vector. Fields are split at
// white space, which means a label's text must not contain a blank.
std::vector<Placed> placed_labels() {
  std::vector<Placed> out;
  std::ifstream in(lakecard_tiles_test::oracle_dir() + "labels.txt");
  Placed p{};
  while (in >> p.letter >> p.cell >> p.text >> p.exempt >> p.e >> p.n >> p.angle) out.push_back(p);
  return out;
}

class ClCTextCard : public lakecard_tiles_test::BuiltCard {
 protected:
  // Closes the view before the card is taken down, also for tests that end with it open. After
  // read_letter this is a second call in a row, so closing has to be harmless when nothing is
  // open.
  void TearDown() override {
    GetSCFCTextTerminate();
    BuiltCard::TearDown();
  }
  // Every label of `letter` in a view of side × side pixels at `scale`.
  std::vector<Label> read_letter(char letter, int cx, int cy, double scale, int side, int* tiles) {
    g_labels.clear();
    CL_POINT tp{};
    GetSCFCTextInit(side, side, cx, cy, scale, &tp, letter);
    *tiles = 0;
    // The walk keeps its place in tp, which GetSCFCTextInit set, and ends with a null tile. Each
    // tile belongs to the caller and is freed once its labels have been recorded.
    while (CTextTile* t = GetSCFCTextTile(&tp)) {
      EXPECT_EQ(letter, t->subFileId);
      MNMXCORL b{};
      GetGridBounds(t->cellId, &b);
      EXPECT_EQ(b.xmn, t->bounds.xmn);
      EXPECT_EQ(b.ymx, t->bounds.ymx);
      ++*tiles;
      FormCTextLabels(nullptr, t, record_label);
      cl_free(t);
    }
    GetSCFCTextTerminate();
    return g_labels;
  }
};

// The view is 1000 pixels of 4 m, so it reaches 2000 m to each side of the lake's centre and takes
// in the labels of both files.
TEST_F(ClCTextCard, EveryPlacedLabelIsReadBackAtItsPlace) {
  const auto want = placed_labels();
  ASSERT_EQ(25u, want.size());
  std::vector<Label> got;
  int tiles = 0;
  for (const char letter : {'A', 'B'}) {
    int n = 0;
    const auto part = read_letter(letter, 500000, 5000000, 4.0, 1000, &n);
    tiles += n;
    got.insert(got.end(), part.begin(), part.end());
  }
  EXPECT_GE(tiles, 4);
  ASSERT_EQ(want.size(), got.size());
  for (const auto& w : want) {
    bool found = false;
    for (const auto& g : got) {
      // The same depth may be written at several places, so a label is matched by text and
      // position together. The 2 m allow for positions stored in ten-thousandths of a cell and cut
      // to whole metres.
      if (g.text == w.text && std::fabs(g.x - w.e) <= 2.0 && std::fabs(g.y - w.n) <= 2.0) {
        found = true;
        EXPECT_EQ(w.exempt, g.exempt) << w.text;
        EXPECT_NEAR(w.angle, g.angle, 1) << w.text;
        EXPECT_EQ(14, g.fontSize);
      }
    }
    EXPECT_TRUE(found) << w.text << " at " << w.e << " " << w.n;
  }
}

TEST_F(ClCTextCard, OnlyCellsMeetingTheViewAreRead) {
  // 100 × 100 pixels of 4 m around the west label of 50 feet: one cell.
  const auto want = placed_labels();
  int tiles = 0;
  const auto got = read_letter('A', 499505, 4999816, 4.0, 100, &tiles);
  EXPECT_EQ(1, tiles);
  ASSERT_FALSE(got.empty());
  for (const auto& g : got) {
    bool inCell = false;
    for (const auto& w : want) {
      if (w.letter == 'A' && w.cell == 5 && w.text == g.text) inCell = true;
    }
    EXPECT_TRUE(inCell) << g.text;
  }
  // Half of 100 pixels of 4 m is 200 m, and the view is widened by 1 m on each side.
  EXPECT_EQ(QVImageBounds.xmn, 499505 - 1 - 200);
  EXPECT_EQ(QVImageBounds.ymx, 4999816 + 1 + 200);
}

TEST_F(ClCTextCard, DepthLabelsGoThroughTheDeclutterOfTheirSubFile) {
  // No fonts: the labels are placed in the declutter table but not drawn.
  ClInstance inst{};
  ClRenderContext ctx{};
  ctx.pInstance = &inst;
  // DepthOffset is a global and is put back at the end of the test. An ASSERT in between would
  // return early and leave it at 0 for the tests that follow.
  const int oldOffset = DepthOffset;
  DepthOffset = 0;
  struct Case {
    double scale;
    int side;
    // Both views cover the same 4000 m of ground, 8000 pixels of 0.5 m and 1000 of 4 m. What
    // differs is the distance within which a repeated depth is dropped, as it grows with the
    // scale.
    bool all;
  } cases[] = {{0.5, 8000, true}, {4.0, 1000, false}};
  for (const auto& c : cases) {
    int recorded = 0;
    bool exemptRecorded = false;
    for (const char letter : {'A', 'B'}) {
      CL_POINT tp{};
      GetSCFCTextInit(c.side, c.side, 500000, 5000000, c.scale, &tp, letter);
      while (CTextTile* t = GetSCFCTextTile(&tp)) {
        FormCTextLabels(&ctx, t, DisplayTextChar);
        cl_free(t);
      }
      // The table has to be read before GetSCFCTextTerminate, which frees it. Opening the next
      // letter starts it again from 0, so the counts of both files are added up here.
      for (int i = 0; i < nTextInImage; ++i) {
        // the exempt 50-foot label at angle 0
        if (TextInImageBuffer[i].value == 50 && std::abs(TextInImageBuffer[i].y - 5000000) < 3) exemptRecorded = true;
      }
      recorded += nTextInImage;
      GetSCFCTextTerminate();
    }
    EXPECT_FALSE(exemptRecorded) << c.scale;
    if (c.all) {
      EXPECT_EQ(24, recorded) << "every label but the exempt one, none near another";
    } else {
      EXPECT_GT(recorded, 5);
      EXPECT_LT(recorded, 24) << "the same depth within 1200 m is dropped at 4 m a pixel";
    }
  }
  DepthOffset = oldOffset;
}

TEST_F(ClCTextCard, OpeningSetsTheViewAndTheTableAndClosingFreesThem) {
  const int before = ClFreeMemorySize();
  CL_POINT tp{};
  GetSCFCTextInit(1000, 600, 500000, 5000000, 4.0, &tp, 'A');
  ASSERT_NE(nullptr, FidIndexCT);
  EXPECT_NE(0, nGridCol);
  EXPECT_EQ(5, CTextHeader.GridID) << "the trailer's grid id becomes its level";
  EXPECT_EQ(GridDefs[5].GridWidth, GridWidth);
  EXPECT_NE(nullptr, TextInImageBuffer);
  EXPECT_EQ(0, nTextInImage);
  // Half the view in metres plus a margin of 1: 1000 * 4 / 2 = 2000 east and west, 600 * 4 / 2 =
  // 1200 north and south.
  EXPECT_EQ(500000 - 1 - 2000, QVImageBounds.xmn);
  EXPECT_EQ(5000000 - 1 - 1200, QVImageBounds.ymn);
  EXPECT_EQ(500000 + 1 + 2000, QVImageBounds.xmx);
  EXPECT_EQ(5000000 + 1 + 1200, QVImageBounds.ymx);
  // The walk starts one cell width west of the view's south-west corner.
  EXPECT_EQ(500000 - 1 - 2000 - GridWidth, tp.x);
  EXPECT_EQ(5000000 - 1 - 1200, tp.y);
  EXPECT_EQ(static_cast<int>(4.0 * SameDepthFilterBase), SameDepthFilter);
  GetSCFCTextTerminate();
  EXPECT_EQ(nullptr, FidIndexCT);
  EXPECT_EQ(nullptr, TextInImageBuffer);
  EXPECT_EQ(before, ClFreeMemorySize());
}

TEST_F(ClCTextCard, AMissingFileOrAnUnknownGridLeavesNoLabels) {
  CL_POINT tp{};
  GetSCFCTextInit(1000, 1000, 500000, 5000000, 4.0, &tp, 'C');
  EXPECT_EQ(nullptr, FidIndexCT);
  EXPECT_EQ(0, nGridCol);
  EXPECT_EQ(nullptr, GetSCFCTextTile(&tp));
  // A grid id the card does not define.
  for (auto& g : GridDefs) {
    // The trailer of the label file holds 25, so renaming that grid leaves the file without a
    // matching definition although the file itself is intact.
    if (g.GridID == 25) g.GridID = 99;
  }
  GetSCFCTextInit(1000, 1000, 500000, 5000000, 4.0, &tp, 'A');
  EXPECT_EQ(nullptr, FidIndexCT);
  EXPECT_EQ(0, nGridCol);
  EXPECT_EQ(nullptr, TextInImageBuffer);
  EXPECT_EQ(nullptr, GetSCFCTextTile(&tp));
}

TEST_F(ClCTextCard, ATrailerOfMoreThanSixtyFourEntriesABlockIsUnreadable) {
  // A copy of the card whose label file claims 65 entries a block.
  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string folder = dir.path() + "/";
  auto bytes = lakecard_test::read_bytes(lakecard_tiles_test::card_folder() + "mnctextA.bin");
  ASSERT_GT(bytes.size(), 20u);
  // The unchanged copy is opened first, so the failure further down can be laid to the altered
  // byte and not to the folder.
  lakecard_test::write_bytes(folder + "mnctextA.bin", bytes);
  std::snprintf(SCFPath, sizeof SCFPath, "%s", folder.c_str());
  CL_POINT tp{};
  GetSCFCTextInit(1000, 1000, 500000, 5000000, 4.0, &tp, 'A');
  ASSERT_NE(nullptr, FidIndexCT) << "the copy reads";
  GetSCFCTextTerminate();
  // The trailer is the last 20 bytes, with the grid id at -20 and the entries a block at -16; this
  // sets the low byte of the latter.
  bytes[bytes.size() - 16] = 65;
  lakecard_test::write_bytes(folder + "mnctextB.bin", bytes);
  GetSCFCTextInit(1000, 1000, 500000, 5000000, 4.0, &tp, 'B');
  EXPECT_EQ(nullptr, FidIndexCT);
  EXPECT_EQ(0, nGridCol);
}

}  // namespace cl_ctext_test
