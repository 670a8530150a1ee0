// The presentation's icon tables over a chart of our writer: tables and atlases
// by uuid with their caches, cells and counts, cut icons and the release of an
// atlas once every icon of its table was asked for, the tables by theme name
// index, the query icon table; and the glyph atlases of its text styles.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPen>

#include <string>
#include <vector>

#include "support/duz_counting_source.h"
#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzPresentation.h"

using namespace DuzLib;
using duz_test::Bytes;
using duz_test::Q;
using duz_test::StyleBlock;
using duz_test::TextStyle;
using duz_test::TextTable;
using duz_test::ThrownBy;

namespace {

// Has to spell the same uuid as the Day table in the script `ThemedChart` prints its chart from.
// The tests use it to tell a stored uuid from one made up during the walk.
const QUuid kDayUuid(QStringLiteral("{0badc0de-1234-4567-89ab-cdef01234567}"));

// Day (a 3-icon table with a uuid), Night (2 icons, the second empty, no
// uuid) and Dusk (no icon table), walked by a presentation; every read after
// the walk goes through the counting source.
struct ThemedChart {
  // The order matters. The header gives the offsets, the language is set before the dictionary is
  // read, and the presentation needs that dictionary when it is created. `GetBlocks` then walks
  // the blocks straight from the file. The counting source is wrapped round the file last, so its
  // counters start without the reads of the walk.
  ThemedChart() {
    bool ok = false;
    const std::string printed = charts.Write(
        "import duzgen\n"
        "files = duzgen.build({'name': 'themes', 'presentation': {\n"
        "  'colours': ['NODTA', 'LANDA'],\n"
        "  'themes': {'Day': {'LANDA': [1, 2, 3]}, 'Night': {'LANDA': [4, 5, 6]}, 'Dusk': {}},\n"
        "  'icon_tables': [\n"
        "    {'theme': 'Day', 'uuid': '0badc0de-1234-4567-89ab-cdef01234567',\n"
        "     'icons': [{'size': [3, 2]}, {'size': [2, 4]}, {'size': [4, 1]}]},\n"
        "    {'theme': 'Night', 'icons': [{'size': [5, 3]}, {'empty': True}]}]}})\n"
        "for n, data in files.items(): put(n, data)\n",
        &ok);
    EXPECT_TRUE(ok) << printed;
    auto file = DuzFileSourceFile::Create(Q(charts.file("themes.duz")));
    DuzFileHeaderStruct header;
    file->GetFileHeader(&header, 272);
    file->SetLanguage(header.DictionaryOffset, DictionaryLanguage_English);
    names = file->GetDictionary();
    presentation = QSharedPointer<DuzPresentation>::create(names);
    file->GetBlocks(header.PresentationOffset, presentation);
    counting = QSharedPointer<test_support::DuzCountingSource>::create(file);
    source = counting;
  }

  // Dictionary index of `text`, the first one if it occurs twice, or -1 when it is absent. The
  // theme lookups take -1 as the unnamed theme, so a misspelt name would quietly select the first
  // table instead of failing.
  Int32 Text(const QString& text) const {
    for (Int32 i = 0; i < names->Count(); ++i) {
      if (names->Lookup(i) == text) return i;
    }
    return -1;
  }
  // Night's uuid is not in the chart but made up for it, so tests have to fetch it here and cannot
  // compare with a constant. An unknown theme would give the null uuid, which is why the first
  // test asserts that it is not null.
  QUuid NightUuid() const { return presentation->m_themeToUuid.value(QStringLiteral("Night")); }

  // Vector options naming `queryTheme` (a dictionary index) for queries.
  void SetQueryTheme(UInt32 queryTheme) {
    // Eight header bytes (their own size 8, then the options size 20) come before five 4-byte
    // fields, 20 bytes in all. `queryTheme` is the third field, and the two -1 after it name no
    // text styles. Each call replaces the earlier options but leaves any query icon table already
    // made.
    presentation->m_vectorOptions = DuzVectorOptionsPtr::create(StyleBlock(
        DuzBlockId_VectorOptions, Bytes().i32(8).i32(20).i32(0).i32(0).u32(queryTheme).i32(-1).i32(-1).get()));
  }

