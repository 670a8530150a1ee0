// Our chart writer (tools/duzgen) and the engine's record readers agree on
// the byte images: records the writer packs, stored shorter or longer than
// the readers' structures, read back field by field.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "support/test_paths.h"
#include "tests/tovrine/duz_bytes.h"
#include "tovrine/DuzFileStructs.h"

using namespace DuzLib;
using duz_test::OpenBuffer;

namespace {

// Each line "name hex" of the writer's packing of the records below.
std::map<std::string, QByteArray> WriterRecords() {
  // Python is given the writer's folder as its first argument and puts it first on the import
  // path, so `records` comes from there. The dictionary is built whole before the first line is
  // printed, so one packing call that raises leaves no output at all. The text must hold no single
  // quote, since the shell command below wraps it in them.
  const std::string script =
      "import sys; sys.path.insert(0, sys.argv[1]); import records as R\n"
      "out = {\n"
      " \"tile28\": R.vector_tile_header(R.U16, 4, [40, 41, 42, 43, 44, 45, 46, 47, 48], 28),\n"
      " \"tile44\": R.vector_tile_header(R.U32, 0, [1, 2, 3, 4, 5, 6, 7, 8, 9], 44),\n"
      " \"sounding16\": R.sounding(R.U16, 100, 200, -5),\n"
      " \"sounding8\": R.sounding(R.U8, 7, 9, 123456),\n"
      " \"definition16\": R.feature_definition_header(name_index=3, attribution_index=4, priority=1.5,\n"
      "     feature_type=2, header_size=16),\n"
      " \"definition80\": R.feature_definition_header(feature_type=2, point=5, min_level=1, max_level=7,\n"
      "     categories=9, zorder=2.5, source_id=75, data_credit_index=11, header_size=80),\n"
      " \"layer40\": R.layer_info_header(3, 2, 1, None, 10, 11, 12, 13, 4.5, 99, 98, 2, 9, 14, header_size=40),\n"
      " \"layer60\": R.layer_info_header(3, 2, 1, None, 10, 11, 12, 13, 4.5, 99, 98, 2, 9, 14),\n"
      " \"zorder12\": R.layer_zorder_block([], header_size=12),\n"
      " \"key\": R.tile_key(3, 4096),\n"
      " \"node\": R.quad_tree_node([24, -1, 0, 7], [(1, 2)]),\n"
      " \"pointer\": R.tile_pointer(2, 5, 1 << 40),\n"
      " \"object\": R.vector_object(7, 3, 4, 0x45, R.AREA),\n"
      " \"attribute\": R.attribute_struct(4, 0x0602),\n"
      " \"feature\": R.feature_struct(0x12, 96, 7),\n"
      " \"dictionary\": R.dictionary_header(5),\n"
      "}\n"
      "for k, v in out.items(): print(k, v.hex())\n";
  // Single quotes keep the shell from touching the double quotes, parentheses and newlines of the
  // script. After `-c`, the folder arrives as `sys.argv[1]`.
  const std::string command = "/usr/bin/python3 -c '" + script + "' '" + std::string(TORVEX_SOURCE_DIR) + "/tools/duzgen'";
  std::map<std::string, QByteArray> records;
  FILE* p = ::popen(command.c_str(), "r");
  // An empty map stands for failure here, and also when python prints nothing; the exit status is
  // not looked at. The caller tells by the number of records.
  if (p == nullptr) return records;
  // The widths in the scan format are one less than these buffers, for the closing null. 1023 hex
  // digits hold a record of 511 bytes; a longer one would be split, its rest taken for the next
  // name.
  char name[64];
  char hex[1024];
  while (std::fscanf(p, "%63s %1023s", name, hex) == 2) records[name] = QByteArray::fromHex(hex);
  ::pclose(p);
  return records;
}

TEST(DuzWriterAgreement, RecordsTheWriterPacks) {
  const std::map<std::string, QByteArray> w = WriterRecords();
  // Fatal on purpose: the `at` calls below would throw on a missing name. A record added to the
  // script has to be counted here too.
  ASSERT_EQ(w.size(), 16u) << "the chart writer's records did not come";

  VectorTileHeaderStruct tile28{};
  // The padding makes 48 bytes, enough for a whole 44-byte header. A reader that ignored the
  // stored size would thus still succeed, and only the position check of 28 would show it.
  auto device = OpenBuffer(w.at("tile28") + QByteArray(20, '\0'));
  ASSERT_TRUE(tile28.Read(device));
  EXPECT_EQ(tile28.m_vertexEncoding, DuzVertexEncoding_U16);
  EXPECT_EQ(tile28.m_insignificantBits, 4);
  // The writer was given nine offsets, 40 to 48. In the short header these three share 45, the
  // sixth, instead of reading as zero or taking the padding.
  EXPECT_EQ(tile28.m_soundingTablesOffset, 45);
  EXPECT_EQ(tile28.m_featureTableOffset, 45);
  EXPECT_EQ(tile28.m_endOfTablesOffset, 45);
  EXPECT_EQ(device->pos(), 28);
  VectorTileHeaderStruct tile44{};
  device = OpenBuffer(w.at("tile44"));
  ASSERT_TRUE(tile44.Read(device));
  // The 44-byte form gives the end its own value, the ninth offset.
  EXPECT_EQ(tile44.m_endOfTablesOffset, 9);
  EXPECT_EQ(device->pos(), 44);

  const Sounding16 s16(OpenBuffer(w.at("sounding16")));
  EXPECT_EQ(s16.Vertex.X, 100);
  EXPECT_EQ(s16.Vertex.Y, 200);
  EXPECT_EQ(s16.Depth.ToInt(), -5);
  // One byte for each coordinate and four for the depth make six, so there is no padding between
  // them. The depth 123456 would not fit in two bytes.
  ASSERT_EQ(w.at("sounding8").size(), 6);
  const Sounding8 s8(OpenBuffer(w.at("sounding8")));
  // EXPECT_EQ binds its arguments by reference, so it gets a plain Int32 copy instead of the field
  // inside the record.
  const Int32 depth8 = s8.Depth;
  EXPECT_EQ(depth8, 123456);

  device = OpenBuffer(w.at("definition16"));
  const DuzFeatureDefinitionHeaderStruct d16(device);
  EXPECT_EQ(d16.HeaderSize, 16);
  EXPECT_EQ(d16.AttributionIndex, 4u);
  EXPECT_EQ(d16.Priority, 1.5f);
  EXPECT_EQ(d16.FeatureType, 0);  // beyond the stored 16 bytes
  // Fields missing from a short record do not all become zero: this one reads -1 and the credit
  // index has all bits set.
  EXPECT_EQ(d16.MinLevel, -1);
  EXPECT_EQ(d16.DataCreditIndex, 0xFFFFFFFFu);
  device = OpenBuffer(w.at("definition80"));
  const DuzFeatureDefinitionHeaderStruct d80(device);
  EXPECT_EQ(d80.FeatureType, 2);
  EXPECT_EQ(d80.PointDefinitionIndex, 5);
  EXPECT_EQ(d80.MaxLevel, 7);
  EXPECT_EQ(d80.Categories, 9u);
  EXPECT_EQ(d80.ZOrder, 2.5f);
  EXPECT_EQ(d80.SourceId, 75);
  EXPECT_EQ(d80.DataCreditIndex, 11u);
  EXPECT_EQ(device->pos(), 80);

  const DuzLayerInfoHeader l40(OpenBuffer(w.at("layer40")));
  EXPECT_EQ(l40.LayerType, 3);
  EXPECT_EQ(l40.DescriptionIndex, 13u);
  // The writer was given 4.5 and 14 for these two as well, but 40 bytes end before them, so they
  // read zero. The 60-byte record below, made from the same values, brings them back.
  EXPECT_EQ(l40.ZOrder, 0.0f);
  EXPECT_EQ(l40.DefaultZOrderNameIndex, 0u);
  const DuzLayerInfoHeader l60(OpenBuffer(w.at("layer60")));
  EXPECT_EQ(l60.ZOrder, 4.5f);
  EXPECT_EQ(l60.TileCoverageSize, 99);
  EXPECT_EQ(l60.LayerZOrders, 98u);
  EXPECT_EQ(l60.ZoomRangeMin, 2);
  EXPECT_EQ(l60.ZoomRangeMax, 9);
  EXPECT_EQ(l60.DefaultZOrderNameIndex, 14u);
  device = OpenBuffer(w.at("zorder12"));
  const DuzLayerZOrderHeaderStruct z(device);
  // The list of entries is empty, yet the entry size must read 16, with the device left right
  // behind the 12-byte header.
  EXPECT_EQ(z.DuzLayerZOrderEntrySize, 16);
  EXPECT_EQ(device->pos(), 12);

  const DuzQuadTreeTileKey key(OpenBuffer(w.at("key")));
  EXPECT_EQ(key.LayerId(), 3);
  EXPECT_EQ(key.Offset(), 4096);
  device = OpenBuffer(w.at("node"));
  DuzQuadTreeNodeHeader node;
  ASSERT_TRUE(node.Read(device, 20));
  EXPECT_EQ(node.children[0], 24);
  EXPECT_EQ(node.children[3], 7);
  EXPECT_EQ(node.layerCount, 1);
  // Read from the same device without a seek: it gives layer 1 and offset 2 only if the node's
  // Read stopped exactly at the end of its header.
  const DuzQuadTreeTileKey nodeKey(device);
  EXPECT_EQ(nodeKey.LayerId(), 1);
  EXPECT_EQ(nodeKey.Offset(), 2);
  const TilePointerStruct pointer(OpenBuffer(w.at("pointer")));
  EXPECT_EQ(pointer.LayerId, 2);
  EXPECT_EQ(pointer.Flags, 5u);
  // The offset lies beyond 32 bits. The shift starts from an Int64 because shifting a 32-bit int
  // by 40 is undefined.
  EXPECT_EQ(pointer.Offset, Int64{1} << 40);
  const VectorObjectStruct object(OpenBuffer(w.at("object")));
  EXPECT_EQ(object.GeometryIndex, 3);
  EXPECT_EQ(object.RenderHints, 0x45);
  EXPECT_EQ(object.GeometryType, DuzGeometryType_Area);
  const DuzAttributeStruct attribute(OpenBuffer(w.at("attribute")));
  EXPECT_EQ(attribute.Flags, 0x0602);
  EXPECT_EQ(attribute.ValueSize, 4);
  const DuzFeatureStruct feature(OpenBuffer(w.at("feature")));
  // One 32-bit word carries two values: 0x12 in the low 24 bits and 7 in the top byte, together
  // 0x07000012.
  EXPECT_EQ(feature.m_vectorSourceIndex & 0xFFFFFF, 0x12u);
  EXPECT_EQ(feature.m_vectorSourceIndex >> 24, 7u);
  EXPECT_EQ(feature.m_attributeOffset, 96u);
  const DictionaryHeaderStruct dictionary(OpenBuffer(w.at("dictionary")), 32);
  EXPECT_EQ(dictionary.Count, 5);
  EXPECT_EQ(dictionary.Language, DictionaryLanguage_English);
}

}  // namespace
