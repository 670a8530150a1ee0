// The chart object on charts of our chart writer: what creation reads, the
// three kinds of tile index and the repeated search without one, frame tiles
// across the date line, layered frame tiles and their distance map, the
// chart-level layer operations and the empty chart object.
#include <gtest/gtest.h>

#include <QRectF>

#include <map>
#include <string>
#include <vector>

#include "support/duz_counting_source.h"
#include "support/tile_filter_double.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzQuadTree.h"
#include "tovrine/DuzTileIndexQuadTree.h"

using namespace DuzLib;
using test_support::DuzCountingSource;
using test_support::TileFilterDouble;

namespace duz_file_test {

// card.duz: a card chart (no layer blocks) with a presentation chain and the
//   quad tree root (layers 1 and 2) -> A (0, 0, 1) layer 1, B (1, 0, 1)
//   layer 2, C (1, 1, 1) layer 1.
// tileindex.duz: a tiles chain whose second block is a tile-index node.
// noindex.duz: a tiles chain without an index block.
// nodict.duz: no dictionary chain.
// layers.duz: a basemap whose quad tree is a lone root with layers 1 and 2;
//   layer records B (id B_ID, index 1), A (id A_ID, index 2), C (index 3).
// names.duz: layers Depth and Aids; nolayerdict.duz: records without their
//   dictionary block.
const char* const kCharts =
    "def chart(name, blocks, family=0x00030001):\n"
    "    c = K.Chart(segment_size=1 << 20, header_fields={'ProductFamily': family})\n"
    "    offsets = {}\n"
    "    for bid, p, chain in blocks:\n"
    "        offsets[bid] = c.add(bid, p, chain=chain).offset\n"
    "    save(c, name)\n"
    "    return offsets\n"
    "D = (3, R.dictionary_payload(['', 'x']), 'auto')\n"
    "N = R.quad_tree_node\n"
    "tree = N([36, 64, -1, 92], [(1, 100), (2, 200)]) + N([-1] * 4, [(1, 110)]) + N([-1] * 4, [(2, 120)])"
    " + N([-1] * 4, [(1, 130)])\n"
    "chart('card.duz', [D, (768, bytes(8), 'auto'), (6, tree, 'auto')])\n"
    "o = chart('tileindex.duz', [D, (1, bytes(4), 'tiles'), (4, R.tile_index_node([0] * 4, [(1, 0, 5)]), 'auto')])\n"
    "print('tileindex', o[4])\n"
    "chart('noindex.duz', [D, (1, bytes(4), 'tiles'), (2, bytes(4), 'tiles')])\n"
    "chart('nodict.duz', [(6, tree, 'auto')])\n"
    "T = ['', 'B', 'B_ID', 'A', 'A_ID', 'C', 'C_ID', 'Depth', 'Aids', 'v']\n"
    "def rec(idx, name, z):\n"
    "    return R.layer_info_header(1, 0, 0, K.name_guid('l', idx), idx, 9, name, 0, z, 0, 0, 0, 0, 0)\n"
    "LD = (1028, R.dictionary_payload(T, R.LANG_ANY), 'auto')\n"
    "root = N([-1] * 4, [(1, 10), (2, 20)])\n"
    "chart('layers.duz', [D, LD, (1027, rec(2, 1, 1.0) + rec(4, 3, 2.0) + rec(6, 5, 3.0), 'auto'), (6, root, 'auto')],"
    " family=0)\n"
    "chart('names.duz', [D, LD, (1027, rec(2, 7, 1.0) + rec(4, 8, 2.0), 'auto')])\n"
    "chart('nolayerdict.duz', [D, (1027, rec(2, 1, 1.0), 'auto')])\n";

class ChartObject : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    charts_ = new duz_test::ChartFolder();
    bool ok = false;
    printed_ = new std::map<std::string, std::string>(duz_test::Words(charts_->Write(kCharts, &ok)));
    ASSERT_TRUE(ok);
  }
  static void TearDownTestSuite() {
    delete charts_;
    charts_ = nullptr;
    delete printed_;
    printed_ = nullptr;
  }

  static DuzFileSourcePtr Source(const std::string& name) {
    return DuzFileSourceFile::Create(duz_test::Q(charts_->file(name)));
  }
  static DuzFilePtr Open(const std::string& name) { return DuzFile::Create(Source(name)); }
  static QSharedPointer<TileFilterDouble> Filter(QRectF rect, int maxLevel, bool etow = false, bool wtoe = false) {
    return QSharedPointer<TileFilterDouble>::create(rect, maxLevel, QPointF(0.5, 0.5), etow, wtoe);
  }

  static duz_test::ChartFolder* charts_;
  static std::map<std::string, std::string>* printed_;
};
duz_test::ChartFolder* ChartObject::charts_ = nullptr;
std::map<std::string, std::string>* ChartObject::printed_ = nullptr;

