// The presentation of charts our writer makes: the block filter, theme
// registration while the chain passes, theme selection by name and by uuid
// (resolution, type flags, what a change reads and what it keeps), the
// failures of a theme whose blocks are missing, the chain without named
// blocks, the style, colour and SVG lookups and the ENC material; and the
// chart object's presentation, default theme and icon getters.
#include <gtest/gtest.h>

#include <QBrush>
#include <QColor>
#include <QPen>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/duz_counting_source.h"
#include "tests/tovrine/duz_bytes.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzIconTable.h"
#include "tovrine/DuzPresentation.h"

using namespace DuzLib;
using duz_test::At;
using duz_test::Bytes;
using duz_test::Q;
using duz_test::StyleBlock;
using duz_test::ThrownBy;
using test_support::DuzCountingSource;

namespace duz_presentation_test {

const char kDayUuid[] = "{6c0d2f11-7a51-4e0c-9b57-1d2f3e4a5b61}";
const char kNightUuid[] = "{9e8d7c6b-5a49-4382-a1b0-c9d8e7f6a5b4}";

// themes.duz, night.duz (night.ini names Night the default theme): Day's
//   colour table, icon table and text styles, then Night's; colour names;
//   points, lines with a dash pattern, areas; vector options (background
//   DEPDW, sounding text 0); point, line and area symbol tables of Day and
//   of Night; the ENC dictionaries, a symbol set, mariner settings, value
//   lists.
// names.duz: themes Night and Night-Text. types.duz: themes Day-Text,
//   Day_Large-Text, Night-Text, Night_Large-Text, Small-Icons.
// broken.duz (broken.ini names Broken): Day with its three symbol tables,
//   Broken with a point table only.
// unnamed.duz: no named block; symbol tables A (point), B (line), C (point)
//   of no theme and D (area) of a name no theme block carries; blocks 770,
//   775, 780, 781, 793; three symbol sets (palette 2, 1, 1); line patterns
//   without line definitions; background index 0.
const char* const kCharts = R"PY(
import duzgen
import presentation as P

def build(d):
    b = duzgen.Builder(d)
    c = b.build()
    for n, data in c.files(d['name'] + '.duz').items():
        put(n, data)
    if 'settings' in d:
        put(d['settings_file'], duzgen.ini_text(d['settings']).encode())
    for blk in c.blocks:
        if blk.chain == 'presentation':
            print('%s_%d_%d %d' % (d['name'], blk.block_id, sum(1 for x in c.blocks if x is not blk and x.block_id == blk.block_id and x.offset < blk.offset), blk.offset))
    for t, i in b.texts.index_of.items():
        if t.replace('-', '').replace('_', '').isalnum():
            print('%s_text_%s %d' % (d['name'], t, i))
    return b, c

COLOURS = ['NODTA', 'LANDA', 'DEPDW', 'CHBLK']
themes = {
  'name': 'themes',
  'presentation': {
    'colours': COLOURS,
    'themes': {'Day': {'NODTA': [1, 2, 3], 'LANDA': [200, 180, 120], 'DEPDW': [10, 20, 250], 'CHBLK': [0, 0, 0]},
               'Night': {'NODTA': [4, 5, 6], 'LANDA': [60, 50, 30], 'DEPDW': [0, 0, 60, 128], 'CHBLK': [90, 90, 90]}},
    'icon_tables': [{'theme': 'Day', 'uuid': '%s', 'icons': [{'size': [3, 2]}, {'size': [2, 2]}, {'size': [4, 3]}]},
                    {'theme': 'Night', 'uuid': '%s', 'icons': [{'size': [2, 2]}, {'empty': True}]}],
    'texts': {'Day': [{'font': 3, 'colour': 'CHBLK'}, {'font': 5, 'outline': 'LANDA', 'outline_thickness': 1}],
              'Night': [{'font': 7, 'colour': 'LANDA'}]},
    'points': [{'icon': 1, 'display_name': 'Buoy'}],
    'lines': [{'colour': 'CHBLK', 'thickness': 2, 'pattern': 0}],
    'line_patterns': [[4.0, 2.0]],
    'areas': [{'colour': 'LANDA', 'display_name': 'Land'}],
    'vector_options': {'background': 'DEPDW', 'sounding_text': 0, 'default_text': 1, 'query_theme': 'Day'},
    'vector_symbols': [
      {'theme': 'Day', 'kind': 'point', 'records': [{'name': 'BOYCAR01', 'svg': 'DaySvgBoy'}]},
      {'theme': 'Day', 'kind': 'line', 'records': [{'name': 'NAVARE51', 'svg': 'DaySvgLine'}]},
      {'theme': 'Day', 'kind': 'area', 'records': [{'name': 'DIAMOND1', 'svg': 'DaySvgArea'}]},
      {'theme': 'Night', 'kind': 'point', 'records': [{'name': 'BOYCAR01', 'svg': 'NightSvgBoy'}]},
      {'theme': 'Night', 'kind': 'line', 'records': [{'name': 'NAVARE51', 'svg': 'NightSvgLine'}]},
      {'theme': 'Night', 'kind': 'area', 'records': [{'name': 'DIAMOND1', 'svg': 'NightSvgArea'}]}],
    'enc_dictionaries': {'svg': ['SvgZero', 'SvgOne'], 'object_descriptions': ['Light'],
                         'object_acronyms': ['LIGHTS'], 'attribute_descriptions': ['Colour'],
                         'attribute_acronyms': ['COLOUR', 'CATLIT']},
    'enc_svg': [{'kind': 'symbols', 'palette': 1, 'records': [{'name': 'TOPMAR02', 'svg': 'SvgTopmark'}]}],
    'mariner': {'data_size': 36, 'safety_depth': 12.5, 'shallow_contour': 3.0},
    'attribute_enums': [{'name': 'COLOUR', 'description': 'Colour', 'values': ['white', 'black']}],
  }}
build(themes)
night = dict(themes, name='night', settings={'default_theme': 'Night'}, settings_file='night.ini')
build(night)

def plain(name, theme_names, **more):
    d = {'name': name, 'presentation': dict({'colours': COLOURS, 'themes': {t: {'LANDA': [i, i, i]} for i, t in enumerate(theme_names)},
                                             'vector_options': {'background': 'LANDA'}}, **more)}
    return d

build(plain('names', ['Night', 'Night-Text']))
build(plain('types', ['Day-Text', 'Day_Large-Text', 'Night-Text', 'Night_Large-Text', 'Small-Icons']))
broken = plain('broken', ['Day', 'Broken'], vector_symbols=[
    {'theme': 'Day', 'kind': 'point', 'records': [{'name': 'BOYCAR01', 'svg': 'DaySvgBoy'}]},
    {'theme': 'Day', 'kind': 'line', 'records': []},
    {'theme': 'Day', 'kind': 'area', 'records': []},
    {'theme': 'Broken', 'kind': 'point', 'records': [{'name': 'BOYCAR01', 'svg': 'BrokenSvgBoy'}]}])
broken['settings'] = {'default_theme': 'Broken'}
broken['settings_file'] = 'broken.ini'
build(broken)

unnamed = {'name': 'unnamed',
  'presentation': {
    'colours': ['NODTA', 'LANDA', 'LANDA', 'CHBLK'],
    'themes': {'': {'NODTA': [7, 7, 7], 'LANDA': [1, 2, 3], 'CHBLK': [9, 9, 9]}},
    'vector_options': {'background': 'NODTA'},
    'vector_symbols': [
      {'theme': '', 'kind': 'point', 'records': [{'name': 'BOYCAR01', 'svg': 'SvgA'}]},
      {'theme': '', 'kind': 'line', 'records': [{'name': 'NAVARE51', 'svg': 'SvgB'}]},
      {'theme': '', 'kind': 'point', 'records': [{'name': 'BOYCAR01', 'svg': 'SvgC'}]},
      {'theme': 'Other', 'kind': 'area', 'records': [{'name': 'DIAMOND1', 'svg': 'SvgD'}]}],
    'enc_svg': [{'kind': 'symbols', 'palette': 2, 'records': [{'name': 'FIRST001', 'svg': 'SvgE'}]},
                {'kind': 'symbols', 'palette': 1, 'records': [{'name': 'SECOND01', 'svg': 'SvgF'}]},
                {'kind': 'symbols', 'palette': 1, 'records': [{'name': 'THIRD001', 'svg': 'SvgG'}]}],
  },
  'extra_blocks': [{'id': 770, 'text': 'old'}, {'id': 775, 'text': 'lookup'}, {'id': 780, 'text': 'alias'},
                   {'id': 781, 'text': 'contours'}, {'id': 793, 'text': 'assets'},
                   {'id': 777, 'hex': P.line_patterns_payload([[1.0, 1.0]]).hex()},
                   {'id': 800, 'hex': P.attribute_enums_payload([(0, 0, [0])]).hex()}]}
build(unnamed)
)PY";

