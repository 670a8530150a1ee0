// A chart's layers on charts of our writer: the base layer, records and their
// coverage, indices by position, replacement by id and by name, the z-order
// list and its refusals, the working set's shared flags and z-orders, and
// the text listing.
#include <gtest/gtest.h>

#include <QBuffer>

#include <string>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzLayers.h"

using namespace DuzLib;
using duz_test::ChartFolder;
using duz_test::Q;

namespace duz_layers_test {

// Texts of the layer dictionary: index 0 '' ... 15 'Wrecks'.
const char* const kCharts =
    "T = ['', 'L1', 'Depth', 'L2', 'Aids', 'L3', 'Base Layer', 'BASE_LAYER', 'A_ID', 'B_ID', 'Same', 'v1',\n"
    "     'desc', 'Z1', 'Wrecks']\n"
    "D = R.dictionary_payload(T, R.LANG_ANY)\n"
    "def chart(name, blocks):\n"
    "    c = K.Chart(segment_size=1 << 20)\n"
    "    c.add(1024, bytes(8))\n"
    "    for bid, p in blocks: c.add(bid, p)\n"
    "    save(c, name)\n"
    "def rec(t, idx, name, z, cov=b''):\n"
    "    return R.layer_info_header(t, 3, 5, K.name_guid('l', idx, name), idx, 11, name, 12, z, len(cov),\n"
    "                               4, 1, 2, 13) + cov\n"
    "three = rec(2, 1, 2, 2.5, R.coverage_map({(3, 2)}, 2)) + rec(3, 3, 4, 7.0) + rec(1, 5, 14, 9.0)\n"
    "Z = [(13, 12, 1.5, 7), (2, 0, -2.0, 8)]\n"
    "chart('three.duz', [(1028, D), (1027, three), (1030, R.layer_zorder_block(Z))])\n"
    "chart('nodict.duz', [(1027, three)])\n"
    "chart('base.duz', [(1028, D), (1027, rec(1, 1, 2, 1.0) + rec(1, 7, 6, 4.0))])\n"
    "chart('same.duz', [(1028, D), (1027, rec(1, 9, 10, 1.0) + rec(2, 8, 10, 2.0))])\n"
    "chart('names.duz', [(1028, D), (1027, rec(1, 1, 2, 1.0) + rec(1, 3, 4, 2.0))])\n"
    "chart('zwide.duz', [(1028, D), (1027, three), (1030, R.layer_zorder_block(Z, entry_size=20))])\n"
    "chart('znarrow.duz', [(1028, D), (1027, three), (1030, R.layer_zorder_block(Z, entry_size=12))])\n"
    "chart('zshort.duz', [(1028, D), (1027, three), (1030, R.layer_zorder_block(Z)[:-4])])\n"
    "chart('tail.duz', [(1028, D), (1027, rec(1, 1, 2, 1.0) + bytes([1]))])\n"
    "chart('empty.duz', [(1028, D), (1027, b'')])\n";

// The charts are written once for the suite and each test opens the file it needs again, so the
// layer objects one test changes are not the ones the next test reads.
class Layers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    charts_ = new ChartFolder();
    bool ok = false;
    charts_->Write(kCharts, &ok);
    // ASSERT is allowed here because the function returns nothing. When the charts could not be
    // written, the tests below would fail on missing files and hide the real cause.
    ASSERT_TRUE(ok);
  }
  static void TearDownTestSuite() {
    delete charts_;
    // The pointer is cleared so that a repeated run of the suite, which calls SetUpTestSuite
    // again, does not start from a deleted folder.
    charts_ = nullptr;
  }

  // Builds the layers the way a reader does: open the chart, take InfoOffset from its header, and
  // parse from there. It returns a value, which rules out ASSERT, so a chart that can't be opened
  // is reported by EXPECT and answered with an empty set instead of a null dereference.
  static DuzFileLayers Read(const std::string& name) {
    const auto source = DuzFileSourceFile::Create(Q(charts_->file(name)));
    EXPECT_TRUE(source);
    if (!source) return {};
    DuzFileHeaderStruct header;
    source->GetFileHeader(&header, sizeof header);
    // An offset of 0 or less would give a set without any layers, so a bad header is caught here
    // and not by the later counts.
    EXPECT_GT(header.InfoOffset, 0);
    return DuzFileLayers(header.InfoOffset, source);
  }

  static ChartFolder* charts_;
};
ChartFolder* Layers::charts_ = nullptr;