std::vector<std::string> Frames(const std::vector<DuzFrameTilePtr>& tiles) {
  std::vector<std::string> out;
  for (const auto& t : tiles) out.push_back(t->getFrameTileId().ToString().toStdString());
  return out;
}

std::vector<std::string> Strings(const std::vector<QString>& texts) {
  std::vector<std::string> out;
  for (const auto& t : texts) out.push_back(t.toStdString());
  return out;
}

TEST_F(ChartObject, CreationReadsHeaderDictionaryAndIndexButNoPresentation) {
  const auto counting = QSharedPointer<DuzCountingSource>::create(Source("card.duz"));
  const DuzFilePtr file = DuzFile::Create(counting);
  ASSERT_TRUE(file);
  EXPECT_GT(file->m_fileHeader.PresentationOffset, 0);
  // Without a "default_theme" no presentation block is read; nothing else
  // walks a chain at creation either (the chart has no tide chain).
  EXPECT_EQ(counting->walks.count(file->m_fileHeader.PresentationOffset), 0U);
  EXPECT_TRUE(counting->walks.empty());
  EXPECT_EQ(counting->quadTreeLookups, 1);
  EXPECT_TRUE(file->m_dictionary);
  EXPECT_EQ(file->m_dictionary, counting->GetDictionary());
  EXPECT_EQ(file->m_pfileSource, counting);
  EXPECT_EQ(file->m_self.toStrongRef(), file);
  EXPECT_TRUE(file->m_quadTree.dynamicCast<DuzQuadTree>());
  // The index is kept: no new search.
  EXPECT_EQ(file->GetQuadTree(), file->m_quadTree);
  EXPECT_EQ(counting->quadTreeLookups, 1);
  EXPECT_EQ(file->TileSize(), static_cast<int>(file->m_fileHeader.TileSize));
  // Its version has a tide chain reader, without stations.
  EXPECT_EQ(file->GetTideStationCount(), 0);
  // The tree refers back to the chart weakly.
  EXPECT_EQ(file->m_quadTree.dynamicCast<DuzQuadTree>()->m_file.toStrongRef(), file);
}

TEST_F(ChartObject, TheThreeKindsOfIndex) {
  const auto tileIndex = Open("tileindex.duz")->GetQuadTree().dynamicCast<DuzTileIndexQuadTree>();
  ASSERT_TRUE(tileIndex);
  EXPECT_EQ(tileIndex->m_rootOffset, duz_test::At(*printed_, "tileindex"));
  EXPECT_EQ(tileIndex->getNode(DuzTileId::Root(), 1)->getLayerOffset(1), 5);

  // Neither block: null, and every call searches the chain again.
  const auto counting = QSharedPointer<DuzCountingSource>::create(Source("noindex.duz"));
  const DuzFilePtr none = DuzFile::Create(counting);
  EXPECT_TRUE(none->m_quadTree.isNull());
  EXPECT_EQ(counting->quadTreeLookups, 1);
  EXPECT_EQ(counting->blockHeaderReads, 2);
  EXPECT_TRUE(none->GetQuadTree().isNull());
  EXPECT_TRUE(none->GetQuadTree().isNull());
  EXPECT_EQ(counting->quadTreeLookups, 3);
  EXPECT_EQ(counting->blockHeaderReads, 6);
  // Without an index: no frame tiles.
  EXPECT_TRUE(none->GetFrameTiles(Filter(QRectF(0, 0, 1, 1), 2), 1).empty());
  QMultiMap<float, DuzTileId> distances;
  EXPECT_TRUE(none->GetLayeredFrameTiles(Filter(QRectF(0, 0, 1, 1), 2), distances).empty());
  EXPECT_TRUE(distances.isEmpty());
}

TEST_F(ChartObject, WithoutADictionaryNoChart) {
  EXPECT_EQ(duz_test::ThrownBy([] { Open("nodict.duz"); }), "Dictionary not found");
}

TEST_F(ChartObject, FrameTilesAcrossTheDateLine) {
  const DuzFilePtr file = Open("card.duz");
  const QRectF wide(-1, 0, 3, 1);
  const auto part = [&](int x, QSharedPointer<TileFilterDouble> filter) {
    DuzTileId root(x, 0, 0);
    return Frames(file->m_quadTree->GetFrameTiles(filter, 1, root));
  };
  const struct {
    bool etow, wtoe;
    std::vector<int> roots;
  } cases[] = {{false, false, {0}}, {true, false, {0, -1}}, {false, true, {0, 1}}, {true, true, {0, -1, 1}}};
  for (const auto& c : cases) {
    const auto filter = Filter(wide, 1, c.etow, c.wtoe);
    std::vector<std::string> expected;
    for (const int x : c.roots) {
      const auto more = part(x, filter);
      EXPECT_EQ(more.size(), 2U);
      expected.insert(expected.end(), more.begin(), more.end());
    }
    EXPECT_EQ(Frames(file->GetFrameTiles(filter, 1)), expected);
  }
  // The root selection's tiles come first, nearest first.
  const auto tiles = file->GetFrameTiles(Filter(wide, 1, true, true), 1);
  ASSERT_EQ(tiles.size(), 6U);
  EXPECT_EQ(tiles[0]->getFrameTileId().GetX(), 0);
  EXPECT_EQ(tiles[2]->getFrameTileId().GetX() >> 1, -1);
  EXPECT_EQ(tiles[4]->getFrameTileId().GetX() >> 1, 1);
}