  // Declared first and therefore destroyed last, after the pointers below that lead to the source
  // reading from this folder.
  duz_test::ChartFolder charts;
  DuzDictionaryPtr names;
  QSharedPointer<DuzPresentation> presentation;
  // The same object as `source`, kept under its own type because the tests need its `blockReads`
  // counter, while the presentation's calls take the plain source pointer.
  QSharedPointer<test_support::DuzCountingSource> counting;
  DuzFileSourcePtr source;
};

// Puts the four numbers of a cell in one vector, so that one expectation compares and prints them
// together. `DeltaX` and `DeltaY` are left out and need checks of their own.
std::vector<Int32> Rect(const TextureInfoStruct& c) { return {c.OriginX, c.OriginY, c.Width, c.Height}; }

// A table stored without a uuid gets a new one whenever it is built. The one it was asked by must
// win, or the cache entry and the table's own `m_uuid` would disagree and later lookups by that
// uuid would miss.
TEST(DuzPresentationIcons, ATableWithoutUuidIsRebuiltWithTheUuidItIsAskedBy) {
  ThemedChart chart;
  DuzPresentation& p = *chart.presentation;
  const QUuid night = chart.NightUuid();
  ASSERT_FALSE(night.isNull()) << "the walk gave Night's table a uuid";
  EXPECT_NE(night, kDayUuid);
  // The walk only notes where the tables lie. None is built until it is asked for, so the single
  // block read counted below belongs to the first `GetIconTable`.
  EXPECT_TRUE(p.m_iconTables.isEmpty());

  const DuzIconTablePtr table = p.GetIconTable(chart.source, night);
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->m_uuidWasGenerated);
  EXPECT_EQ(table->m_uuid, night) << "the rebuilt table made up another uuid and keeps the one asked by";
  EXPECT_EQ(table->m_header.IconCount, 2);
  EXPECT_EQ(chart.counting->blockReads, 1);
  // Compares the pointers, not the contents: the second call has to return the very table built by
  // the first.
  EXPECT_EQ(p.GetIconTable(chart.source, night), table);
  EXPECT_EQ(chart.counting->blockReads, 1) << "served from the cache";

  // A stored uuid stays; the null uuid stands for the chain's first table.
  EXPECT_EQ(p.GetIconTable(chart.source, kDayUuid)->m_uuid, kDayUuid);
  EXPECT_EQ(p.GetIconTable(chart.source, QUuid())->m_uuid, kDayUuid);
  // Day's three icons, not Night's two, so the null uuid works for counts just as it does for
  // tables.
  EXPECT_EQ(p.GetIconCount(chart.source, QUuid()), 3);
}