// The charts, written once for every test of the file.
class Charts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    folder_ = new duz_test::ChartFolder();
    bool ok = false;
    std::string snippet = kCharts;
    // Each pass fills the first '%s' still left, so the order of this list matters: kDayUuid lands
    // in Day's icon table and kNightUuid in Night's. The search includes the closing quote, so
    // format strings of the script's print calls, such as '%s_%d_%d %d', do not match and stay as
    // they are.
    for (const char* uuid : {kDayUuid, kNightUuid}) {
      // The constants are 38 characters long with their braces; taking 36 from position 1 leaves
      // the bare uuid.
      const std::string text = std::string(uuid).substr(1, 36);
      snippet.replace(snippet.find("'%s'"), 4, "'" + text + "'");
    }
    // Each printed line holds a key and a number, such as themes_768_1 and the offset of the
    // second block 768. Offset and Text build the same keys again, so a change to the format in
    // the script must be made in those two as well.
    printed_ = new std::map<std::string, std::string>(duz_test::Words(folder_->Write(snippet, &ok)));
    ASSERT_TRUE(ok);
  }
  // The pointers go back to null after the delete, since gtest may run the suite again in the same
  // process and SetUpTestSuite then fills them anew.
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
    delete printed_;
    printed_ = nullptr;
  }

  // Each call makes a new counting source over the chart file, so the read and walk counters of
  // one test start at zero and do not see what another test has read.
  static QSharedPointer<DuzCountingSource> Source(const std::string& chart) {
    return QSharedPointer<DuzCountingSource>::create(DuzFileSourceFile::Create(Q(folder_->file(chart + ".duz"))));
  }
  // The chart's presentation after the walk of its presentation chain.
  static DuzPresentationPtr Walk(const DuzFileSourcePtr& source) {
    DuzFileHeaderStruct header;
    source->GetFileHeader(&header, 272);
    // The language has to be set before GetDictionary is called, because the presentation receives
    // its dictionary in the constructor and looks up theme names and SVG texts there.
    source->SetLanguage(header.DictionaryOffset, DictionaryLanguage_Any);
    auto presentation = DuzPresentationPtr::create(source->GetDictionary());
    // GetBlocks follows the chain from the header's offset and hands the blocks that CheckBlockId
    // accepts to ProcessBlock. It does not select a theme by request, so m_themeType is still
    // unknown when Walk returns.
    source->GetBlocks(header.PresentationOffset, presentation);
    return presentation;
  }
  // The offset of the k-th block of an id in a chart, and a text's index.
  static Int64 Offset(const std::string& chart, int id, int k = 0) {
    // k counts from 0 the blocks of the same id that lie earlier in the file. In themes.duz
    // Offset("themes", 768, 1) is therefore Night's colour table, Day's being number 0.
    return At(*printed_, chart + "_" + std::to_string(id) + "_" + std::to_string(k));
  }
  static int Text(const std::string& chart, const std::string& text) {
    // The script prints only texts made of letters, digits, hyphens and underscores, so a text
    // with a space or other punctuation has no key here.
    return static_cast<int>(At(*printed_, chart + "_text_" + text));
  }

  // Both are static because gtest makes a new fixture object for each test, while the charts are
  // written once for the suite.
  static duz_test::ChartFolder* folder_;
  static std::map<std::string, std::string>* printed_;
};
duz_test::ChartFolder* Charts::folder_ = nullptr;
std::map<std::string, std::string>* Charts::printed_ = nullptr;

QColor Rgb(int r, int g, int b, int a = 255) { return QColor(r, g, b, a); }

// The themes of the symbol tables in the set's three slots (-2 for an empty slot).
std::vector<int> SlotThemes(const DuzPresentation& p) {
  // The result is empty when there is no set at all, which differs from a set with three empty
  // slots. An empty slot is -2 and not -1, because -1 is the name index of the unnamed theme and a
  // table may carry it.
  std::vector<int> out;
  if (!p.m_vectorSymbolTables) return out;
  for (const auto& table : p.m_vectorSymbolTables->m_tables) {
    out.push_back(table ? static_cast<int>(table->m_header.ThemeNameIndex) : -2);
  }
  return out;
}

// ---- The block filter and the name index ----------------------------------------------

TEST(DuzPresentationBlocks, TheFilterTakesThePresentationIdsItActsOn) {
  const std::set<int> taken = {768, 769, 771, 772, 773, 774, 776, 777, 778, 779, 780, 781,
                               784, 785, 786, 787, 788, 789, 790, 791, 792, 800};
  // The filter sees only the block id, so a presentation with a null dictionary is enough.
  DuzPresentation p{DuzDictionaryPtr()};
  // The range reaches past both ends of the list, so the ids just outside it are tested as well as
  // the gaps within it: 770, 775, 782, 783 and 793 to 799.
  for (int id = 760; id <= 810; ++id) {
    SCOPED_TRACE(id);
    EXPECT_EQ(p.CheckBlockId(static_cast<DuzBlockId>(id)), taken.count(id) == 1);
  }
  for (const int id : {0, 3, 4, 6, 516, 1024, 2048, 0xFFFF}) EXPECT_FALSE(p.CheckBlockId(static_cast<DuzBlockId>(id))) << id;
}

