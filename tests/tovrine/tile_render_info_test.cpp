// The tile render info: what it stores, its two text forms, its debug line,
// and that the frame tile it hands out outlives it.
#include <gtest/gtest.h>

#include <QWeakPointer>

#include "support/frame_tile_double.h"
#include "tovrine/TileRenderInfo.h"
#include "tovrine/duz_style_blocks.h"

using DuzLib::DuzFrameTilePtr;
using DuzLib::DuzTileId;
using DuzLib::DuzTileRenderInfoPtr;
using DuzLib::TileRenderInfo;

namespace {

TEST(TileRenderInfoTest, WithoutAFrameTile) {
  const TileRenderInfo info(3, 4096, DuzFrameTilePtr());
  EXPECT_EQ(info.layer(), 3);
  EXPECT_EQ(info.blockOffset(), 4096);
  EXPECT_TRUE(info.frameTilePtr().isNull());
  EXPECT_FALSE(info.isFrameTileSet());
  EXPECT_EQ(info.ToString(), QStringLiteral("No Frame Tile. Layer: 3 | Offset: 4096"));
  // Layer and offset are printed as plain signed numbers: negatives keep their sign, and
  // 4294967296, which is 2 to the 32nd, would come out as 0 if the offset passed through 32 bits.
  const struct {
    int layer;
    DuzLib::Int64 offset;
    const char* text;
  } cases[] = {
      {-1, 0, "No Frame Tile. Layer: -1 | Offset: 0"},
      {0, 4294967296LL, "No Frame Tile. Layer: 0 | Offset: 4294967296"},
      {7, -5, "No Frame Tile. Layer: 7 | Offset: -5"},
      {2147483647, 9223372036854775807LL, "No Frame Tile. Layer: 2147483647 | Offset: 9223372036854775807"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TileRenderInfo(c.layer, c.offset, DuzFrameTilePtr()).ToString(), QString::fromLatin1(c.text));
  }
}

TEST(TileRenderInfoTest, WithAFrameTile) {
  // Both ids are equal here, so this text cannot show a swap of the two; the tile with different
  // ids below does.
  const DuzFrameTilePtr tile(new test_support::FrameTileDouble(DuzTileId(5, 7, 4), DuzTileId(5, 7, 4)));
  const DuzTileRenderInfoPtr info(new TileRenderInfo(2, 1234, tile));
  EXPECT_EQ(info->frameTilePtr(), tile);
  EXPECT_EQ(info->ToString(),
            QStringLiteral("Frame Tile source id: (5, 7) [4] | Frame tile id: (5, 7) [4] | Layer: 2 | Offset: 1234 |"));
  // The double takes the source id first, then the frame tile id. The third number of an id is the
  // one printed in brackets, so (1, 1, 2) becomes "(1, 1) [2]".
  const DuzFrameTilePtr sub(new test_support::FrameTileDouble(DuzTileId(1, 1, 2), DuzTileId(-3, 6, 4)));
  EXPECT_EQ(TileRenderInfo(0, 4294967296LL, sub).ToString(),
            QStringLiteral("Frame Tile source id: (1, 1) [2] | Frame tile id: (-3, 6) [4] | Layer: 0 | Offset: "
                           "4294967296 |"));

  // The constructor that takes just a tile leaves layer and offset at zero.
  const TileRenderInfo alone(tile);
  EXPECT_EQ(alone.layer(), 0);
  EXPECT_EQ(alone.blockOffset(), 0);
  EXPECT_TRUE(alone.isFrameTileSet());
  EXPECT_EQ(alone.frameTilePtr(), tile);
  // Braces are needed: with parentheses this line would declare a function named `empty` instead
  // of an object.
  const TileRenderInfo empty{DuzFrameTilePtr()};
  EXPECT_FALSE(empty.isFrameTileSet());
  EXPECT_EQ(empty.ToString(), QStringLiteral("No Frame Tile. Layer: 0 | Offset: 0"));
}

TEST(TileRenderInfoTest, FrameTileOutlivesTheInfo) {
  // A weak pointer sees whether the tile is still alive without keeping it so.
  QWeakPointer<DuzLib::DuzFrameTileInterface> watch;
  DuzFrameTilePtr kept;
  {
    DuzFrameTilePtr tile(new test_support::FrameTileDouble(DuzTileId(5, 7, 4), DuzTileId(5, 7, 4)));
    watch = tile;
    DuzTileRenderInfoPtr info(new TileRenderInfo(2, 1234, tile));
    // Dropping the test's own reference leaves the info as the owner, which the next check relies
    // on.
    tile.reset();
    EXPECT_FALSE(watch.isNull());  // the info holds it
    // This second reference is taken before the block ends and the info is destroyed; without it
    // the tile would go too.
    kept = info->frameTilePtr();
  }
  // Fatal, since the next line goes through the pointer.
  ASSERT_FALSE(watch.isNull());
  EXPECT_EQ(kept->getFrameTileId().GetX(), 5);
  kept.reset();
  EXPECT_TRUE(watch.isNull());  // and releases it with the last reference
}

TEST(TileRenderInfoTest, DebugDisplay) {
  // The capture has to stand before the first DebugDisplay call for that line to be caught.
  duz_test::QtMessages capture;
  TileRenderInfo(3, 4096, DuzFrameTilePtr()).DebugDisplay();
  const DuzFrameTilePtr tile(new test_support::FrameTileDouble(DuzTileId(5, 7, 4), DuzTileId(6, 8, 5)));
  TileRenderInfo(2, 4294967296LL, tile).DebugDisplay();
  const QStringList lines = duz_test::QtMessages::Lines();
  // One line for each of the two calls; the check also guards the indexing below.
  ASSERT_EQ(lines.size(), 2);
  // QDebug puts a space between streamed items, which doubles the space after each label, and it
  // prints a QString in quotes. This text therefore differs from that of ToString.
  EXPECT_EQ(lines[0], QStringLiteral("No Frame Tile. layer:  3  offset:  4096"));
  EXPECT_EQ(lines[1], QStringLiteral("Frame Tile source id:  \"(5, 7) [4]\" Frame tile id \"(6, 8) [5]\" layer:  2  "
                                     "offset:  4294967296"));
}

}  // namespace