TEST(DuzPresentationIcons, CellsCountsAndAtlasesByUuid) {
  ThemedChart chart;
  DuzPresentation& p = *chart.presentation;
  EXPECT_EQ(Rect(p.GetIcon(chart.source, kDayUuid, 0)), (std::vector<Int32>{1, 1, 3, 2}));
  // Cells stand in one row with a one-pixel gap before each. Icon 0 starts at x = 1 and is 3 wide,
  // icon 1 starts at 1 + 3 + 1 = 5 and is 2 wide, so icon 2 starts at 5 + 2 + 1 = 8.
  EXPECT_EQ(Rect(p.GetIcon(chart.source, kDayUuid, 2)), (std::vector<Int32>{8, 1, 4, 1}));
  // The nearest indices outside 0..2 on either side. Both give a zeroed cell and no exception, so
  // a caller recognises a missing icon by its zero size.
  for (const Int32 index : {3, -1}) {
    SCOPED_TRACE(index);
    const TextureInfoStruct zero = p.GetIcon(chart.source, kDayUuid, index);
    EXPECT_EQ(Rect(zero), (std::vector<Int32>{0, 0, 0, 0}));
    EXPECT_EQ(zero.DeltaX, 0.0f);
    EXPECT_EQ(zero.DeltaY, 0.0f);
  }
  EXPECT_EQ(p.GetIconCount(chart.source, kDayUuid), 3);
  // The empty icon counts too: the count is the number of cells, not of drawable icons.
  EXPECT_EQ(p.GetIconCount(chart.source, chart.NightUuid()), 2);
  const DuzQImagePtr atlas = p.GetIconTextureMap(chart.source, kDayUuid);
  ASSERT_TRUE(atlas);
  // Width 1 + 3 + 1 + 2 + 1 + 4 + 1 = 13, height 1 + 4 + 1 = 6 from the tallest icon. Night's 7 x
  // 5 comes from its 5 x 3 icon alone, so the empty one takes no room, not even a gap.
  EXPECT_EQ(atlas->size(), QSize(13, 6));
  EXPECT_EQ(p.GetIconTextureMap(chart.source, chart.NightUuid())->size(), QSize(7, 5));

  // A uuid no table has.
  const QUuid stranger = QUuid::createUuid();
  // Taken after the lookups above, so the comparison at the end covers just the calls with the
  // unknown uuid. They are answered from the known offsets without touching the source.
  const int reads = chart.counting->blockReads;
  EXPECT_FALSE(p.GetIconTable(chart.source, stranger));
  EXPECT_FALSE(p.GetIconTextureMap(chart.source, stranger));
  EXPECT_EQ(Rect(p.GetIcon(chart.source, stranger, 0)), (std::vector<Int32>{0, 0, 0, 0}));
  // -1 means there is no such table, which keeps it apart from a table with no icons.
  EXPECT_EQ(p.GetIconCount(chart.source, stranger), -1);
  EXPECT_FALSE(p.GetIconImage(chart.source, stranger, 0));
  EXPECT_EQ(chart.counting->blockReads, reads);
}

// A known uuid whose offset leads to a block of another type is an error, unlike an unknown uuid,
// which quietly gives nothing. Day's colour table serves as the other block.
TEST(DuzPresentationIcons, AnOffsetHoldingAnotherBlockIsNoTextureBlock) {
  ThemedChart chart;
  DuzPresentation& p = *chart.presentation;
  const QUuid wrong = QUuid::createUuid();
  // Without this entry `value` would return a default offset, and the test would read some other
  // place than the colour table.
  ASSERT_TRUE(p.m_colorTableOffsets.contains(QStringLiteral("Day")));
  p.m_uuidToTableOffset.insert(wrong, p.m_colorTableOffsets.value(QStringLiteral("Day")));
  const std::string message = "Uuid " + wrong.toString().toStdString() + " texture block not found.";
  EXPECT_EQ(ThrownBy([&] { p.GetIconTable(chart.source, wrong); }), message);
  EXPECT_EQ(ThrownBy([&] { p.GetIconTextureMap(chart.source, wrong); }), message);
  EXPECT_EQ(ThrownBy([&] { p.GetIconImage(chart.source, wrong, 0); }), message);
}

