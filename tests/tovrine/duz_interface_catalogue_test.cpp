// The catalogue getters of the engine interface: category names, masks and
// counts of the last open chart, the layer names of an open chart, and the
// family, family group, version and part name of a catalogued chart with
// the interface's cache of catalogue records.
//
// The charts come from our chart writer: a basemap, a detail chart with
// categories of known names (and names of 254, 255 and 256 characters),
// find-nearest categories and the layers A and B, a chart without category
// blocks, and a chart whose three layer names together pass 255 characters.
#include <gtest/gtest.h>

#include <string>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_interface_support.h"
#include "tovrine/DuzChartStore.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"

using namespace DuzLib;

namespace duz_interface_catalogue_test {
namespace {

const char* const kCharts = R"PY(
import duzgen

def write(d, folder):
    os.makedirs(os.path.join(out, folder), exist_ok=True)
    duzgen.write_files(duzgen.build(d), os.path.join(out, folder))

def chart(name, **more):
    d = {'name': name, 'levels': [0, 0], 'definitions': [{'name': 'Plain', 'point': -1}], 'features': []}
    d.update(more)
    return d

write(chart('base', family='basemap', build_number_text='1.0', part_name='World'), 'base')
write(chart('detail', family=0x00030007, part_name='Solent and Wight', build_number_text='2024.117',
            categories=['Rocks', 'Lights', 'a' * 254, 'b' * 255, 'c' * 256],
            find_nearest_categories=['Buoys', 'Lights', 'Wrecks'],
            layers=[{'id': 'A_ID', 'name': 'A'}, {'id': 'B_ID', 'name': 'B'}]), 'detail')
# Its own base layer record named "A" takes the default base layer's place.
write(chart('own', layers=[{'id': 'BASE_LAYER', 'name': 'A'}, {'id': 'B_ID', 'name': 'B'}]), 'own')
# No definitions and no categories: neither category block.
write({'name': 'bare', 'levels': [0, 0]}, 'bare')
write(chart('long', layers=[{'id': 'L%d' % i, 'name': chr(ord('p') + i) * 100} for i in range(3)]), 'long')
print('written')
)PY";

class InterfaceCatalogue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    charts_.Open(kCharts);
  }
  static void TearDownTestSuite() { charts_.Close(); }

  static std::string File(const std::string& name) { return charts_->file(name + "/" + name + ".duz"); }
  static DuzFilePtr Open(const std::string& name) {
    return DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(File(name))));
  }
  // An open-chart set of the charts, in order.
  static void UseSet(std::initializer_list<const char*> names) {
    m_pDuzFileWithBackground = DuzFileWithBackground::Create();
    for (const char* name : names) m_pDuzFileWithBackground->AddFile(Open(name));
  }

  duz_interface_support::InterfaceGuard guard_;
  inline static duz_test::SuiteCharts charts_;
};

// ---- Category masks by index ----

