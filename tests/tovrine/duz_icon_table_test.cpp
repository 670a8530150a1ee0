// Icon tables (block 769): the header and cells, the table's uuid, the blocks
// refused, the atlas image the block carries, and icons cut from it; the cut
// icons of the writer's PNG atlas are compared with Pillow's crops of the same
// cells.
#include <gtest/gtest.h>

#include <QImage>

#include <limits>
#include <string>
#include <vector>

#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzIconTable.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::Q;
using duz_test::StyleBlock;
using duz_test::ThrownBy;

namespace {

// The 769 blocks of a chart's presentation chain, in chain order.
class IconBlocks : public DuzBlockProcessorInterface {
 public:
  // Accepting this one id keeps the chain's other blocks out of the list.
  bool CheckBlockId(DuzBlockId blockId) override { return blockId == DuzBlockId_TextureMap; }
  bool ProcessBlock(DuzBlockPtr block, Int64, DuzFileSourcePtr) override {
    blocks.push_back(block);
    // True lets the walk go on: a chart with four icon tables gives four blocks.
    return true;
  }
  std::vector<DuzBlockPtr> blocks;
};

// A chart of the writer with the given "icon_tables" (python), read back to
// its 769 blocks; `oracle` is more python run after the chart is written
// (with `P`, the writer's presentation module), whose printed words return.
struct IconChart {
  explicit IconChart(const std::string& tables, const std::string& oracle = "") {
    bool ok = false;
    // The tables are assigned to a script variable so that the oracle, which runs last, can use
    // the same list. The chart name 'icons' has to agree with the file opened below.
    printed = charts.Write("import duzgen\n"
                           "import presentation as P\n"
                           "tables = " +
                               tables +
                               "\n"
                               "files = duzgen.build({'name': 'icons', 'presentation': {'icon_tables': tables}})\n"
                               "for n, data in files.items(): put(n, data)\n" +
                               oracle,
                           &ok);
    // A fatal assertion cannot be used in a constructor, so the code goes on after a failed write.
    // The tests therefore assert the number of blocks before they index them.
    EXPECT_TRUE(ok) << "the writer failed: " << printed;
    auto source = DuzFileSourceFile::Create(Q(charts.file("icons.duz")));
    DuzFileHeaderStruct header;
    // The header has to be read first, since the offset of the presentation chain comes from it.
    source->GetFileHeader(&header, 272);
    const auto collector = QSharedPointer<IconBlocks>::create();
    source->GetBlocks(header.PresentationOffset, collector);
    blocks = collector->blocks;
  }