// The atlas is needed only until each icon has been cut from it. The presentation keeps it while
// some index of the table is still to be asked for, then drops it and serves the cut icons from
// `m_iconImages`.
TEST(DuzPresentationIcons, OnceEveryIconWasAskedForTheAtlasLeavesItsCache) {
  ThemedChart chart;
  DuzPresentation& p = *chart.presentation;
  std::vector<DuzQImagePtr> icons;
  for (const Int32 index : {0, 1}) {
    icons.push_back(p.GetIconImage(chart.source, kDayUuid, index));
    ASSERT_TRUE(icons.back());
    EXPECT_TRUE(p.m_textureMaps.contains(kDayUuid)) << "after icon " << index;
  }
  icons.push_back(p.GetIconImage(chart.source, kDayUuid, 2));
  EXPECT_FALSE(p.m_textureMaps.contains(kDayUuid)) << "all three asked for";
  EXPECT_EQ(p.m_iconImages.value(kDayUuid).size(), 3);
  EXPECT_EQ(icons[0]->size(), QSize(3, 2));
  EXPECT_EQ(icons[1]->size(), QSize(2, 4));
  EXPECT_EQ(icons[2]->size(), QSize(4, 1));

  const int reads = chart.counting->blockReads;
  // The same pointer as before although the atlas is gone, so the icon comes from the cache of cut
  // icons and is not cut again.
  EXPECT_EQ(p.GetIconImage(chart.source, kDayUuid, 1), icons[1]);
  EXPECT_EQ(chart.counting->blockReads, reads) << "icon 1 again comes without a read";
}

TEST(DuzPresentationIcons, AnEmptyCellCutsNothing) {
  ThemedChart chart;
  DuzPresentation& p = *chart.presentation;
  const QUuid night = chart.NightUuid();
  // No image comes back, yet index 1 is marked as asked for. Otherwise a table with an empty cell
  // would never reach its full count and its atlas would stay in memory for good.
  EXPECT_FALSE(p.GetIconImage(chart.source, night, 1));
  EXPECT_TRUE(p.m_textureMaps.contains(night));
  EXPECT_TRUE(p.GetIconImage(chart.source, night, 0));
  EXPECT_FALSE(p.m_textureMaps.contains(night)) << "both indices asked for, the empty one included";

  // By index alone, from the selected theme's table and atlas, cut anew each time.
  p.m_iconTable = p.GetIconTable(chart.source, night);
  // Night's atlas has just left the cache, so this call has to supply it again. The member then
  // holds it, whatever the cache by uuid does.
  p.m_iconTextureMap = p.GetIconTextureMap(chart.source, night);
  ASSERT_TRUE(p.m_iconTextureMap);
  EXPECT_FALSE(p.GetIconImage(1)) << "an empty cell, although the atlas exists";
  EXPECT_FALSE(p.GetIconImage(2));
  EXPECT_FALSE(p.GetIconImage(-1));
  const DuzQImagePtr first = p.GetIconImage(0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->size(), QSize(5, 3));
  // The pointers differ because this overload keeps no cut icons, while the next line compares the
  // pixels through the dereferenced images and finds them equal.
  EXPECT_NE(p.GetIconImage(0), first);
  EXPECT_EQ(*p.GetIconImage(0), *p.GetIconImage(chart.source, night, 0));
  p.m_iconTextureMap.reset();
  EXPECT_FALSE(p.GetIconImage(0)) << "no atlas";
}

TEST(DuzPresentationIcons, EveryIconTableUuidTheNullOneIncluded) {
  ThemedChart chart;
  const QSet<QUuid> uuids = chart.presentation->GetAllIconTableUuids(chart.source);
  // Two tables give three entries: Day's stored uuid, Night's made-up one, and the null uuid as
  // the other name of the first table. Dusk adds nothing.
  EXPECT_EQ(uuids, (QSet<QUuid>{QUuid(), kDayUuid, chart.NightUuid()}));
}