// Lists the keys in the order the map holds them, so a comparison with a vector checks the sorting
// as well as the names.
std::vector<std::string> Keys(const DuzFileLayers& layers) {
  std::vector<std::string> out;
  for (const auto& k : layers.names()) out.push_back(k.toStdString());
  return out;
}


TEST(LayerInfo, TheBaseLayer) {
  const DuzLayerInfo base;
  EXPECT_EQ(base.id(), "BASE_LAYER");
  EXPECT_EQ(base.name(), "Base Layer");
  EXPECT_TRUE(base.version().isEmpty());
  EXPECT_TRUE(base.description().isEmpty());
  EXPECT_EQ(base.index(), 0);
  EXPECT_EQ(base.layerType(), DuzLayerType_Vector);
  EXPECT_FALSE(base.isTypeRaster());
  EXPECT_EQ(base.zorder(), 0.0f);
  EXPECT_TRUE(base.enabled());
  EXPECT_TRUE(base.tileCoverage().isNull());
  for (const byte b : base.uuid().data) EXPECT_EQ(b, 0);

  // The listing, the base layer lookup and the sorted list all work from m_layers, so a set filled
  // by hand under the layer's id is enough. The listing puts no separator between its fields; one
  // line feed ends the layer.
  DuzFileLayers one;
  const auto layer = DuzLayerInfoPtr::create();
  one.m_layers.insert(layer->id(), layer);
  EXPECT_EQ(one.ToString(), "Layer:Base LayerIndex:0Z-Order0\n");
  EXPECT_EQ(one.baseLayer(), layer);
  EXPECT_EQ(one.zOrderSorted().size(), 1u);
}

// The ENC type counts as raster along with the raster type itself. The comparison goes by z-order
// and is strict: a layer is not less than itself, which a sort needs from its ordering.
TEST(LayerInfo, RasterTypesAndOrder) {
  DuzLayerInfo a;
  a.m_layerType = DuzLayerType_Raster;
  EXPECT_TRUE(a.isTypeRaster());
  a.m_layerType = DuzLayerType_ENC;
  EXPECT_TRUE(a.isTypeRaster());
  a.m_layerType = DuzLayerType_Unknown;
  EXPECT_FALSE(a.isTypeRaster());
  DuzLayerInfo b;
  a.setZOrder(1.0f);
  b.setZOrder(2.0f);
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_FALSE(a < a);
}

// One byte can't fill a record header. The constructor doesn't throw; it leaves the numbers at
// zero and the type Unknown, not the Vector of a default layer, while the enabled flag still
// starts as true.
TEST(LayerInfo, AnUnreadableHeaderLeavesZerosAndTypeUnknown) {
  auto buffer = QSharedPointer<QBuffer>::create();
  buffer->setData(QByteArray(1, '\x01'));
  buffer->open(QIODevice::ReadOnly);
  const DuzLayerInfo layer(buffer, {});
  EXPECT_TRUE(layer.id().isEmpty());
  EXPECT_EQ(layer.layerType(), DuzLayerType_Unknown);
  EXPECT_EQ(layer.zorder(), 0.0f);
  EXPECT_EQ(layer.m_layerZOrders, 0u);
  EXPECT_TRUE(layer.enabled());
}

// Without a usable offset even the built-in base layer is left out, unlike a chart that has the
// info section but yields no records.
TEST_F(Layers, NoOffsetNoLayers) {
  const auto source = DuzFileSourceFile::Create(Q(charts_->file("three.duz")));
  EXPECT_TRUE(DuzFileLayers(0, source).m_layers.isEmpty());
  EXPECT_TRUE(DuzFileLayers(-5, source).m_layers.isEmpty());
}

// Records hold their ids and names only as indices into the dictionary. With no dictionary block
// the three records of this chart are dropped and the built-in base layer remains; an empty record
// block beside a dictionary ends the same way.
TEST_F(Layers, WithoutADictionaryOnlyTheBaseLayer) {
  const DuzFileLayers layers = Read("nodict.duz");
  ASSERT_EQ(layers.m_layers.size(), 1);
  const DuzLayerInfoPtr base = layers.baseLayer();
  ASSERT_TRUE(base);
  EXPECT_EQ(base->name(), "Base Layer");
  EXPECT_EQ(base->index(), 0);
  EXPECT_EQ(base->layerType(), DuzLayerType_Vector);
  EXPECT_TRUE(base->enabled());
  EXPECT_EQ(layers.ToString(), "Layer:Base LayerIndex:0Z-Order0\n");
  EXPECT_EQ(Read("empty.duz").m_layers.size(), 1);
}