  duz_test::ChartFolder charts;
  std::string printed;
  std::vector<DuzBlockPtr> blocks;
};

// A 769 block over bytes, with or without a uuid in its header.
DuzBlockPtr TextureBlock(const QByteArray& payload, const QUuid& uuid = QUuid()) {
  DuzBlockHeaderStruct header;
  header.CompactBlockHeader.BlockId = DuzBlockId_TextureMap;
  header.CompactBlockHeader.DataSize = static_cast<Int32>(payload.size());
  // The flag and the uuid are set together; without them the table has to make up a uuid of its
  // own.
  if (!uuid.isNull()) {
    header.CompactBlockHeader.Flags = DuzBlockFlags_IncludesUuid;
    header.Uuid = uuid;
  }
  return DuzBlockPtr::create(header, payload);
}

// The bytes are taken by value and returned, so calls nest to append several cells. One cell is
// four 4-byte integers and two 4-byte floats, 24 bytes in all.
Bytes Cell(Bytes b, Int32 x, Int32 y, Int32 w, Int32 h, float dx, float dy) {
  return b.i32(x).i32(y).i32(w).i32(h).f32(dx).f32(dy);
}

// Straight-alpha RGBA bytes of an image, row by row.
std::string Rgba(const QImage& image) {
  // An atlas may be decoded to another pixel format or to premultiplied alpha. Converting gives
  // the byte order and straight alpha of Pillow's RGBA, without which equal pictures could differ
  // in bytes.
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  std::string out;
  for (int y = 0; y < rgba.height(); ++y) {
    out.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), static_cast<std::size_t>(rgba.width()) * 4);
  }
  return out;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: a byte of 0x80 or more held in a signed char would be negative and
  // index outside the digits. The digits are lower case to match Python's hex(), so 0xAB becomes
  // "ab".
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST(DuzIconTable, ReadsTheWritersHeaderCellsAndUuid) {
  // The three icons are one placed by the writer, one empty, and one whose cell is given number by
  // number.
  const IconChart chart("[{'theme': 5, 'uuid': '0badc0de-1234-4567-89ab-cdef01234567',"
                        "  'icons': [{'size': [3, 2], 'delta': [-1.5, -2.0]}, {'empty': True},"
                        "            {'cell': [40, 50, 6, 7, 0.25, 0.5]}]}]");
  ASSERT_EQ(chart.blocks.size(), 1u);
  const DuzIconTable table(chart.blocks[0]);
  EXPECT_EQ(table.m_header.ThemeNameIndex, 5u);
  EXPECT_EQ(table.m_header.IconCount, 3);
  ASSERT_EQ(table.m_icons.size(), 3u);
  const TextureInfoStruct& first = table.m_icons[0];
  // The writer places its own cells from x 1, y 1, which leaves a margin of one pixel.
  EXPECT_EQ((std::vector<Int32>{first.OriginX, first.OriginY, first.Width, first.Height}),
            (std::vector<Int32>{1, 1, 3, 2}));
  // The deltas used here are exact in binary floating point, so they can be compared without a
  // tolerance.
  EXPECT_EQ(first.DeltaX, -1.5f);
  EXPECT_EQ(first.DeltaY, -2.0f);
  // An empty icon still takes its place in the list, so the given cell after it stays at index 2.
  EXPECT_EQ(table.m_icons[1].Width + table.m_icons[1].Height, 0);
  const TextureInfoStruct& given = table.m_icons[2];
  EXPECT_EQ((std::vector<Int32>{given.OriginX, given.OriginY, given.Width, given.Height}),
            (std::vector<Int32>{40, 50, 6, 7}));
  EXPECT_EQ(given.DeltaX, 0.25f);
  EXPECT_EQ(given.DeltaY, 0.5f);
  EXPECT_EQ(table.m_uuid, QUuid(QStringLiteral("{0badc0de-1234-4567-89ab-cdef01234567}")));
  EXPECT_FALSE(table.m_uuidWasGenerated);
}

TEST(DuzIconTable, ABlockWithoutUuidGetsANewRandomOneEachTime) {
  // Both tables are built from the same block, which shows that a generated uuid belongs to the
  // table object and is not kept in the block. Such a uuid cannot be used to recognise the same
  // table on a second read.
  const DuzBlockPtr block = TextureBlock(Cell(Bytes().u32(0xFFFFFFFF).i32(1), 0, 0, 1, 1, 0, 0).get());
  const DuzIconTable one(block);
  const DuzIconTable two(block);
  EXPECT_TRUE(one.m_uuidWasGenerated);
  EXPECT_TRUE(two.m_uuidWasGenerated);
  EXPECT_FALSE(one.m_uuid.isNull());
  EXPECT_NE(one.m_uuid, two.m_uuid);
  EXPECT_EQ(one.m_uuid.version(), QUuid::Random);
  EXPECT_EQ(one.m_header.ThemeNameIndex, 0xFFFFFFFFu);
}

TEST(DuzIconTable, BeforeABlockIsReadTheHeaderHoldsNoThemeAndNoIcons) {
  // What the constructor starts from: a refused block leaves nothing else.
  const TextureMapHeaderStruct header;
  EXPECT_EQ(header.ThemeNameIndex, 0xFFFFFFFFu);
  EXPECT_EQ(header.IconCount, 0);
}