TEST(DuzPresentationBlocks, TheNameIndexOfEachThemeBlockAndItsRefusals) {
  struct Case {
    DuzBlockId id;
    QByteArray payload;
    Int32 index;
    std::string error;
  };
  // The place of the index depends on the block. Colour tables and texture maps have it in the
  // first four bytes, so 12, 0 gives 12; text definitions have it in the second four, so 12, 9
  // gives 9, and 4 + 3 = 7 bytes are too short. A vector symbol table gives -1 even with 12, 9 in
  // its payload, since its theme is not read by this method, and a point definition block gives -1
  // even when empty.
  const std::vector<Case> cases = {
      {DuzBlockId_ColorTable, Bytes().i32(7).get(), 7, ""},
      {DuzBlockId_ColorTable, Bytes().u32(0xFFFFFFFF).u32(0xFF0000FF).get(), -1, ""},
      {DuzBlockId_ColorTable, Bytes().zeros(3).get(), 0, "Error reading Color Table."},
      {DuzBlockId_ColorTable, QByteArray(), 0, "Error reading Color Table."},
      {DuzBlockId_TextureMap, Bytes().i32(12).i32(0).get(), 12, ""},
      {DuzBlockId_TextureMap, Bytes().zeros(3).get(), 0, "Error reading Texture Map Header."},
      {DuzBlockId_TextDefinitions, Bytes().i32(12).i32(9).get(), 9, ""},
      {DuzBlockId_TextDefinitions, Bytes().i32(12).zeros(3).get(), 0, "Error reading Text Definition Block Header."},
      {DuzBlockId_VectorSymbolTable, Bytes().i32(12).i32(9).get(), -1, ""},
      {DuzBlockId_PointDefinitions, QByteArray(), -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.id));
    // Several cases share a block id, so the payload size is traced too and a failure message
    // tells them apart.
    SCOPED_TRACE(c.payload.size());
    const DuzBlockPtr block = StyleBlock(c.id, c.payload);
    // An empty error text marks a case that must return an index; in the others the index field is
    // not looked at.
    if (c.error.empty()) {
      EXPECT_EQ(DuzPresentation::GetNameIndex(block), c.index);
    } else {
      EXPECT_EQ(ThrownBy([&] { DuzPresentation::GetNameIndex(block); }), c.error);
      // The walk passes the refusal on.
      DuzPresentation p{DuzDictionaryPtr()};
      EXPECT_EQ(ThrownBy([&] { p.ProcessBlock(block, 100, {}); }), c.error);
    }
  }
  // A null block is not an error: it counts as a block without a name.
  EXPECT_EQ(DuzPresentation::GetNameIndex(DuzBlockPtr()), -1);
}

// ---- Themes while the chain passes ----------------------------------------------------

TEST_F(Charts, DayThenNightLoadsDayAndRecordsWhereNightLies) {
  const auto source = Source("themes");
  // The presentation is built from the dictionary alone and meets the source only when blocks are
  // handed over, so the resolution must be in the settings before the walk.
  source->GetDuzSettings()->setDisplayPixelsPerMeter(4000);
  const DuzPresentationPtr p = Walk(source);
  const int day = Text("themes", "Day");
  const int night = Text("themes", "Night");

  // The first named theme block of the chain decides the theme, and tables of that theme are
  // loaded as they pass. Night's blocks come later and only leave their offsets behind, which a
  // later SelectTheme uses to fetch them.
  EXPECT_EQ(p->m_themeNameIndex, day);
  // The empty name with index -1 stands in both maps beside the real themes. It is what a request
  // resolves to when no theme name matches.
  EXPECT_EQ(p->m_themeNameToIndex, (QMap<QString, int>{{QString(), -1}, {"Day", day}, {"Night", night}}));
  EXPECT_EQ(p->m_indexToThemeName, (QMap<int, QString>{{-1, QString()}, {day, "Day"}, {night, "Night"}}));
  ASSERT_TRUE(p->m_colorTable);
  EXPECT_EQ(p->m_colorTable->m_nameIndex, day);
  // LANDA is the second colour name, so it is entry 1 of the table; Day's value for it differs
  // from Night's 60, 50, 30 and shows whose table was kept.
  EXPECT_EQ(*p->m_colorTable->Color(1), Rgb(200, 180, 120));
  ASSERT_TRUE(p->m_textDefinitionTable);
  EXPECT_EQ(static_cast<int>(p->m_textDefinitionTable->m_header.ThemeNameIndex), day);
  // Day has two text styles and Night one, so the size alone tells the two tables apart.
  EXPECT_EQ(p->m_textDefinitionTable->m_definitions.size(), 2u);
  ASSERT_TRUE(p->m_iconTable);
  EXPECT_EQ(static_cast<int>(p->m_iconTable->m_header.ThemeNameIndex), day);
  EXPECT_EQ(p->m_iconTable->m_uuid, QUuid(kDayUuid));
  ASSERT_TRUE(p->m_iconTextureMap);
  EXPECT_FALSE(p->m_iconTextureMap->isNull());

  // The empty name maps to the first blocks, which are Day's.
  const auto offsets = [&](int id) {
    return QMap<QString, Int64>{{QString(), Offset("themes", id, 0)}, {"Day", Offset("themes", id, 0)},
                                {"Night", Offset("themes", id, 1)}};
  };
  EXPECT_EQ(p->m_colorTableOffsets, offsets(768));
  EXPECT_EQ(p->m_iconTableOffsets, offsets(769));
  EXPECT_EQ(p->m_textDefinitionTableOffsets, offsets(776));
  EXPECT_EQ(p->m_themeToUuid.value("Night"), QUuid(kNightUuid));
  EXPECT_EQ(p->m_uuidToTheme.value(QUuid(kNightUuid)), "Night");
  EXPECT_EQ(p->m_uuidToTableOffset.value(QUuid(kNightUuid)), Offset("themes", 769, 1));
  // The null uuid goes with the empty name: it leads to the first icon table, which is Day's.
  // Selecting by the null uuid depends on this entry.
  EXPECT_EQ(p->m_uuidToTableOffset.value(QUuid()), Offset("themes", 769, 0));
  EXPECT_EQ(p->m_uuidToTheme.value(QUuid()), QString());

  // Only Day's symbol tables are kept; every theme's are located.
  EXPECT_EQ(SlotThemes(*p), (std::vector<int>{day, day, day}));
  // Symbol tables are located by the theme's name index and not by its name. The six blocks 779
  // lie in the order point, line, area for Day (0 to 2) and then for Night (3 to 5). No entry for
  // -1 appears, as no table here belongs to the unnamed theme.
  EXPECT_EQ(p->m_vectorSymbolSymbolTableOffsets,
            (QMap<int, Int64>{{day, Offset("themes", 779, 0)}, {night, Offset("themes", 779, 3)}}));
  EXPECT_EQ(p->m_vectorSymbolLineTableOffsets,
            (QMap<int, Int64>{{day, Offset("themes", 779, 1)}, {night, Offset("themes", 779, 4)}}));
  EXPECT_EQ(p->m_vectorSymbolPatternTableOffsets,
            (QMap<int, Int64>{{day, Offset("themes", 779, 2)}, {night, Offset("themes", 779, 5)}}));

  // No selection yet: no type, no change, no background brush.
  EXPECT_EQ(p->m_themeType, DuzThemeType_Unknown);
  EXPECT_FALSE(p->m_themeChanged);
  EXPECT_FALSE(p->m_chartBackgroundBrush);
  // The sounding text style takes the display resolution of the settings.
  EXPECT_EQ(p->m_displayPixelsPerMeter, 4000);
  // The walk delivers its blocks without raising this counter, so in the other tests blockReads
  // measures just the blocks fetched one by one through recorded offsets.
  EXPECT_EQ(source->blockReads, 0);
}