TEST_F(Layers, RecordsAreNumberedByPositionAndCarryTheirCoverage) {
  const DuzFileLayers layers = Read("three.duz");
  EXPECT_EQ(Keys(layers), (std::vector<std::string>{"BASE_LAYER", "L1", "L2", "L3"}));
  // The base layer takes index 0 and the records count on from 1 in file order. An unknown id
  // answers -1, which is no layer's index.
  EXPECT_EQ(layers.index("BASE_LAYER"), 0);
  EXPECT_EQ(layers.index("L1"), 1);
  EXPECT_EQ(layers.index("L2"), 2);  // its LayerIdIndex is 3
  EXPECT_EQ(layers.index("L3"), 3);  // its LayerIdIndex is 5
  EXPECT_EQ(layers.index("nothing"), -1);

  // The expected values are those rec() writes into each record: revision 3, flags 5, text 11 as
  // version, text 12 as description, 4 z-orders, zoom levels 1 to 2 and text 13 as the default
  // z-order name.
  const DuzLayerInfoPtr first = layers.m_layers.value("L1");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name(), "Depth");
  EXPECT_EQ(first->version(), "v1");
  EXPECT_EQ(first->description(), "desc");
  EXPECT_EQ(first->layerType(), DuzLayerType_Raster);
  EXPECT_EQ(first->revision(), 3);
  EXPECT_EQ(first->flags(), 5u);
  EXPECT_EQ(first->m_layerZOrders, 4u);
  EXPECT_EQ(first->m_zoomRangeMin, 1);
  EXPECT_EQ(first->m_zoomRangeMax, 2);
  EXPECT_EQ(first->m_defaultZOrderNameIndex, 13u);
  ASSERT_TRUE(first->tileCoverage());
  EXPECT_EQ(first->tileCoverage()->m_depth, 2);
  // A single covered tile at depth 2 counts 3 nodes, not 1, so the count takes in more than the
  // covered tile itself.
  EXPECT_EQ(first->tileCoverage()->CountNodes(), 3);
  EXPECT_TRUE(first->tileCoverage()->ContainsNode(3, 2));
  // The records after the coverage were read from where it ended.
  EXPECT_EQ(layers.m_layers.value("L2")->name(), "Aids");
  EXPECT_EQ(layers.m_layers.value("L3")->name(), "Wrecks");
  EXPECT_TRUE(layers.m_layers.value("L2")->tileCoverage().isNull());

  EXPECT_EQ(layers.zOrder("L2"), 7.0f);
  // The two lookups miss differently: an unknown id gives -1, an index past the last layer gives
  // 0, which is also the base layer's own z-order.
  EXPECT_EQ(layers.zOrder("nothing"), -1.0f);
  EXPECT_EQ(layers.zOrder(3), 9.0f);
  EXPECT_EQ(layers.zOrder(4), 0.0f);
  // Rasters at 2.5 and 7.0 (the ENC layer), a vector at 9.0.
  EXPECT_EQ(layers.MinimumZOrder(), 7.0f);
  // Sorted upward by z-order: the base layer at 0, then 2.5, 7.0 and 9.0.
  const auto sorted = layers.zOrderSorted();
  ASSERT_EQ(sorted.size(), 4u);
  EXPECT_EQ(sorted[0]->id(), "BASE_LAYER");
  EXPECT_EQ(sorted[1]->id(), "L1");
  EXPECT_EQ(sorted[3]->id(), "L3");

  // The entries keep the order of the block and are not sorted by z-order: 1.5 stands before -2.0.
  ASSERT_EQ(layers.m_layerZOrders.m_entries.size(), 2u);
  const auto& e = layers.m_layerZOrders.m_entries;
  EXPECT_EQ(e[0].m_nameIndex, 13u);
  EXPECT_EQ(e[0].m_descriptionIndex, 12u);
  EXPECT_EQ(e[0].m_zOrder, 1.5f);
  EXPECT_EQ(e[0].m_zOrderId, 7);
  EXPECT_EQ(e[1].m_zOrder, -2.0f);
  EXPECT_EQ(e[1].m_zOrderId, 8);
  // Entries carry text indices only, so the list holds on to the dictionary for turning 13 into
  // its text.
  ASSERT_TRUE(layers.m_layerZOrders.m_dictionary);
  EXPECT_EQ(layers.m_layerZOrders.m_dictionary->Lookup(13), "Z1");
}