TEST(DuzIconTable, RefusesBlocksWhoseCellsDoNotFit) {
  // The payload is an 8-byte header (theme 3, count 2) and two cells of 24 bytes, 56 bytes in all;
  // the case one byte short keeps 55.
  const QByteArray twoCells = Cell(Cell(Bytes().u32(3).i32(2), 0, 0, 1, 1, 0, 0), 1, 0, 1, 1, 0, 0).get();
  struct Case {
    const char* what;
    DuzBlockPtr block;
    std::string error;
  };
  // The extreme counts guard the size arithmetic. In 32 bits the most negative count times 24
  // wraps to 0, which an empty rest would satisfy, and the largest wraps to -24, which is below
  // any length. The count of -1 is followed by ample bytes, so it has to be refused for its sign.
  const Case cases[] = {
      {"no block", DuzBlockPtr(), "Not a texture map table block"},
      {"a colour table", StyleBlock(DuzBlockId_ColorTable, twoCells), "Not a texture map table block"},
      {"7 bytes", TextureBlock(twoCells.left(7)), "Error reading Texture Map Header."},
      {"empty payload", TextureBlock(QByteArray()), "Error reading Texture Map Header."},
      {"one byte short of two cells", TextureBlock(twoCells.left(8 + 48 - 1)), "Error reading Texture Info."},
      {"a count of -1", TextureBlock(Bytes().u32(3).i32(-1).zeros(48).get()), "Error reading Texture Info."},
      {"the most negative count", TextureBlock(Bytes().u32(3).i32(std::numeric_limits<Int32>::min()).get()),
       "Error reading Texture Info."},
      {"the largest count", TextureBlock(Bytes().u32(3).i32(std::numeric_limits<Int32>::max()).zeros(24).get()),
       "Error reading Texture Info."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ThrownBy([&] { DuzIconTable table(c.block); }), c.error);
    // Reading the atlas goes through the same checks with the same messages, so a bad block is
    // refused whichever of the two is called first.
    EXPECT_EQ(ThrownBy([&] { DuzIconTable::GetIconTextureMap(c.block); }), c.error);
  }
  // On the bound: exactly two cells and no atlas; a count of 0 in 8 bytes.
  EXPECT_EQ(DuzIconTable(TextureBlock(twoCells)).m_icons.size(), 2u);
  EXPECT_TRUE(DuzIconTable(TextureBlock(Bytes().u32(3).i32(0).get())).m_icons.empty());
}

TEST(DuzIconTable, TheAtlasIsDecodedFromTheBytesAfterTheCells) {
  // The tables differ in how the atlas is stored, and the blocks come back in this order: index 0
  // the default PNG, 1 a JPEG, 2 bytes that are no image, 3 no atlas at all.
  const IconChart chart("[{'theme': 1, 'icons': [{'size': [3, 2]}, {'size': [2, 4]}]},"
                        " {'theme': 2, 'icons': [{'size': [4, 4]}], 'atlas': 'jpeg'},"
                        " {'theme': 3, 'icons': [{'size': [4, 4]}], 'atlas': 'garbage'},"
                        " {'theme': 4, 'icons': [{'size': [4, 4]}], 'atlas': 'none'}]");
  ASSERT_EQ(chart.blocks.size(), 4u);
  const DuzQImagePtr png = DuzIconTable::GetIconTextureMap(chart.blocks[0]);
  ASSERT_TRUE(png);
  // The width is 1 + 3 + 1 + 2 + 1 = 8, and the height is the tallest icon, 4, plus a pixel above
  // and below.
  EXPECT_EQ(png->size(), QSize(8, 6));  // one row from x 1, one pixel apart, a pixel of margin
  const DuzQImagePtr jpeg = DuzIconTable::GetIconTextureMap(chart.blocks[1]);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->size(), QSize(6, 6));
  // For a missing or undecodable atlas the pointer is set but the image in it is null, so callers
  // have to test isNull() and not just the pointer.
  for (std::size_t k : {std::size_t{2}, std::size_t{3}}) {
    SCOPED_TRACE(k);
    const DuzQImagePtr none = DuzIconTable::GetIconTextureMap(chart.blocks[k]);
    ASSERT_TRUE(none) << "a failed decode still gives an image";
    EXPECT_TRUE(none->isNull());
    // The table itself reads as usual.
    EXPECT_EQ(DuzIconTable(chart.blocks[k]).m_icons.size(), 1u);
  }
}