TEST_F(Charts, TheSharedMaterialOfTheChain) {
  const auto source = Source("themes");
  const DuzPresentationPtr p = Walk(source);
  ASSERT_TRUE(p->m_pointDefinitions && p->m_lineDefinitions && p->m_areaDefinitionTable && p->m_vectorOptions);
  EXPECT_EQ(p->GetPointDefinition(0).IconIndex, 1);
  EXPECT_EQ(p->GetAreaDefinition(0).ColorIndex, 1);
  EXPECT_EQ(p->GetLineDefinition(0).Thickness, 2);
  // Day has the styles 0 and 1, so 1 is the last one and gives font 5. The indexes 2 and -1 lie
  // just outside the table on either side and give a default structure instead of failing.
  EXPECT_EQ(p->GetTextDefinition(1).OrvantaFont, 5);
  EXPECT_EQ(p->GetTextDefinition(2).OrvantaFont, DuzTextDefinitionStruct{}.OrvantaFont);
  EXPECT_EQ(p->GetTextDefinition(-1).ColorIndex, DuzTextDefinitionStruct{}.ColorIndex);
  // The dash pattern reaches the line's pen.
  ASSERT_TRUE(p->m_lineDefinitions->m_linePatternDefinitions);
  // Line definition 0 names pattern 0, the dash pair 4.0 and 2.0, and the colour CHBLK, which is
  // black in Day's table. The pen thus joins three blocks: line definitions, line patterns and the
  // colour table.
  const QPenPtr pen = p->GetPen(0, 1.0);
  ASSERT_TRUE(pen);
  EXPECT_EQ(pen->style(), Qt::CustomDashLine);
  EXPECT_EQ(pen->color(), Rgb(0, 0, 0));

  EXPECT_EQ(p->EncColourIndex("NODTA"), 0u);
  EXPECT_EQ(p->EncColourIndex("DEPDW"), 2u);
  EXPECT_EQ(p->EncColourIndex("CHBLK"), 3u);
  // An unknown colour name gives 0, the same value as NODTA, so a caller cannot tell the two apart
  // from the result.
  EXPECT_EQ(p->EncColourIndex("UNKNWN"), 0u);

  ASSERT_TRUE(p->m_svgDictionary && p->m_encObjectDescriptionDictionary && p->m_encObjectAcronymDictionary &&
              p->m_encAttributeDescriptionDictionary && p->m_encAttributeAcronymDictionary);
  EXPECT_EQ(p->m_svgDictionary->Lookup(1), "SvgOne");
  EXPECT_EQ(p->m_encObjectDescriptionDictionary->Lookup(0), "Light");
  EXPECT_EQ(p->m_encObjectAcronymDictionary->Lookup(0), "LIGHTS");
  EXPECT_EQ(p->m_encAttributeDescriptionDictionary->Lookup(0), "Colour");
  EXPECT_EQ(p->m_encAttributeAcronymDictionary->Lookup(1), "CATLIT");
  EXPECT_FALSE(p->m_encAssetLookupDictionary);
  ASSERT_TRUE(p->m_encMarinerSettings);
  EXPECT_EQ(p->m_encMarinerSettings->m_safetyDepth, 12.5);
  EXPECT_EQ(p->m_encMarinerSettings->m_shallowContour, 3.0);
  ASSERT_TRUE(p->m_encAttributeEnums);
  ASSERT_TRUE(p->m_svgSymbolDefinitions);
  EXPECT_EQ(p->m_svgSymbolDefinitions->GetIndex("TOPMAR02"), static_cast<UInt32>(Text("themes", "TOPMAR02")));
  EXPECT_FALSE(p->m_svgLinesDefinitions);
  EXPECT_FALSE(p->m_contourIntervals);

  // SVG documents are texts of the main dictionary.
  const auto svg = static_cast<UInt32>(Text("themes", "DaySvgBoy"));
  EXPECT_EQ(p->GetSvgText(svg), "DaySvgBoy");
  EXPECT_EQ(p->GetSvgBytes(svg), QByteArray("DaySvgBoy"));
  // The point table of Day by name index and by name; names it lacks fall
  // to the ENC symbol set (its name index), then -1.
  EXPECT_EQ(p->GetSvgVectorSymbol(Text("themes", "BOYCAR01")), static_cast<int>(svg));
  EXPECT_EQ(p->GetSvgVectorSymbol(QString("BOYCAR01")), static_cast<int>(svg));
  EXPECT_EQ(p->GetSvgVectorLine("NAVARE51"), Text("themes", "DaySvgLine"));
  EXPECT_EQ(p->GetSvgVectorPattern("DIAMOND1"), Text("themes", "DaySvgArea"));
  EXPECT_EQ(p->GetSvgVectorSymbol(QString("TOPMAR02")), Text("themes", "TOPMAR02"));
  EXPECT_EQ(p->GetSvgVectorSymbol(QString("NOSUCH01")), -1);
  EXPECT_EQ(p->GetSvgVectorLine("NOSUCH01"), -1);
}

// ---- Selection by name ----------------------------------------------------------------