TEST(DuzPresentationIcons, TablesByThemeNameIndex) {
  ThemedChart chart;
  DuzPresentation& p = *chart.presentation;
  const Int32 day = chart.Text(QStringLiteral("Day"));
  const Int32 night = chart.Text(QStringLiteral("Night"));
  const Int32 dusk = chart.Text(QStringLiteral("Dusk"));
  ASSERT_GE(dusk, 0);
  EXPECT_EQ(p.getIconTableUuidByThemeNameIndex(chart.source, day), kDayUuid);
  EXPECT_EQ(p.getIconTableUuidByThemeNameIndex(chart.source, night), chart.NightUuid());
  // The null uuid here means no table, though `GetIconTable` takes it as the first one. Passing
  // this result on would give Dusk the icons of Day.
  EXPECT_EQ(p.getIconTableUuidByThemeNameIndex(chart.source, dusk), QUuid()) << "Dusk has no icon table";
  EXPECT_EQ(p.getIconTableUuidByThemeNameIndex(chart.source, -1), QUuid());

  EXPECT_EQ(p.getIconTextureMapByThemeNameIndex(chart.source, night)->size(), QSize(7, 5));
  EXPECT_EQ(p.getIconTextureMapByThemeNameIndex(chart.source, -1)->size(), QSize(13, 6)) << "the first table's";
  // Dusk gives a pointer to an empty image, neither a null pointer nor the first table's 13 x 6
  // atlas. Callers have to test `isNull()` on the image itself.
  const DuzQImagePtr none = p.getIconTextureMapByThemeNameIndex(chart.source, dusk);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->isNull());

  // Only -1 stands for the unnamed theme. Any other negative index is an error, just as one past
  // the dictionary is.
  for (const Int32 index : {999, -2}) {
    const std::string message = "Theme index " + std::to_string(index) + " not found";
    EXPECT_EQ(ThrownBy([&] { p.getIconTableUuidByThemeNameIndex(chart.source, index); }), message);
    EXPECT_EQ(ThrownBy([&] { p.getIconTextureMapByThemeNameIndex(chart.source, index); }), message);
  }
}

TEST(DuzPresentationIcons, TheQueryIconTable) {
  ThemedChart chart;
  DuzPresentation& p = *chart.presentation;
  // Without vector options there is none.
  EXPECT_EQ(p.GetQueryIconTableUuid(chart.source), QUuid());
  EXPECT_FALSE(p.m_queryIconTable);
  EXPECT_FALSE(p.GetQueryIconTextureMap(chart.source));

  chart.SetQueryTheme(static_cast<UInt32>(chart.Text(QStringLiteral("Night"))));
  EXPECT_EQ(p.GetQueryIconTableUuid(chart.source), chart.NightUuid());
  EXPECT_EQ(p.GetQueryIconTextureMap(chart.source)->size(), QSize(7, 5));

  // A query for another table moves to it; the same uuid keeps it.
  EXPECT_EQ(p.GetQueryIconTextureMap(chart.source, kDayUuid)->size(), QSize(13, 6));
  ASSERT_TRUE(p.m_queryIconTable);
  EXPECT_EQ(p.m_queryIconTable->m_uuid, kDayUuid);
  // Kept to compare pointers: asking again with the uuid the table already has must not rebuild
  // it.
  const DuzIconTablePtr kept = p.m_queryIconTable;
  p.GetQueryIconTextureMap(chart.source, kDayUuid);
  EXPECT_EQ(p.m_queryIconTable, kept);

  // A query theme that is no theme with an icon table leaves the table as it was.
  chart.SetQueryTheme(static_cast<UInt32>(chart.Text(QStringLiteral("Dusk"))));
  p.createQueryIconTable(chart.source);
  EXPECT_EQ(p.m_queryIconTable, kept);
  // A uuid given by the caller goes before the query theme, which still names Dusk here.
  p.createQueryIconTable(chart.source, chart.NightUuid());
  EXPECT_EQ(p.m_queryIconTable->m_uuid, chart.NightUuid());
  // No query theme (0xFFFFFFFF) names the unnamed theme: the first table.
  chart.SetQueryTheme(0xFFFFFFFF);
  p.createQueryIconTable(chart.source);
  EXPECT_EQ(p.m_queryIconTable->m_uuid, kDayUuid);
  p.m_vectorOptions.reset();
  p.createQueryIconTable(chart.source);
  // Without options the table is cleared, while a query theme without icons left it alone. The
  // table held Day's icons just before, so the null pointer can only come from this call.
  EXPECT_FALSE(p.m_queryIconTable);
}