// Despite its name the method gives the highest z-order among the raster layers, with 0 as its
// floor: 7.0 from rasters at 2.5 and 7.0, 0 when there are only vectors, and 0 for a single raster
// at -3.
TEST_F(Layers, MinimumZOrderWithoutRastersIsZero) {
  EXPECT_EQ(Read("names.duz").MinimumZOrder(), 0.0f);
  DuzFileLayers below;
  auto raster = DuzLayerInfoPtr::create();
  raster->m_layerType = DuzLayerType_Raster;
  raster->m_zorder = -3.0f;
  below.m_layers.insert("r", raster);
  EXPECT_EQ(below.MinimumZOrder(), 0.0f);
}

// The map is keyed by id, so the second record, whose id text is BASE_LAYER, takes the place of
// the built-in layer. Two layers remain instead of three, and the base layer then has index 2, not
// 0.
TEST_F(Layers, ARecordNamedBaseLayerReplacesIt) {
  const DuzFileLayers layers = Read("base.duz");
  ASSERT_EQ(layers.m_layers.size(), 2);
  const DuzLayerInfoPtr base = layers.baseLayer();
  ASSERT_TRUE(base);
  EXPECT_EQ(base->index(), 2);
  EXPECT_EQ(base->zorder(), 4.0f);
  EXPECT_EQ(base->name(), "Base Layer");
}

// The working set is keyed by name and filled in the order of the file set's ids. A_ID, BASE_LAYER
// and B_ID come in that order, so B_ID overwrites A_ID under their common name and three layers
// become two.
TEST_F(Layers, TwoLayersOfOneNameLeaveTheOneWhoseIdSortsLast) {
  const DuzFileLayers file = Read("same.duz");
  EXPECT_EQ(file.m_layers.size(), 3);
  const DuzTileLayers tiles(file);
  EXPECT_EQ(tiles.m_layers.size(), 2);
  ASSERT_TRUE(tiles.m_layers.value("Same"));
  EXPECT_EQ(tiles.m_layers.value("Same")->id(), "B_ID");
  EXPECT_EQ(tiles.index("Same"), 1);  // B_ID is the first record
  EXPECT_TRUE(tiles.m_layerZOrders.m_entries.empty());
}

// By id Depth (L1) would come before Aids (L2); keyed by name, Aids comes first.
TEST_F(Layers, NamesAreInOrder) {
  const DuzTileLayers tiles(Read("names.duz"));
  EXPECT_EQ(Keys(tiles), (std::vector<std::string>{"Aids", "Base Layer", "Depth"}));
}

TEST_F(Layers, ZOrderEntriesOfAnotherSizeTakeTheirFirstSixteenBytes) {
  // The step from entry to entry is the size the block states, not 16. With 20 bytes each, the
  // last four are skipped and the second entry is still read from its own start.
  const auto wide = Read("zwide.duz").m_layerZOrders.m_entries;
  ASSERT_EQ(wide.size(), 2u);
  EXPECT_EQ(wide[0].m_zOrderId, 7);
  EXPECT_EQ(wide[1].m_nameIndex, 2u);
  EXPECT_EQ(wide[1].m_zOrder, -2.0f);
  EXPECT_EQ(wide[1].m_zOrderId, 8);
  // With 12 bytes each, the z-order id is missing. It reads as 0 and is not taken from the
  // following bytes, which would give entry 0 the id 2, the name index of entry 1.
  const auto narrow = Read("znarrow.duz").m_layerZOrders.m_entries;
  ASSERT_EQ(narrow.size(), 2u);
  EXPECT_EQ(narrow[0].m_zOrder, 1.5f);
  EXPECT_EQ(narrow[0].m_zOrderId, 0);
  EXPECT_EQ(narrow[1].m_nameIndex, 2u);
  EXPECT_EQ(narrow[1].m_zOrderId, 0);
}

// Two entries of 16 bytes need 32 and the block lacks the last 4. The complete first entry is
// dropped too, but the three records and the base layer are unaffected.
TEST_F(Layers, AZOrderBlockTooShortForItsCountLeavesTheListEmpty) {
  const DuzFileLayers layers = Read("zshort.duz");
  EXPECT_TRUE(layers.m_layerZOrders.m_entries.empty());
  EXPECT_EQ(layers.m_layers.size(), 4);
}