TEST_F(Charts, ARequestEndingWithNightLoadsNightsBlocks) {
  const auto source = Source("themes");
  const DuzPresentationPtr p = Walk(source);
  const int night = Text("themes", "Night");
  // It is enough for a theme name to stand at the start or the end of the request. The chart has
  // no theme called Small-Icons, so the ending Night decides.
  ASSERT_TRUE(p->SelectTheme(QString("Small-Icons_Night"), source));
  EXPECT_EQ(p->m_themeNameIndex, night);
  EXPECT_EQ(p->m_themeType, DuzThemeType_Night);
  EXPECT_TRUE(p->m_themeChanged);
  EXPECT_EQ(p->m_colorTable->m_nameIndex, night);
  EXPECT_EQ(static_cast<int>(p->m_textDefinitionTable->m_header.ThemeNameIndex), night);
  EXPECT_EQ(p->m_textDefinitionTable->m_definitions.size(), 1u);
  ASSERT_TRUE(p->m_iconTable);
  EXPECT_EQ(p->m_iconTable->m_uuid, QUuid(kNightUuid));
  // Night's second icon is an empty one and still has its place in the table, hence 2.
  EXPECT_EQ(p->m_iconTable->m_icons.size(), 2u);
  ASSERT_TRUE(p->m_iconTextureMap);
  EXPECT_FALSE(p->m_iconTextureMap->isNull());
  EXPECT_EQ(SlotThemes(*p), (std::vector<int>{night, night, night}));
  // Colour, icon table and atlas, text styles, three symbol tables.
  EXPECT_EQ(source->blockReads, 7);
  // The background is Night's DEPDW.
  ASSERT_TRUE(p->GetChartBackgroundBrush());
  // The vector options name DEPDW as background, which is entry 2. Night gives it alpha 128, so
  // the check also shows that transparency passes from the table to the brush.
  EXPECT_EQ(p->GetChartBackgroundBrush()->color(), Rgb(0, 0, 60, 128));
  EXPECT_EQ(p->GetChartBackgroundBrush()->style(), Qt::SolidPattern);
  EXPECT_EQ(p->GetChartBackgroundColor(), Rgb(0, 0, 60, 128));

  // And back: Day's tables again.
  ASSERT_TRUE(p->SelectTheme(QString("Day"), source));
  EXPECT_EQ(p->m_themeType, DuzThemeType_Day);
  EXPECT_EQ(p->m_colorTable->m_nameIndex, Text("themes", "Day"));
  EXPECT_EQ(p->m_iconTable->m_uuid, QUuid(kDayUuid));
  EXPECT_EQ(p->GetChartBackgroundColor(), Rgb(10, 20, 250));
}

TEST_F(Charts, SelectingTheSelectedThemeReadsNothingAndKeepsTheCaches) {
  const auto source = Source("themes");
  const DuzPresentationPtr p = Walk(source);
  // This puts one image in the icon cache, and the next line puts a made-up one in the SVG cache,
  // so that keeping and emptying them can both be seen. The counters are noted only afterwards,
  // because fetching the image may read blocks itself.
  ASSERT_TRUE(p->GetIconImage(source, QUuid(kDayUuid), 0));
  p->m_svgIconImages.insert(5, DuzQImagePtr::create(2, 2, QImage::Format_ARGB32));
  const int reads = source->blockReads;
  const auto walks = source->walks;

  // All three requests resolve to Day, by an exact match, by its start and by its end, and Day is
  // already selected since the walk.
  for (const char* request : {"Day", "Day_USA", "Large_Day"}) {
    SCOPED_TRACE(request);
    // With the brush dropped by hand, the brush found after the call must have been made by that
    // call.
    p->m_chartBackgroundBrush.reset();
    ASSERT_TRUE(p->SelectTheme(QString(request), source));
    EXPECT_EQ(source->blockReads, reads);
    EXPECT_EQ(source->walks, walks);
    EXPECT_FALSE(p->m_themeChanged);
    // The type was still unknown after the walk, so SelectTheme sets it even when the theme stays
    // the same.
    EXPECT_EQ(p->m_themeType, DuzThemeType_Day);
    EXPECT_EQ(p->m_iconImages.value(QUuid(kDayUuid)).size(), 1);
    EXPECT_EQ(p->m_svgIconImages.size(), 1);
    // Only the background brush is made again.
    ASSERT_TRUE(p->m_chartBackgroundBrush);
    EXPECT_EQ(p->m_chartBackgroundBrush->color(), Rgb(10, 20, 250));
  }

  // A change empties the caches.
  ASSERT_TRUE(p->SelectTheme(QString("Night"), source));
  // Cached images are drawn from the old theme's tables, so keeping them over a change would show
  // Day's icons under Night.
  EXPECT_TRUE(p->m_iconImages.isEmpty());
  EXPECT_TRUE(p->m_svgIconImages.isEmpty());
  // The new theme's table and atlas are asked by uuid, so they are cached again.
  EXPECT_EQ(p->m_iconTables.keys(), QList<QUuid>{QUuid(kNightUuid)});
  EXPECT_EQ(p->m_textureMaps.keys(), QList<QUuid>{QUuid(kNightUuid)});
}

TEST_F(Charts, AnUnmatchedRequestSelectsTheFirstTablesAndTheNullUuid) {
  const auto source = Source("themes");
  const DuzPresentationPtr p = Walk(source);
  const int day = Text("themes", "Day");
  const int night = Text("themes", "Night");
  // Night is selected first so that the next request has something to replace: Day's tables found
  // afterwards must have been read again and are not left over from the walk.
  ASSERT_TRUE(p->SelectTheme(QString("Night"), source));
  ASSERT_TRUE(p->SelectTheme(QString("Dusk"), source));
  // Dusk neither starts nor ends with a theme name, so the unnamed theme is taken and the call
  // still succeeds. Its empty name carries no flag, and the type then is Day.
  EXPECT_EQ(p->m_themeNameIndex, -1);
  EXPECT_EQ(p->m_themeType, DuzThemeType_Day);
  EXPECT_TRUE(p->m_themeChanged);
  EXPECT_EQ(p->m_colorTable->m_nameIndex, day);
  EXPECT_EQ(static_cast<int>(p->m_textDefinitionTable->m_header.ThemeNameIndex), day);
  ASSERT_TRUE(p->m_iconTable);
  // The table is fetched through the null uuid and keeps that as its own, while its header still
  // names Day, since it is the first icon table of the chain.
  EXPECT_EQ(p->m_iconTable->m_uuid, QUuid());
  EXPECT_EQ(static_cast<int>(p->m_iconTable->m_header.ThemeNameIndex), day);
  // The unnamed theme has no symbol tables of its own: Night's stay.
  EXPECT_EQ(SlotThemes(*p), (std::vector<int>{night, night, night}));
}

TEST_F(Charts, ThePrefixThatSortsFirstWins) {
  const auto source = Source("names");
  const DuzPresentationPtr p = Walk(source);
  EXPECT_EQ(p->m_themeNameIndex, Text("names", "Night"));
  // Both names match this request. Night sorts before Night-Text and is a prefix of it, so it wins
  // over the exact match; the type therefore lacks the Text flag, and since the walk had already
  // taken Night, nothing changes.
  ASSERT_TRUE(p->SelectTheme(QString("Night-Text"), source));
  EXPECT_EQ(p->m_themeNameIndex, Text("names", "Night"));
  EXPECT_EQ(p->m_themeType, DuzThemeType_Night);
  EXPECT_FALSE(p->m_themeChanged);
}