TEST_F(InterfaceCatalogue, MaskByIndexIsOneBitFromZeroToThirtyOne) {
  UseSet({"base", "detail"});
  const struct {
    S32 index;
    U32 mask;
  } cases[] = {{-1, 0}, {0, 1}, {1, 2}, {30, 0x40000000u}, {31, 0x80000000u}, {32, 0}, {-2147483647 - 1, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(u32GetTovrineFeatureCategoryMask(c.index), c.mask) << c.index;
    EXPECT_EQ(u32GetTovrineFindNearestCategoryMask(c.index), c.mask) << c.index;
  }
  // Only a set with charts gives masks; the last chart needs no categories.
  UseSet({"bare"});
  EXPECT_EQ(u32GetTovrineFeatureCategoryMask(31), 0x80000000u);
  UseSet({});
  EXPECT_EQ(u32GetTovrineFeatureCategoryMask(0), 0u);
  EXPECT_EQ(u32GetTovrineFindNearestCategoryMask(0), 0u);
  m_pDuzFileWithBackground.reset();
  EXPECT_EQ(u32GetTovrineFeatureCategoryMask(0), 0u);
  EXPECT_EQ(u32GetTovrineFindNearestCategoryMask(31), 0u);
}

// ---- Names, masks by name and counts of the last chart ----

TEST_F(InterfaceCatalogue, CategoriesComeFromTheLastChartOfTheSet) {
  UseSet({"base", "detail"});
  EXPECT_EQ(s32GetTovrineFeatureCategoryCount(), 5);
  EXPECT_EQ(s32GetTovrineFindNearestCategoryCount(), 3);
  EXPECT_STREQ(pGetTovrineFeatureCategoryName(0), "Rocks");
  EXPECT_STREQ(pGetTovrineFeatureCategoryName(1), "Lights");
  EXPECT_STREQ(pGetTovrineFindNearestCategoryName(0), "Buoys");
  EXPECT_STREQ(pGetTovrineFindNearestCategoryName(2), "Wrecks");
  EXPECT_EQ(u32GetTovrineFeatureCategoryMaskByName("Lights"), 2u);
  EXPECT_EQ(u32GetTovrineFindNearestCategoryMaskByName("Lights"), 2u);
  EXPECT_EQ(u32GetTovrineFindNearestCategoryMaskByName("Wrecks"), 4u);
  EXPECT_EQ(u32GetTovrineFeatureCategoryMaskByName("Buoys"), 0u);
  EXPECT_EQ(u32GetTovrineFeatureCategoryMaskByName("lights"), 0u);
  EXPECT_EQ(u32GetTovrineFeatureCategoryMaskByName(nullptr), 0u);
  EXPECT_EQ(u32GetTovrineFindNearestCategoryMaskByName(nullptr), 0u);

  // The basemap alone is the last chart: the writer's own category names
  // and no find-nearest block.
  UseSet({"detail", "base"});
  EXPECT_STREQ(pGetTovrineFeatureCategoryName(0), "Ports");
  EXPECT_EQ(u32GetTovrineFeatureCategoryMaskByName("Rocks"), 0x8000u);
  EXPECT_EQ(s32GetTovrineFindNearestCategoryCount(), 0);
  EXPECT_STREQ(pGetTovrineFindNearestCategoryName(0), "");
}

TEST_F(InterfaceCatalogue, NameIndexOutsideTheCategoriesGivesTheEmptyText) {
  UseSet({"base", "detail"});
  for (const S32 index : {-1, 5, 6, 1000}) {
    EXPECT_STREQ(pGetTovrineFeatureCategoryName(index), "") << index;
  }
  for (const S32 index : {-1, 3}) {
    EXPECT_STREQ(pGetTovrineFindNearestCategoryName(index), "") << index;
  }
  EXPECT_STREQ(pGetTovrineFindNearestCategoryName(2), "Wrecks");
}

TEST_F(InterfaceCatalogue, NameTextsAreCutAtTwoHundredFiftyFiveCharacters) {
  UseSet({"base", "detail"});
  const struct {
    S32 index;
    std::string text;
  } cases[] = {{2, std::string(254, 'a')}, {3, std::string(255, 'b')}, {4, std::string(255, 'c')}};
  for (const auto& c : cases) {
    const char* name = pGetTovrineFeatureCategoryName(c.index);
    EXPECT_EQ(std::string(name), c.text) << c.index;
    // The buffer's last byte stays zero.
    EXPECT_EQ(name[255], '\0');
  }
}

TEST_F(InterfaceCatalogue, TwoNameCallsShareOneBuffer) {
  UseSet({"base", "detail"});
  const char* first = pGetTovrineFeatureCategoryName(4);
  ASSERT_EQ(std::string(first), std::string(255, 'c'));
  const char* second = pGetTovrineFeatureCategoryName(0);
  EXPECT_EQ(first, second);
  // The second text replaces the first whole: no tail of the longer one.
  EXPECT_STREQ(first, "Rocks");
  for (int i = 5; i < 256; ++i) ASSERT_EQ(first[i], '\0') << i;
  // The find-nearest names have a buffer of their own.
  const char* other = pGetTovrineFindNearestCategoryName(0);
  EXPECT_NE(other, first);
  EXPECT_STREQ(first, "Rocks");
  // An empty answer clears the buffer too.
  EXPECT_EQ(pGetTovrineFeatureCategoryName(-1), first);
  EXPECT_STREQ(first, "");
}

TEST_F(InterfaceCatalogue, WithNoCategoriesEveryGetterButTheMasksByIndexGivesNothing) {
  const auto nothing = [](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_STREQ(pGetTovrineFeatureCategoryName(0), "");
    EXPECT_STREQ(pGetTovrineFindNearestCategoryName(0), "");
    EXPECT_EQ(u32GetTovrineFeatureCategoryMaskByName("Ports"), 0u);
    EXPECT_EQ(u32GetTovrineFindNearestCategoryMaskByName("Ports"), 0u);
    EXPECT_EQ(s32GetTovrineFeatureCategoryCount(), 0);
    EXPECT_EQ(s32GetTovrineFindNearestCategoryCount(), 0);
  };
  m_pDuzFileWithBackground.reset();
  nothing("no set");
  UseSet({});
  nothing("a set without charts");
  UseSet({"base", "bare"});
  nothing("a last chart without category blocks");
  EXPECT_EQ(u32GetTovrineFeatureCategoryMask(3), 8u);
  EXPECT_EQ(u32GetTovrineFindNearestCategoryMask(3), 8u);
}

// ---- Layer names ----

TEST_F(InterfaceCatalogue, LayerNamesOfTheOpenChartOfThatName) {
  UseSet({"base", "detail", "own"});
  // The engine lists a chart's base layer beside its own layers, by name; a
  // chart without layer records has none.
  EXPECT_STREQ(pGetTovrineChartLayerNames(File("detail").c_str()), "A, B, Base Layer");
  EXPECT_STREQ(pGetTovrineChartLayerNames(File("own").c_str()), "A, B");
  EXPECT_STREQ(pGetTovrineChartLayerNames(File("base").c_str()), "");
  // Not open, an unknown name, no name, no set: the empty text.
  EXPECT_STREQ(pGetTovrineChartLayerNames(File("long").c_str()), "");
  EXPECT_STREQ(pGetTovrineChartLayerNames((File("detail") + "x").c_str()), "");
  EXPECT_STREQ(pGetTovrineChartLayerNames(nullptr), "");
  m_pDuzFileWithBackground.reset();
  EXPECT_STREQ(pGetTovrineChartLayerNames(File("detail").c_str()), "");
}

TEST_F(InterfaceCatalogue, LongLayerNamesAreCutAtTwoHundredFiftyFiveCharacters) {
  UseSet({"base", "long"});
  const std::string whole = "Base Layer, " + std::string(100, 'p') + ", " + std::string(100, 'q') + ", " +
                            std::string(100, 'r');
  const char* text = pGetTovrineChartLayerNames(File("long").c_str());
  EXPECT_EQ(std::string(text), whole.substr(0, 255));
  // Another call replaces the text whole.
  UseSet({"base", "long", "detail"});
  EXPECT_EQ(pGetTovrineChartLayerNames(File("detail").c_str()), text);
  EXPECT_STREQ(text, "A, B, Base Layer");
  for (int i = 16; i < 256; ++i) ASSERT_EQ(text[i], '\0') << i;
}

// ---- Catalogue records ----

TEST_F(InterfaceCatalogue, FamilyGroupVersionAndPartNameOfACataloguedChart) {
  vAddMapFilePath(charts_->file("detail").c_str(), nullptr);
  const std::string detail = File("detail");
  EXPECT_EQ(pGetTovrineChartFamily(detail.c_str()), 0x00030007u);
  EXPECT_EQ(pGetTovrineChartFamilyGroup(detail.c_str()), 0x00030000u);
  EXPECT_STREQ(pGetTovrineChartVersion(detail.c_str()), "2024.117");
  EXPECT_STREQ(pGetTovrineChartPartName(detail.c_str()), "Solent and Wight");
  ASSERT_TRUE(m_chartInfo.contains(duz_test::Q(detail)));
  EXPECT_FALSE(m_chartInfo.value(duz_test::Q(detail)).isNull());

  // The record once found stays, also when the catalogue forgets the chart.
  DuzChartStore::instance()->clear();
  EXPECT_EQ(pGetTovrineChartFamily(detail.c_str()), 0x00030007u);
  EXPECT_STREQ(pGetTovrineChartPartName(detail.c_str()), "Solent and Wight");
}

TEST_F(InterfaceCatalogue, AnUnknownChartIsAskedForAgainAtTheNextCall) {
  const std::string base = File("base");
  EXPECT_EQ(pGetTovrineChartFamily(base.c_str()), 0xFFFFFFFFu);
  EXPECT_EQ(pGetTovrineChartFamilyGroup(base.c_str()), 0xFFFFFFFFu);
  EXPECT_STREQ(pGetTovrineChartVersion(base.c_str()), "");
  EXPECT_STREQ(pGetTovrineChartPartName(base.c_str()), "");
  // The catalogue's answer is kept as it came: no record.
  ASSERT_TRUE(m_chartInfo.contains(duz_test::Q(base)));
  EXPECT_TRUE(m_chartInfo.value(duz_test::Q(base)).isNull());

  // Catalogued now: the next call finds it. The basemap's family is 0.
  vAddMapFilePath(charts_->file("base").c_str(), nullptr);
  EXPECT_EQ(pGetTovrineChartFamily(base.c_str()), 0u);
  EXPECT_EQ(pGetTovrineChartFamilyGroup(base.c_str()), 0u);
  EXPECT_STREQ(pGetTovrineChartVersion(base.c_str()), "1.0");
  EXPECT_STREQ(pGetTovrineChartPartName(base.c_str()), "World");
  EXPECT_FALSE(m_chartInfo.value(duz_test::Q(base)).isNull());

  EXPECT_EQ(pGetTovrineChartFamily(nullptr), 0xFFFFFFFFu);
  EXPECT_EQ(pGetTovrineChartFamilyGroup(nullptr), 0xFFFFFFFFu);
  EXPECT_STREQ(pGetTovrineChartVersion(nullptr), "");
  EXPECT_STREQ(pGetTovrineChartPartName(nullptr), "");
}

TEST_F(InterfaceCatalogue, VersionAndPartNameShareNoBuffer) {
  vAddMapFilePath(charts_->file("detail").c_str(), nullptr);
  const std::string detail = File("detail");
  const char* version = pGetTovrineChartVersion(detail.c_str());
  const char* part = pGetTovrineChartPartName(detail.c_str());
  EXPECT_NE(version, part);
  EXPECT_STREQ(version, "2024.117");
  EXPECT_STREQ(part, "Solent and Wight");
  // The next call of one getter replaces its own text only.
  EXPECT_EQ(pGetTovrineChartVersion(File("nothing").c_str()), version);
  EXPECT_STREQ(version, "");
  EXPECT_STREQ(part, "Solent and Wight");
}

}  // namespace
}  // namespace duz_interface_catalogue_test