// ---- Glyph atlases of the text styles ----------------------------------------------------

class DuzPresentationGlyphs : public ::testing::Test {
 protected:
  // Qt's fonts and metrics need a GUI application, so it must exist before any fixture is built.
  static void SetUpTestSuite() { duz_test::EnsureGuiApplication(); }

  // Colour 0 blue, colour 1 red; style 0 plain, style 1 outlined, style 2
  // naming no built-in font.
  void SetUp() override {
    // Colours are stored as 0xAARRGGBB: 0xFF0000FF is opaque blue and 0xFFFF0000 opaque red, the
    // two that `HasColour` looks for.
    presentation->m_colorTable = DuzColorTablePtr::create(
        StyleBlock(DuzBlockId_ColorTable, Bytes().i32(0).u32(0xFF0000FF).u32(0xFFFF0000).get()));
    presentation->m_textDefinitionTable = DuzTextDefinitionTablePtr::create(
        TextTable({TextStyle{.font = 6}, TextStyle{.font = 6, .outlineThickness = 1}, TextStyle{.font = 99}}));
  }

  // The point size the style's font takes at `scale`.
  QFont ScaledFont(Int32 style, double scale) const {
    // Works on a copy of the style's font, so setting the size here does not change what the
    // presentation uses. A 12 point font at 1.35 gives 16.2 and is cut to 16; at 1.01 it gives
    // 12.12 and stays at 12.
    QFont font = *presentation->m_textDefinitionTable->GetFont(style, presentation->m_displayPixelsPerMeter);
    const int scaled = static_cast<int>(font.pointSize() * scale);
    if (scaled != font.pointSize()) font.setPointSize(scaled);
    return font;
  }

  QSharedPointer<DuzPresentation> presentation = QSharedPointer<DuzPresentation>::create(DuzDictionaryPtr());
};

// Matches the exact colour, alpha included. Blended edge pixels do not count, so the text must be
// large enough to have fully covered ones; the pen test draws at scale 3.0.
bool HasColour(const QImage& image, QRgb colour) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == colour) return true;
    }
  }
  return false;
}

// A 2 x 2 map with the characters each in an empty 1 x 1 cell.
::testing::AssertionResult IsBlankMap(const DuzDynamicTextureMapPtr& map, const QString& characters) {
  if (!map || !map->m_image) return ::testing::AssertionFailure() << "no map or no image";
  if (map->m_image->size() != QSize(2, 2)) return ::testing::AssertionFailure() << "not 2 x 2";
  if (map->m_charMap.size() != characters.size()) return ::testing::AssertionFailure() << "cell count";
  // Only the first character's cell is looked at; the others are covered by the count alone. A
  // missing key would give a default cell.
  const DuzSoundingsTextureInfo cell = map->m_charMap.value(characters.left(1));
  if ((std::vector<Int32>{cell.OriginX, cell.OriginY, cell.Width, cell.Height, cell.CharacterWidth}) !=
      (std::vector<Int32>{0, 0, 1, 1, 0})) {
    return ::testing::AssertionFailure() << "the first cell";
  }
  return ::testing::AssertionSuccess();
}

// Three ways to have no font: style 2 names an unknown one, style 3 lies past the table's last
// index, and in the end there is no table at all. Each gives a usable map, not a null pointer,
// with a cell for every character.
TEST_F(DuzPresentationGlyphs, AStyleWithoutAFontGivesTheBlankMap) {
  EXPECT_TRUE(IsBlankMap(presentation->GetTextureMappedCharacters(QStringLiteral("12-"), 2, 1.0, {}, {}),
                         QStringLiteral("12-")));
  EXPECT_TRUE(IsBlankMap(presentation->GetTextureMappedCharacters(QStringLiteral("12-"), 3, 1.0, {}, {}),
                         QStringLiteral("12-")));
  presentation->m_textDefinitionTable.reset();
  EXPECT_TRUE(IsBlankMap(presentation->GetTextureMappedDigits(0, 1.0), QStringLiteral("0123456789")));
}