// The byte left over after the first record can't hold a header, yet it becomes a layer of its
// own: it takes the next index, 2, and sits under the empty id.
TEST_F(Layers, ARecordWithoutAReadableHeaderStillCounts) {
  const DuzFileLayers layers = Read("tail.duz");
  ASSERT_EQ(layers.m_layers.size(), 3);
  ASSERT_TRUE(layers.m_layers.contains(""));
  EXPECT_EQ(layers.m_layers.value("")->index(), 2);
  EXPECT_EQ(layers.m_layers.value("")->layerType(), DuzLayerType_Unknown);
}

TEST_F(Layers, TheWorkingSetSharesItsLayerObjects) {
  const DuzFileLayers file = Read("three.duz");
  // The working set copies pointers and not layers. A flag or z-order set through it therefore
  // shows in the file's set, and also in a copy taken earlier.
  DuzTileLayers tiles(file);
  const DuzFileLayers before = tiles;  // a copy taken before the change
  tiles.setEnabled(2, false);
  EXPECT_FALSE(tiles.enabled(2));
  EXPECT_FALSE(tiles.enabled("Aids"));
  EXPECT_FALSE(before.m_layers.value("Aids")->enabled());
  EXPECT_FALSE(file.m_layers.value("L2")->enabled());
  EXPECT_TRUE(tiles.enabled(1));
  // An index or name that isn't there counts as disabled.
  EXPECT_FALSE(tiles.enabled(9));
  EXPECT_FALSE(tiles.enabled("nothing"));

  tiles.setZOrder("Depth", 4.5f);
  EXPECT_EQ(file.zOrder("L1"), 4.5f);
  tiles.setZOrder(3, -1.5f);
  EXPECT_EQ(before.zOrder("Wrecks"), -1.5f);
  // Setting a value on an unknown name or index does nothing; in particular it adds no entry to
  // the map, so the count stays at 4.
  tiles.setZOrder("nothing", 1.0f);
  tiles.setEnabled("nothing", false);
  tiles.setEnabled(9, false);
  EXPECT_EQ(tiles.m_layers.size(), 4);

  tiles.setEnabled("Depth", false);
  // Aids was switched off by index and Depth by name; both must be on again, seen here through the
  // file's set.
  tiles.setEnabledAll();
  for (const auto& layer : file.m_layers) EXPECT_TRUE(layer->enabled());
}

TEST(LayerZOrders, RefusesAnotherBlockAndShortEntries) {
  // The block's id is checked, so eight zero bytes under a different id are refused with an
  // exception and don't pass as an empty list.
  const auto other = DuzBlockPtr::create(QByteArray(8, '\0'), DuzBlockId_LayerZOrdersDisabled, DuzBlockFlags_None, 0);
  try {
    DuzLayerZOrders(other, {});
    ADD_FAILURE() << "no exception";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Not a layer z-orders block!");
  }
  auto buffer = QSharedPointer<QBuffer>::create();
  // One byte less than the 16 an entry takes. Read from a device, a short entry throws.
  buffer->setData(QByteArray(15, '\0'));
  buffer->open(QIODevice::ReadOnly);
  try {
    DuzLayerZOrderEntry(buffer, 16);
    ADD_FAILURE() << "no exception";
  } catch (const DuzException& e) {
    EXPECT_STREQ(e.what(), "Size mismatch in DuzLayerZOrderEntry");
  }
  // The explicit length keeps the zero bytes, at which a plain C string would end. The two bytes
  // added behind show that the constructor moves the offset by one entry and leaves the rest
  // alone.
  const QByteArray bytes = QByteArray("\x01\0\0\0\x02\0\0\0\0\0\xc0\x3f\x09\0\0\0", 16) + "xx";
  int offset = 0;
  const DuzLayerZOrderEntry entry(bytes, &offset);
  EXPECT_EQ(offset, 16);
  EXPECT_EQ(entry.m_nameIndex, 1u);
  EXPECT_EQ(entry.m_descriptionIndex, 2u);
  EXPECT_EQ(entry.m_zOrder, 1.5f);
  EXPECT_EQ(entry.m_zOrderId, 9);
}

}  // namespace duz_layers_test