TEST_F(Charts, TheThemeTypeComesFromTheResolvedNameWithItsFlagsCombined) {
  const auto source = Source("types");
  const DuzPresentationPtr p = Walk(source);
  struct Case {
    const char* request;
    const char* resolved;  // "" for the unnamed theme
    int type;
  };
  // The type is worked out from the theme found and not from the request.
  // Small-Icons_Large-Text_Night_USA starts with Small-Icons, a name without flags, so the result
  // is Day although the request says Night. Large-Text_Night finds nothing, because this chart has
  // no theme called just Night, and night-text finds nothing because case counts.
  const std::vector<Case> cases = {
      {"Day-Text", "Day-Text", DuzThemeType_Day | DuzThemeType_Text},
      // Large text holds the Text bit: day and large text are 21, not 25.
      {"Day_Large-Text", "Day_Large-Text", 21},
      {"Night_Large-Text", "Night_Large-Text", 22},
      {"Night-Text", "Night-Text", DuzThemeType_Night | DuzThemeType_Text},
      {"Small-Icons_Large-Text_Night_USA", "Small-Icons", DuzThemeType_Day},
      {"Large-Text_Night", "", DuzThemeType_Day},
      {"night-text", "", DuzThemeType_Day},
      {"USA_Night-Text", "Night-Text", DuzThemeType_Night | DuzThemeType_Text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    ASSERT_TRUE(p->SelectTheme(QString(c.request), source));
    EXPECT_EQ(p->m_themeType, c.type);
    // An empty expected name stands for the unnamed theme, whose index is -1 and which Text cannot
    // look up.
    EXPECT_EQ(p->m_themeNameIndex, *c.resolved == 0 ? -1 : Text("types", c.resolved));
  }
  // The flags are joined by a bitwise or, so a bit that occurs twice counts once. 21 is 16 + 4 + 1
  // and 22 is 16 + 4 + 2; adding the Text flag once more to the first would give 25.
  EXPECT_EQ(DuzThemeType_LargeText & DuzThemeType_Text, DuzThemeType_Text);
}

// ---- Selection by uuid ------------------------------------------------------------------

TEST_F(Charts, SelectionByUuid) {
  const auto source = Source("themes");
  const DuzPresentationPtr p = Walk(source);
  const int day = Text("themes", "Day");
  // An unknown uuid is refused with false and leaves the index, type and change flag alone. An
  // unknown name, in contrast, falls back to the unnamed theme and returns true.
  EXPECT_FALSE(p->SelectTheme(QUuid("{00000000-0000-0000-0000-000000000001}"), source));
  EXPECT_EQ(p->m_themeNameIndex, day);
  EXPECT_EQ(p->m_themeType, DuzThemeType_Unknown);
  EXPECT_FALSE(p->m_themeChanged);
  EXPECT_EQ(source->blockReads, 0);

  ASSERT_TRUE(p->SelectTheme(QUuid(kNightUuid), source));
  EXPECT_EQ(p->m_themeNameIndex, Text("themes", "Night"));
  EXPECT_EQ(p->m_themeType, DuzThemeType_Night);
  // The null uuid is a known key of the uuid maps, so this succeeds and selects the unnamed theme.
  ASSERT_TRUE(p->SelectTheme(QUuid(), source));
  EXPECT_EQ(p->m_themeNameIndex, -1);
  EXPECT_EQ(p->m_iconTable->m_uuid, QUuid());
  EXPECT_EQ(p->GetAllIconTableUuids(source), (QSet<QUuid>{QUuid(), QUuid(kDayUuid), QUuid(kNightUuid)}));
}

// ---- A theme whose blocks are missing --------------------------------------------------

TEST_F(Charts, AThemeWithoutItsLineTableFailsAndIsThenTakenAsSelected) {
  const auto source = Source("broken");
  const DuzPresentationPtr p = Walk(source);
  const int day = Text("broken", "Day");
  const int broken = Text("broken", "Broken");
  // Day is selected first so that a brush exists that can be compared by pointer after the
  // failure.
  ASSERT_TRUE(p->SelectTheme(QString("Day"), source));
  const QBrushPtr brush = p->m_chartBackgroundBrush;
  ASSERT_TRUE(brush);
  // The flag is cleared by hand, so a true value below can only come from the call that throws.
  p->m_themeChanged = false;

  // The symbol tables are loaded in the order point, line, area. The point table is found, the
  // missing line table throws, and the area table is not reached, which gives the slots Broken,
  // -2, -2. The brush is made after this step, so the old one stays.
  EXPECT_EQ(ThrownBy([&] { p->SelectTheme(QString("Broken"), source); }), "Theme Broken vector symbol block not found.");
  // What came before the failing step stays: the index, type, change flag,
  // the colour table; the new set holds the point table only; the brush is
  // the one made before.
  EXPECT_EQ(p->m_themeNameIndex, broken);
  EXPECT_EQ(p->m_themeType, DuzThemeType_Day);
  EXPECT_TRUE(p->m_themeChanged);
  EXPECT_EQ(p->m_colorTable->m_nameIndex, broken);
  EXPECT_EQ(SlotThemes(*p), (std::vector<int>{broken, -2, -2}));
  EXPECT_EQ(p->m_chartBackgroundBrush, brush);

  // The index was set to Broken's before the throw, so the same request now counts as no change:
  // it returns true and reads no block.
  const int reads = source->blockReads;
  ASSERT_TRUE(p->SelectTheme(QString("Broken"), source));
  EXPECT_EQ(source->blockReads, reads);
  EXPECT_EQ(p->m_colorTable->m_nameIndex, broken);
  // Day loads again whole.
  ASSERT_TRUE(p->SelectTheme(QString("Day"), source));
  EXPECT_EQ(SlotThemes(*p), (std::vector<int>{day, day, day}));
}

TEST_F(Charts, ARecordedOffsetHoldingAnotherBlockIsRefusedWithTheThemeName) {
  const auto source = Source("themes");
  struct Case {
    const char* what;
    std::function<void(DuzPresentation&)> spoil;
    std::string error;
  };
  // The vector options are a well-formed block of another kind. Reading at that offset therefore
  // works, and it is the check of the block's kind that must refuse it.
  const Int64 options = Offset("themes", 774);
  const int night = Text("themes", "Night");
  // Each case spoils one recorded offset of Night and leaves the others right, so the error text
  // shows which step refused. The message for symbols does not say which of the three tables
  // failed.
  const std::vector<Case> cases = {
      {"colour", [&](DuzPresentation& p) { p.m_colorTableOffsets["Night"] = options; },
       "Theme Night color block not found."},
      {"texture", [&](DuzPresentation& p) {
         // Night's icon table is normally found through its uuid. Without that entry the offset
         // recorded under the name is used, which is the one spoiled on the next line.
         p.m_themeToUuid.remove("Night");
         p.m_iconTableOffsets["Night"] = options;
       },
       "Theme Night texture block not found."},
      {"text", [&](DuzPresentation& p) { p.m_textDefinitionTableOffsets["Night"] = options; },
       "Theme Night text definition block not found."},
      {"area symbols", [&](DuzPresentation& p) { p.m_vectorSymbolPatternTableOffsets[night] = options; },
       "Theme Night vector symbol block not found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh walk. A failed selection leaves Night as the current theme, and a
    // second request for it on the same object would change nothing and not throw.
    const DuzPresentationPtr p = Walk(source);
    c.spoil(*p);
    EXPECT_EQ(ThrownBy([&] { p->SelectTheme(QString("Night"), source); }), c.error);
  }
}

// ---- A chain without named blocks -------------------------------------------------------

// Notes the ids the walk hands over.
class Recording : public DuzPresentation {
 public:
  using DuzPresentation::DuzPresentation;
  // The result of the base class is passed back, so the walk behaves as it does without the
  // recording. CheckBlockId is inherited unchanged, so the list holds just the ids that pass the
  // filter.
  bool ProcessBlock(DuzBlockPtr block, Int64 offset, DuzFileSourcePtr fileSource) override {
    ids.push_back(block->Header().CompactBlockHeader.BlockId);
    return DuzPresentation::ProcessBlock(block, offset, fileSource);
  }
  std::vector<int> ids;
};

TEST_F(Charts, AChainWithoutNamedBlocks) {
  const auto source = Source("unnamed");
  DuzFileHeaderStruct header;
  source->GetFileHeader(&header, 272);
  source->SetLanguage(header.DictionaryOffset, DictionaryLanguage_Any);
  // The steps of Walk are repeated here because Walk makes a plain DuzPresentation, and this test
  // needs the recording one.
  const auto p = QSharedPointer<Recording>::create(source->GetDictionary());
  source->GetBlocks(header.PresentationOffset, p);

  EXPECT_EQ(p->m_themeNameIndex, -1);
  // 780 and 781 are taken (and do nothing), 770, 775 and 793 are skipped.
  const std::set<int> seen(p->ids.begin(), p->ids.end());
  for (const int id : {780, 781, 777, 800, 768, 779}) EXPECT_EQ(seen.count(id), 1u) << id;
  for (const int id : {770, 775, 793}) EXPECT_EQ(seen.count(id), 0u) << id;
  EXPECT_FALSE(p->m_encAssetLookupDictionary);
  EXPECT_FALSE(p->m_contourIntervals);
  // Line patterns without line definitions have nothing to dash.
  EXPECT_FALSE(p->m_lineDefinitions);
  EXPECT_TRUE(p->m_encAttributeEnums);

  // Every symbol table is taken as it comes, a later one of a kind
  // replacing the earlier; only the first of a kind per theme is located.
  ASSERT_TRUE(p->m_vectorSymbolTables);
  const auto other = static_cast<UInt32>(Text("unnamed", "Other"));
  // BOYCAR01 stands in both point tables, A with SvgA and C with SvgC. The later table C has taken
  // the slot, so its text is the answer.
  EXPECT_EQ(p->GetSvgVectorSymbol(QString("BOYCAR01")), Text("unnamed", "SvgC"));
  EXPECT_EQ(p->GetSvgVectorLine("NAVARE51"), Text("unnamed", "SvgB"));
  // Slot 2 is the area table. It belongs to the theme Other, yet it is taken, since no named theme
  // block has fixed a theme to compare it with.
  EXPECT_EQ(p->m_vectorSymbolTables->m_tables[2]->m_header.ThemeNameIndex, other);
  // The recorded offset is that of table A (number 0) while the table in use is C (number 2), so
  // the map does not tell where the loaded table came from.
  EXPECT_EQ(p->m_vectorSymbolSymbolTableOffsets, (QMap<int, Int64>{{-1, Offset("unnamed", 779, 0)}}));
  EXPECT_EQ(p->m_vectorSymbolLineTableOffsets, (QMap<int, Int64>{{-1, Offset("unnamed", 779, 1)}}));
  EXPECT_EQ(p->m_vectorSymbolPatternTableOffsets,
            (QMap<int, Int64>{{static_cast<int>(other), Offset("unnamed", 779, 3)}}));

  // The first symbol block of another palette adds nothing; the next one is
  // used, the third is not.
  ASSERT_TRUE(p->m_svgSymbolDefinitions);
  // 0xFFFFFFFF is what GetIndex returns for a name it does not have. The three sets have palettes
  // 2, 1 and 1, and only the second one's name is found.
  EXPECT_EQ(p->m_svgSymbolDefinitions->GetIndex("FIRST001"), 0xFFFFFFFFu);
  EXPECT_EQ(p->m_svgSymbolDefinitions->GetIndex("SECOND01"), static_cast<UInt32>(Text("unnamed", "SECOND01")));
  EXPECT_EQ(p->m_svgSymbolDefinitions->GetIndex("THIRD001"), 0xFFFFFFFFu);

  // A later colour name overwrites an earlier one; unknown names are 0.
  EXPECT_EQ(p->EncColourIndex("LANDA"), 2u);
  EXPECT_EQ(p->EncColourIndex("CHBLK"), 3u);
  EXPECT_EQ(p->EncColourIndex("NOSUCH"), 0u);

  // Any request resolves to the unnamed theme: nothing is read.
  const int reads = source->blockReads;
  for (const char* request : {"Day", "Night", ""}) {
    ASSERT_TRUE(p->SelectTheme(QString(request), source));
    EXPECT_EQ(p->m_themeNameIndex, -1);
    EXPECT_EQ(p->m_themeType, DuzThemeType_Day);
    // The index is -1 before and after, so a request for Day or Night in this chart is no change
    // at all.
    EXPECT_FALSE(p->m_themeChanged);
  }
  EXPECT_EQ(source->blockReads, reads);
  // Background index 0: transparent and no brush, although entry 0 exists.
  ASSERT_TRUE(p->m_colorTable->Color(0));
  EXPECT_EQ(p->GetChartBackgroundColor(), QColor(Qt::transparent));
  EXPECT_FALSE(p->GetChartBackgroundBrush());
}

// ---- Colour and symbol lookups ----------------------------------------------------------

TEST(DuzPresentationLookups, ColoursOfTheSelectedTableAndTheirBounds) {
  DuzPresentation p{DuzDictionaryPtr()};
  // Nothing loaded: no pens, brushes or background.
  EXPECT_FALSE(p.GetEncPen(0));
  EXPECT_FALSE(p.GetEncBrush(0, 255));
  EXPECT_FALSE(p.GetChartBackgroundBrush());
  EXPECT_EQ(p.GetChartBackgroundColor(), QColor(Qt::transparent));
  // With nothing loaded the two overloads differ: asking by name index gives 0, asking by name
  // gives -1. Code that tests for a missing symbol has to know which one it called.
  EXPECT_EQ(p.GetSvgVectorSymbol(3), 0);
  EXPECT_EQ(p.GetSvgVectorSymbol(QString("X")), -1);
  EXPECT_EQ(p.GetAreaDefinition(0).ColorIndex, DuzAreaDefinitionStruct{}.ColorIndex);
  EXPECT_FALSE(p.GetPen(0, 1.0));
  EXPECT_EQ(p.GetSvgText(0), QString());

  // After the name index -1 come three colours with alpha in the top byte, then red, green and
  // blue. Entry 1, 0x80A0B0C0, is thus red A0, green B0, blue C0 at alpha 80, which the pen below
  // shows.
  p.ProcessBlock(StyleBlock(DuzBlockId_ColorTable,
                            Bytes().i32(-1).u32(0xFF010203).u32(0x80A0B0C0).u32(0xFF0000FF).get()),
                 300, {});
  ASSERT_TRUE(p.m_colorTable);
  const QPenPtr pen = p.GetEncPen(1);
  ASSERT_TRUE(pen);
  EXPECT_EQ(pen->color(), Rgb(0xA0, 0xB0, 0xC0, 0x80));
  // Width 0 makes a cosmetic pen in Qt, drawn one pixel wide whatever the painter's scale.
  EXPECT_EQ(pen->widthF(), 0.0);
  EXPECT_EQ(pen->style(), Qt::SolidLine);
  // The second argument replaces the alpha of the table: entry 0 is stored with FF and comes back
  // with 17.
  const QBrushPtr brush = p.GetEncBrush(0, 17);
  ASSERT_TRUE(brush);
  EXPECT_EQ(brush->color(), Rgb(1, 2, 3, 17));
  EXPECT_EQ(brush->style(), Qt::SolidPattern);
  // Each call hands out a new pen.
  EXPECT_NE(p.GetEncPen(1), pen);
  // The table has entries 0 to 2, so 3 is the first index outside. The two largest values turn
  // negative when taken as a signed int, so a test against the upper end alone would not catch
  // them.
  for (const UInt32 outside : {3u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(outside);
    EXPECT_FALSE(p.GetEncPen(outside));
    EXPECT_FALSE(p.GetEncBrush(outside, 255));
  }

  // Background index 2, 0 and outside the table.
  for (const auto& [index, colour] : std::vector<std::pair<Int32, QColor>>{
           {2, Rgb(0, 0, 255)}, {1, Rgb(0xA0, 0xB0, 0xC0, 0x80)}, {0, QColor(Qt::transparent)},
           {3, QColor(Qt::transparent)}, {-1, QColor(Qt::transparent)}}) {
    SCOPED_TRACE(index);
    // The background index is the third number of the block. Processing a new options block
    // replaces the one from the round before, so the same presentation serves for each index.
    p.ProcessBlock(StyleBlock(DuzBlockId_VectorOptions, Bytes().i32(8).i32(20).i32(index).zeros(16).get()), 400, {});
    EXPECT_EQ(p.GetChartBackgroundColor(), colour);
    // The null source is no problem here: the request resolves to the unnamed theme that is
    // already current, so no block is read and only the brush is made again for the new background
    // index.
    ASSERT_TRUE(p.SelectTheme(QString("any"), {}));
    // For 0, 3 and -1 there is no brush at all, which is counted as transparent so that brush and
    // colour can be held against the same expected value.
    EXPECT_EQ(p.GetChartBackgroundBrush() ? p.GetChartBackgroundBrush()->color() : QColor(Qt::transparent), colour);
  }
}

// ---- The chart object --------------------------------------------------------------------

TEST_F(Charts, AChartWhoseDefaultThemeFailsDoesNotOpen) {
  // The settings file beside the chart names Broken as the default theme. Create selects it while
  // opening, and the exception leaves Create instead of giving a chart with half a theme.
  EXPECT_EQ(ThrownBy([] { DuzFile::Create(Source("broken")); }), "Theme Broken vector symbol block not found.");
}

TEST_F(Charts, AChartOpensWithItsDefaultThemeSelected) {
  const auto source = Source("night");
  const DuzFilePtr file = DuzFile::Create(source);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->m_presentation);
  EXPECT_EQ(file->m_presentation->m_themeNameIndex, Text("night", "Night"));
  EXPECT_EQ(file->m_presentation->m_themeType, DuzThemeType_Night);
  EXPECT_EQ(file->m_presentation->m_colorTable->m_nameIndex, Text("night", "Night"));
  // Walks are counted by the offset they start from, so this looks at the presentation chain
  // alone: loading it and selecting Night took one walk, Night's blocks being fetched by offset.
  EXPECT_EQ(source->walks.at(file->m_fileHeader.PresentationOffset), 1);
  // The presentation is kept: no second walk.
  EXPECT_EQ(file->GetPresentation(), file->m_presentation);
  EXPECT_EQ(source->walks.at(file->m_fileHeader.PresentationOffset), 1);
  EXPECT_TRUE(file->SelectTheme("Day"));
  EXPECT_EQ(file->m_presentation->m_themeType, DuzThemeType_Day);
}

TEST_F(Charts, WithoutADefaultThemeThePresentationLoadsOnFirstUse) {
  const auto source = Source("themes");
  const DuzFilePtr file = DuzFile::Create(source);
  EXPECT_FALSE(file->m_presentation);
  // Without a default theme, Create walks no chain at all; the first GetPresentation does, and the
  // chart keeps the result for later calls.
  EXPECT_TRUE(source->walks.empty());
  const DuzPresentationPtr p = file->GetPresentation();
  ASSERT_TRUE(p);
  EXPECT_EQ(source->walks.at(file->m_fileHeader.PresentationOffset), 1);
  EXPECT_EQ(file->GetPresentation(), p);
  EXPECT_EQ(source->walks.at(file->m_fileHeader.PresentationOffset), 1);
  EXPECT_EQ(p->m_themeNameIndex, Text("themes", "Day"));

  // The icon getters ask the presentation with the chart's source.
  const TextureInfoStruct cell = file->GetIcon(QUuid(kDayUuid), 2);
  const TextureInfoStruct same = p->GetIcon(source, QUuid(kDayUuid), 2);
  // Icon 2 is the last of Day's three and is 4 by 3. Index 3 is one too far and gives a cell of
  // width 0 instead of an error.
  EXPECT_EQ(cell.Width, 4);
  EXPECT_EQ(cell.Height, 3);
  EXPECT_EQ(cell.OriginX, same.OriginX);
  EXPECT_EQ(cell.OriginY, same.OriginY);
  EXPECT_EQ(file->GetIcon(QUuid(kDayUuid), 3).Width, 0);
  const DuzQImagePtr icon = file->GetIconImage(QUuid(kNightUuid), 0);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->size(), QSize(2, 2));
  // Night's icon can be had while Day is the current theme, because the uuid picks the table. The
  // image is cached under Night's uuid and the same pointer is handed out.
  EXPECT_EQ(p->m_iconImages.value(QUuid(kNightUuid)).value(0), icon);
  // Night's icon 1 was written as an empty one, and an empty icon has no image.
  EXPECT_FALSE(file->GetIconImage(QUuid(kNightUuid), 1));
}

TEST(DuzChartPresentation, AnEmptyChartObjectHasAnEmptyPresentation) {
  const DuzFilePtr file = DuzFile::Create();
  // A chart object made without a source has its presentation from the start, unlike an opened
  // chart without a default theme, where it is made on first use.
  ASSERT_TRUE(file->m_presentation);
  EXPECT_EQ(file->GetPresentation(), file->m_presentation);
  EXPECT_EQ(file->m_presentation->m_themeNameIndex, -1);
  EXPECT_TRUE(file->m_presentation->m_colorTableOffsets.isEmpty());
  // With no theme blocks the request resolves to the unnamed theme, which is already current. The
  // call returns true without needing a source, and the type becomes Day although Night was asked
  // for.
  EXPECT_TRUE(file->SelectTheme("Night"));
  EXPECT_EQ(file->m_presentation->m_themeType, DuzThemeType_Day);
  EXPECT_FALSE(file->m_presentation->m_themeChanged);
}

}  // namespace duz_presentation_test