TEST_F(ChartObject, LayeredFrameTilesByLayerName) {
  const DuzFilePtr file = Open("layers.duz");
  // Root (0, 0, 0) at distance 0 and its western copy at 0.25, for layers B
  // (1) and A (2); the base layer (0) and C (3) have no tiles.
  const auto filter = Filter(QRectF(-1, 0, 2, 1), 0, true, false);
  QMultiMap<float, DuzTileId> distances;
  distances.insert(9.0F, DuzTileId(5, 5, 5));
  const auto maps = file->GetLayeredFrameTiles(filter, distances);
  ASSERT_EQ(maps.size(), 2U);
  ASSERT_EQ(maps[0].size(), 1);
  ASSERT_EQ(maps[1].size(), 1);
  EXPECT_EQ(maps[0].firstKey().m_layer, 2);  // A
  EXPECT_EQ(maps[1].firstKey().m_layer, 1);  // B
  // The two copies share one key; the later (western) one stays.
  EXPECT_EQ(maps[0].first()->getFrameTileId().GetX(), -1);
  EXPECT_EQ(maps[0].first()->getOffset(), 20);
  EXPECT_EQ(maps[1].first()->getOffset(), 10);
  // One id at two distances: two entries, however many layers gave them.
  EXPECT_EQ(distances.size(), 3);
  EXPECT_EQ(distances.values(0.0F).size(), 1);
  EXPECT_EQ(distances.values(0.25F).size(), 1);
  EXPECT_EQ(distances.value(9.0F), DuzTileId(5, 5, 5));

  // A disabled layer gives nothing.
  file->setLayerDisabled(QStringLiteral("A"));
  QMultiMap<float, DuzTileId> again;
  const auto onlyB = file->GetLayeredFrameTiles(filter, again);
  ASSERT_EQ(onlyB.size(), 1U);
  EXPECT_EQ(onlyB[0].firstKey().m_layer, 1);
  EXPECT_EQ(again.size(), 2);
  file->setLayersEnabled();
  EXPECT_EQ(file->GetLayeredFrameTiles(filter, again).size(), 2U);
}

TEST_F(ChartObject, ChartLevelLayerOperations) {
  const DuzFilePtr file = Open("layers.duz");
  // Loaded on first use.
  EXPECT_TRUE(file->m_layers.m_layers.isEmpty());
  EXPECT_EQ(file->GetTileLayerCount(), 4);
  EXPECT_EQ(Strings(file->GetTileLayerNames()), (std::vector<std::string>{"A", "B", "Base Layer", "C"}));
  EXPECT_EQ(file->GetLayerIndex("Base Layer"), 0);
  EXPECT_EQ(file->GetLayerIndex("B"), 1);
  EXPECT_EQ(file->GetLayerIndex("A"), 2);
  EXPECT_EQ(file->GetLayerIndex("C"), 3);
  EXPECT_EQ(file->GetLayerIndex("B_ID"), -1);
  EXPECT_EQ(file->GetLayerZOrder("A"), 2.0F);
  EXPECT_EQ(file->GetLayerZOrder(3), 3.0F);
  EXPECT_EQ(file->GetLayerZOrder("Nothing"), -1.0F);
  EXPECT_EQ(file->GetLayerZOrder(9), 0.0F);

  // Changes go through shared layer objects: a copy taken before sees them,
  // and so do the file layers.
  const DuzFileLayers before = file->GetTileLayers();
  file->setLayerDisabled(2);
  EXPECT_FALSE(file->layerEnabled(2));
  EXPECT_FALSE(before.m_layers.value("A")->enabled());
  EXPECT_FALSE(file->m_fileLayers.m_layers.value("A_ID")->enabled());
  EXPECT_TRUE(file->layerEnabled(1));
  file->setLayerEnabled("A");
  EXPECT_TRUE(file->layerEnabled(2));
  file->setLayerDisabled("B");
  file->setLayerDisabled(0);
  EXPECT_FALSE(file->layerEnabled(1));
  EXPECT_FALSE(file->layerEnabled(0));
  file->setLayerEnabled(1);
  EXPECT_TRUE(file->layerEnabled(1));
  EXPECT_FALSE(file->layerEnabled(7));
  file->setZOrder("C", 5.5F);
  file->setZOrder(1, 6.5F);
  EXPECT_EQ(file->GetLayerZOrder(3), 5.5F);
  EXPECT_EQ(file->GetLayerZOrder("B"), 6.5F);
  file->setZOrder("Nothing", 1.0F);
  EXPECT_EQ(file->GetTileLayerCount(), 4);

  // A reset rebuilds the set but keeps what was changed (shared objects);
  // reading the blocks again starts afresh.
  file->resetTileLayers();
  EXPECT_FALSE(file->layerEnabled(0));
  EXPECT_EQ(file->GetLayerZOrder("B"), 6.5F);
  file->setLayersEnabled();
  EXPECT_TRUE(file->layerEnabled(0));
  file->setLayerDisabled(3);
  file->loadLayerInfo();
  EXPECT_TRUE(file->layerEnabled(3));
  EXPECT_EQ(file->GetLayerZOrder("B"), 1.0F);
}