TEST(DuzIconTable, IconsCutFromTheWritersAtlasEqualPillowsCrops) {
  // Cells inside the atlas, one on its edge and one running past its right and
  // bottom edges (Pillow and the cut both fill what lies outside with 0).
  const std::string tables =
      "[{'theme': 1, 'icons': [{'size': [3, 2]}, {'size': [5, 4]}, {'size': [1, 1]},"
      " {'cell': [0, 0, 3, 3, 0, 0]}, {'cell': [9, 3, 4, 4, 0, 0]}, {'cell': [-2, -1, 3, 3, 0, 0]}]}]\n";
  // The script builds the atlas again from the same icon list and prints one name and one hex
  // string for each cell. Pillow's crop takes two corners rather than a size, hence x + w and y +
  // h.
  const std::string oracle =
      "import io\n"
      "from PIL import Image\n"
      "cells, atlas = P.icon_atlas(tables[0]['icons'])\n"
      "img = Image.open(io.BytesIO(atlas)).convert('RGBA')\n"
      "for i, (x, y, w, h, dx, dy) in enumerate(cells):\n"
      "    print('icon%d' % i, img.crop((x, y, x + w, y + h)).tobytes().hex())\n";
  const IconChart chart(tables, oracle);
  ASSERT_EQ(chart.blocks.size(), 1u);
  // The printed words become a map from "icon0", "icon1" and so on to the hex strings; at() below
  // throws if a crop is missing, so a gap cannot pass unnoticed.
  const auto crops = duz_test::Words(chart.printed);
  const DuzIconTable table(chart.blocks[0]);
  const DuzQImagePtr atlas = DuzIconTable::GetIconTextureMap(chart.blocks[0]);
  ASSERT_TRUE(atlas && !atlas->isNull());
  ASSERT_EQ(table.m_icons.size(), 6u);
  // The last cell, at -2, -1 and 3 x 3, covers columns -2 to 0 and rows -1 to 1, so just its
  // rightmost column in the lower two rows lies on the atlas.
  for (std::size_t i = 0; i < table.m_icons.size(); ++i) {
    SCOPED_TRACE(i);
    const TextureInfoStruct& cell = table.m_icons[i];
    const DuzQImagePtr icon = getIconImage(atlas, cell);
    ASSERT_TRUE(icon);
    // The size stays that of the cell even where the cell runs past the atlas; the part outside is
    // filled, not trimmed.
    EXPECT_EQ(icon->size(), QSize(cell.Width, cell.Height));
    EXPECT_EQ(Hex(Rgba(*icon)), crops.at("icon" + std::to_string(i)));
  }
}

TEST(DuzIconTable, ACutIsRefusedForNoAtlasOrACellNoImageHolds) {
  auto atlas = DuzQImagePtr::create(8, 6, QImage::Format_ARGB32);
  atlas->fill(QColor(10, 20, 30, 40));
  // The deltas are left alone, as this test looks at the origin and size of a cell.
  auto cell = [](Int32 x, Int32 y, Int32 w, Int32 h) {
    TextureInfoStruct c;
    c.OriginX = x;
    c.OriginY = y;
    c.Width = w;
    c.Height = h;
    return c;
  };
  constexpr Int32 kMax = std::numeric_limits<Int32>::max();
  struct Case {
    const char* what;
    TextureInfoStruct cell;
    bool cut;
  };
  // A cell's size must be positive and no larger than the atlas, but its origin may lie far
  // outside. The limit there is the integer range: kMax - 8 plus a width of 8 is exactly kMax and
  // is cut, while kMax - 7 plus 8 would overflow and is refused.
  const Case cases[] = {
      {"the whole atlas", cell(0, 0, 8, 6), true},
      {"one wider than the atlas", cell(0, 0, 9, 1), false},
      {"one taller than the atlas", cell(0, 0, 1, 7), false},
      {"origin plus width the last int", cell(kMax - 8, 0, 8, 6), true},
      {"origin plus width past the last int", cell(kMax - 7, 0, 8, 6), false},
      {"origin plus height past the last int", cell(0, kMax, 1, 1), false},
      {"an empty cell", cell(2, 2, 0, 0), false},
      {"no width", cell(0, 0, 0, 5), false},
      {"a negative width", cell(0, 0, -1, 2), false},
      {"a negative height", cell(0, 0, 2, -1), false},
      {"one pixel", cell(7, 5, 1, 1), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DuzQImagePtr icon = getIconImage(atlas, c.cell);
    ASSERT_TRUE(icon);
    // A refusal is told by a null image behind a valid pointer, the same form a failed decode of
    // the atlas takes.
    EXPECT_EQ(!icon->isNull(), c.cut);
    if (c.cut) {
      EXPECT_EQ(icon->size(), QSize(c.cell.Width, c.cell.Height));
    }
  }
  // A null atlas pointer is accepted as input and gives a null image too, so a caller without an
  // atlas needs no check of its own before cutting.
  const DuzQImagePtr fromNothing = getIconImage(DuzQImagePtr(), cell(0, 0, 1, 1));
  ASSERT_TRUE(fromNothing);
  EXPECT_TRUE(fromNothing->isNull());
}

}  // namespace