TEST_F(DuzPresentationGlyphs, TheFontIsScaledToATruncatedPointSize) {
  for (const double scale : {1.0, 2.0, 1.35, 0.5, 1.01}) {
    SCOPED_TRACE(scale);
    const DuzDynamicTextureMapPtr map = presentation->GetTextureMappedCharacters(QStringLiteral("8"), 0, scale, {}, {});
    const QFontMetrics metrics(ScaledFont(0, scale));
    const DuzSoundingsTextureInfo cell = map->m_charMap.value(QStringLiteral("8"));
    // The cell is as high as the ascent and as wide as the digit's own bounds. The image goes by
    // the font's full height, rounded up by `next2power`.
    EXPECT_EQ(cell.Height, metrics.ascent());
    EXPECT_EQ(cell.Width, metrics.boundingRect(QChar('8')).width());
    EXPECT_EQ(map->m_image->height(), DuzDynamicTextureMap::next2power(metrics.height()));
  }
  // Guards the loop above: if the test font had the same metrics at each size, the comparisons
  // would pass without proving any scaling.
  EXPECT_NE(QFontMetrics(ScaledFont(0, 2.0)).ascent(), QFontMetrics(ScaledFont(0, 1.0)).ascent());
}

TEST_F(DuzPresentationGlyphs, TheStylesPensAndTheColoursGivenInstead) {
  const QString digits = QStringLiteral("0123456789");
  const DuzDynamicTextureMapPtr plain = presentation->GetTextureMappedDigits(0, 3.0);
  EXPECT_EQ(plain->m_charMap.size(), 10);
  EXPECT_TRUE(HasColour(*plain->m_image, qRgba(0, 0, 255, 255))) << "the style's colour";
  EXPECT_FALSE(HasColour(*plain->m_image, qRgba(255, 0, 0, 255))) << "no outline";

  const DuzDynamicTextureMapPtr outlined = presentation->GetTextureMappedDigits(1, 3.0);
  EXPECT_TRUE(HasColour(*outlined->m_image, qRgba(0, 0, 255, 255)));
  EXPECT_TRUE(HasColour(*outlined->m_image, qRgba(255, 0, 0, 255)));
  EXPECT_EQ(outlined->m_charMap.value(QStringLiteral("0")).OriginX, 0);
  // An outline of thickness 1 at scale 3.0 makes the cell 3 pixels wider than the plain one.
  EXPECT_EQ(outlined->m_charMap.value(QStringLiteral("0")).Width,
            plain->m_charMap.value(QStringLiteral("0")).Width + 3);

  const DuzDynamicTextureMapPtr given = presentation->GetTextureMappedCharacters(
      digits, 1, 3.0, QPenPtr::create(QColor(0, 200, 0)), QPenPtr::create(QColor(255, 255, 0)));
  EXPECT_TRUE(HasColour(*given->m_image, qRgba(0, 200, 0, 255)));
  EXPECT_TRUE(HasColour(*given->m_image, qRgba(255, 255, 0, 255)));
  // The given pens replace both colours of the style, so neither its blue nor its red may be left
  // anywhere in the image.
  EXPECT_FALSE(HasColour(*given->m_image, qRgba(0, 0, 255, 255)));
  EXPECT_FALSE(HasColour(*given->m_image, qRgba(255, 0, 0, 255)));

  // An outline colour for a style without an outline draws none.
  const DuzDynamicTextureMapPtr noOutline =
      presentation->GetTextureMappedCharacters(digits, 0, 3.0, {}, QPenPtr::create(QColor(255, 255, 0)));
  EXPECT_FALSE(HasColour(*noOutline->m_image, qRgba(255, 255, 0, 255)));
}

}  // namespace