TEST_F(ChartObject, LayerNamesAndTheLoneBaseLayer) {
  EXPECT_EQ(Strings(Open("names.duz")->GetTileLayerNames()),
            (std::vector<std::string>{"Aids", "Base Layer", "Depth"}));

  // Records without the layer dictionary: the base layer alone.
  const DuzFilePtr lone = Open("nolayerdict.duz");
  ASSERT_EQ(lone->GetTileLayerCount(), 1);
  const DuzLayerInfoPtr base = lone->GetTileLayers().m_layers.value("Base Layer");
  ASSERT_TRUE(base);
  EXPECT_EQ(base->id(), "BASE_LAYER");
  EXPECT_EQ(base->index(), 0);
  EXPECT_EQ(base->layerType(), DuzLayerType_Vector);
  EXPECT_EQ(base->zorder(), 0.0F);
  EXPECT_TRUE(base->enabled());
  EXPECT_EQ(lone->GetTileLayers().ToString(), "Layer:Base LayerIndex:0Z-Order0\n");

  // No layer chain: no layers at all, and every lookup answers none.
  const DuzFilePtr card = Open("card.duz");
  EXPECT_EQ(card->m_fileHeader.InfoOffset, 0);
  EXPECT_EQ(card->GetTileLayerCount(), 0);
  EXPECT_TRUE(card->GetTileLayerNames().empty());
  EXPECT_EQ(card->GetLayerIndex("Base Layer"), -1);
  EXPECT_EQ(card->GetLayerZOrder("Base Layer"), -1.0F);
  EXPECT_EQ(card->GetLayerZOrder(0), 0.0F);
  EXPECT_FALSE(card->layerEnabled(0));
  QMultiMap<float, DuzTileId> distances;
  EXPECT_TRUE(card->GetLayeredFrameTiles(Filter(QRectF(0, 0, 1, 1), 1), distances).empty());
}

TEST_F(ChartObject, EmptyChartObjects) {
  for (const DuzFilePtr& file : {DuzFile::Create(), DuzFile::Create(DuzFileSourcePtr())}) {
    ASSERT_TRUE(file);
    EXPECT_EQ(file->m_self.toStrongRef(), file);
    EXPECT_TRUE(file->m_pfileSource.isNull());
    EXPECT_TRUE(file->m_dictionary.isNull());
    EXPECT_TRUE(file->GetQuadTree().isNull());
    EXPECT_EQ(file->TileSize(), 0);
    EXPECT_TRUE(file->GetFrameTiles(Filter(QRectF(0, 0, 1, 1), 1), 0).empty());
    QMultiMap<float, DuzTileId> distances;
    EXPECT_TRUE(file->GetLayeredFrameTiles(Filter(QRectF(0, 0, 1, 1), 1), distances).empty());
    EXPECT_EQ(file->GetTileLayerCount(), 0);
    EXPECT_EQ(file->GetLayerIndex("Base Layer"), -1);
    EXPECT_EQ(file->GetTideStationCount(), 0);
  }
}

TEST_F(ChartObject, FileHeaderOfAPath) {
  const DuzFileHeaderPtr header = DuzFile::getFileHeader(duz_test::Q(charts_->file("card.duz")));
  ASSERT_TRUE(header);
  EXPECT_EQ(header->TileOffset, Open("card.duz")->m_fileHeader.TileOffset);
  EXPECT_EQ(header->ProductFamily, 0x00030001U);
  EXPECT_EQ(duz_test::ThrownBy([] { DuzFile::getFileHeader(duz_test::Q(charts_->file("missing.duz"))); }),
            "File/Version error.");
}

}  // namespace duz_file_test
