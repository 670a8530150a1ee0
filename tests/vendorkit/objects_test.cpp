// The kit's chart objects: searches around a point at their distance bound,
// their order and filters, the search by unique id, the attributes and their
// texts, the object descriptions and their sentences, and object tables that
// break their format.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "memory_charts.h"
#include "vc2_writer.h"
#include "vendorkit/ch2_objects.h"
#include "vendorkit/pltr_draw.h"
#include "vendorkit/xp_objects.h"

namespace {

using memory_charts::guarded;
using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A point object: geometry 1 and a single position. The layer comes last here so that it can
// default to 0, while in vc2::Object it stands before the unique id.
vc2::Object point(std::uint8_t type, std::uint32_t uid, std::int32_t x, std::int32_t y,
                  std::vector<vc2::Attribute> attributes = {}, std::uint16_t layer = 0) {
  return vc2::Object{type, 1, layer, uid, {{x, y}}, std::move(attributes)};
}

// Opens charts from memory and searches them. files_ keeps the read hook installed for the
// fixture's life, and header_ and map_ describe the chart opened last. A test may open several
// charts in turn; each gets a new id and the earlier files stay readable.
class Objects : public ::testing::Test {
 protected:
  // The description set-up is held by the kit and not by the fixture, so without this reset it
  // would carry over into the next test.
  void TearDown() override { xp_Reset(); }

  // A chart of one map around the equator holding the objects; its map
  // becomes map_'s header.
  int open(std::vector<vc2::Object> objects, std::vector<std::string> texts = {"Chart"}) {
    vc2::Chart c;
    c.maps.push_back(vc2::map_at(-200000, -200000, 4096, 4096, 18));
    c.maps[0].layers = {vc2::Layer{62, 26, 0, {}}};
    c.maps[0].objects = std::move(objects);
    c.languages = {{"EN", std::move(texts)}};
    return open_bytes(vc2::write(c));
  }
  int open_bytes(std::vector<std::uint8_t> bytes) {
    const int id = files_.add(std::move(bytes));
    // Room for one map header, which is header_ itself: loading the directory fills it, and
    // ch2_SetMapHeader below then hands it to map_.
    MAPDIRECTORY2 dir{0, 1, &header_};
    EXPECT_EQ(call([&] { return ch2_LoadMapDirectory(id, &dir, 0); }), VENDOR_OK);
    // Wiped first, so that nothing of a chart opened earlier in the same test is left in the
    // context.
    map_ = MAPCONTEXT2{};
    ch2_ClearMapHeader(&map_);
    EXPECT_EQ(ch2_SetMapHeader(&map_, &header_), VENDOR_OK);
    return id;
  }
  // Runs a kit call that may read the chart. A read that jumps out is reported by the expectation;
  // the code returned then is the initial 0 and means nothing. The function passed in must hold
  // nothing with a destructor across a read.
  ERRORCODE call(const std::function<ERRORCODE()>& f) {
    ERRORCODE code = 0;
    EXPECT_TRUE(guarded([&] { code = f(); })) << "a read jumped back";
    return code;
  }
  // Takes x before y, whereas the criteria hold y before x. Type 0 and unique id 0 leave the
  // search unfiltered. The 2 goes into usVALFLAG, and a search with 1 there is refused further
  // down.
  static SEARCHCONTEXT2 around(SLONG x, SLONG y, float miles, UCHAR type = 0, UINT32 uid = 0) {
    SEARCHCONTEXT2 s{};
    s.sCriteria = SEARCHCRITERIA2{type, uid, 2, y, x, miles};
    return s;
  }
  // The unique ids a point search gives, in order, until it ends.
  std::vector<UINT32> points_found(SEARCHCONTEXT2 s, SINT layer = 0) {
    std::vector<UINT32> ids;
    FEATURECONTEXT2 f{};
    for (BOOL first = TRUE;; first = FALSE) {
      const ERRORCODE code = call([&] { return ch2_FindPoint(&map_, layer, &f, &s, first, 1, 1); });
      if (code != VENDOR_OK) {
        EXPECT_EQ(code, CH2_NO_MORE_OBJECTS);
        break;
      }
      ids.push_back(f.sFeatureRecordInfo.ulUNIQID);
    }
    return ids;
  }

  memory_charts::Scope files_;
  MAPHEADER2 header_{};
  MAPCONTEXT2 map_{};
};

TEST_F(Objects, APointOnTheDistanceBoundIsFoundOneMetreBeyondItIsNot) {
  // At the equator a nautical mile is 1852 Mercator metres.
  open({point(159, 1, 1851, 0), point(159, 2, 1852, 0), point(159, 3, 1853, 0), point(159, 4, 0, -1852),
        point(159, 5, 0, 1853)});
  // The bound is inclusive: 1851 and 1852 metres are found, to the south as well as to the east,
  // and 1853 is not, in either direction.
  EXPECT_EQ(points_found(around(0, 0, 1.0f)), (std::vector<UINT32>{1, 2, 4}));
  EXPECT_EQ(points_found(around(0, 0, 0.0f)), std::vector<UINT32>{});
  EXPECT_EQ(points_found(around(1852, 0, 0.0f)), std::vector<UINT32>{2}) << "an object exactly at the point, range 0";
}

TEST_F(Objects, DistancesRunTheShorterWayRoundTheWorldAndShrinkWithLatitude) {
  // y of 60 degrees north, where a Mercator metre is half a true metre.
  const double y60 = 6378388.0 * std::log(std::tan(M_PI / 4 + M_PI / 6));
  const auto y = static_cast<std::int32_t>(std::lround(y60));
  open({point(159, 1, -20038300 + 1352, 0), point(159, 2, 20038300 - 500 - 1853, 0), point(159, 3, 0, y),
        point(159, 4, 3704 + 10, y)});
  // The search stands 500 m short of the world's edge at 20038300. Object 1 lies 1352 m past the
  // opposite edge, so 500 + 1352 = 1852 m the short way round; taken straight across the map it
  // would be a whole world away. Object 2 is 1853 m to the west and just misses.
  EXPECT_EQ(points_found(around(20038300 - 500, 0, 1.0f)), (std::vector<UINT32>{1}));
  // Object 4 is 3714 Mercator metres away, which at this latitude is about 1857 true metres:
  // inside 1.01 miles, some 1870 m, but outside 1.0 mile. Without the scaling it would be 2 miles
  // off and missed by both searches.
  EXPECT_EQ(points_found(around(0, y, 1.01f)), (std::vector<UINT32>{3, 4}));
  EXPECT_EQ(points_found(around(0, y, 1.0f)), (std::vector<UINT32>{3}));
}

TEST_F(Objects, AreasAndLinesAreFoundAtTheirNearestEdgeAndAnAreaHoldingThePointAtZero) {
  // An area's ring is closed: its last point repeats the first. A ring left open is refused as a
  // format error in a later test.
  const Points square{{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}, {-1000, -1000}};
  const Points far{{5000, 1852}, {9000, 1852}, {9000, 9000}, {5000, 1852}};
  open({vc2::Object{42, 3, 0, 10, square, {}}, vc2::Object{42, 3, 0, 11, far, {}},
        vc2::Object{43, 2, 0, 20, {{-5000, 1852}, {5000, 1852}}, {}},
        vc2::Object{43, 2, 0, 21, {{-5000, -1853}, {0, -1853}, {5000, -1853}}, {}}, point(159, 30, 0, 0)});
  SEARCHCONTEXT2 s = around(0, 0, 0.0f);
  FEATURECONTEXT2 f{};
  // The point lies inside the square, which counts as distance 0, so even a range of 0 finds it
  // although the nearest edge is 1000 m away.
  ASSERT_EQ(call([&] { return ch2_FindArea(&map_, 0, &f, &s, TRUE, 1, 1, 0); }), VENDOR_OK);
  EXPECT_EQ(f.sFeatureRecordInfo.ulUNIQID, 10u);
  EXPECT_EQ(f.sFeatureRecordInfo.ucGeometry, CH2_GEOMETRY_AREA);
  EXPECT_EQ(f.dDistance, 0.0);
  EXPECT_EQ(call([&] { return ch2_FindArea(&map_, 0, &f, &s, FALSE, 1, 1, 0); }), CH2_NO_MORE_OBJECTS);
  // From (5000, 0) the far triangle's lower corner is 1852 m away.
  s = around(5000, 0, 1.0f);
  // The square's nearest edge is at x = 1000, 4000 m from here, so it drops out and the triangle
  // alone is within the mile.
  std::vector<UINT32> areas;
  for (BOOL first = TRUE; call([&] { return ch2_FindArea(&map_, 0, &f, &s, first, 1, 1, 0); }) == VENDOR_OK;
       first = FALSE) {
    areas.push_back(f.sFeatureRecordInfo.ulUNIQID);
  }
  EXPECT_EQ(areas, (std::vector<UINT32>{11}));
  std::vector<UINT32> lines;
  s = around(0, 0, 1.0f);
  for (BOOL first = TRUE; call([&] { return ch2_FindLine(&map_, 0, &f, &s, first, 1, 1, 0); }) == VENDOR_OK;
       first = FALSE) {
    lines.push_back(f.sFeatureRecordInfo.ulUNIQID);
    // Distances come back in nautical miles, so 1852 m at the equator is 1.0.
    EXPECT_EQ(f.dDistance, 1.0);
  }
  EXPECT_EQ(lines, (std::vector<UINT32>{20})) << "the line 1853 m away is beyond the mile";
}

TEST_F(Objects, ASearchGivesNearestFirstEqualDistancesInTableOrder) {
  open({point(159, 1, 300, 0), point(153, 2, 100, 0), point(17, 3, 0, 200), point(159, 4, -100, 0),
        point(17, 5, 0, -100), vc2::Object{42, 3, 0, 6, {{-9, -9}, {9, -9}, {9, 9}, {-9, -9}}, {}}});
  // Objects 2, 4 and 5 are all 100 m away and keep their order in the table; 3 follows at 200 m
  // and 1 at 300 m. Area 6 surrounds the point but is no point object, so this search passes it
  // by.
  EXPECT_EQ(points_found(around(0, 0, 5.0f)), (std::vector<UINT32>{2, 4, 5, 3, 1})) << "points only";
  EXPECT_EQ(points_found(around(0, 0, 5.0f, 159)), (std::vector<UINT32>{4, 1})) << "wrecks only";
  EXPECT_EQ(points_found(around(0, 0, 5.0f, 0, 3)), (std::vector<UINT32>{3})) << "by unique id";
  EXPECT_EQ(points_found(around(0, 0, 5.0f, 75)), std::vector<UINT32>{});
}

TEST_F(Objects, ALayerCodeKeepsTheSearchToThatLayersObjects) {
  open({point(214, 1, 10, 0, {}, 188), point(214, 2, 20, 0, {}, 184), point(214, 3, 30, 0, {}, 188)});
  // The layer code is an argument of the find call and not part of the criteria. Code 0 takes the
  // objects of whatever layer, as the last check here shows.
  EXPECT_EQ(points_found(around(0, 0, 1.0f), 188), (std::vector<UINT32>{1, 3}));
  EXPECT_EQ(points_found(around(0, 0, 1.0f), 184), (std::vector<UINT32>{2}));
  EXPECT_EQ(points_found(around(0, 0, 1.0f), 0), (std::vector<UINT32>{1, 2, 3}));
}

TEST_F(Objects, ASearchRefusesWhatItCannotDo) {
  open({point(159, 1, 0, 0)});
  FEATURECONTEXT2 f{};
  SEARCHCONTEXT2 s = around(0, 0, 1.0f);
  // The refusals are called without a guard: they are decided from the arguments. A read that
  // failed here would find no jump buffer and abort the test program.
  EXPECT_EQ(ch2_FindPoint(&map_, 0, &f, &s, FALSE, 1, 1), VENDOR_ERR_ARGUMENT) << "a continuation without its search";
  EXPECT_EQ(ch2_FindPoint(&map_, 0, &f, &s, TRUE, 0, 1), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(ch2_FindPoint(&map_, 0, &f, &s, TRUE, 1, 0), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(ch2_FindArea(&map_, 0, &f, &s, TRUE, 1, 1, 1), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(ch2_FindPoint(nullptr, 0, &f, &s, TRUE, 1, 1), VENDOR_ERR_ARGUMENT);
  // One fault at a time: the context is built anew for the checks that follow, so a spoilt
  // criterion does not cause the next refusal as well.
  s.sCriteria.usVALFLAG = 1;
  EXPECT_EQ(ch2_FindPoint(&map_, 0, &f, &s, TRUE, 1, 1), VENDOR_ERR_ARGUMENT);
  s = around(0, 0, -0.5f);
  EXPECT_EQ(ch2_FindPoint(&map_, 0, &f, &s, TRUE, 1, 1), VENDOR_ERR_ARGUMENT);
  s = around(0, 0, 1.0f);
  // Starts a real point search, so that s holds one in progress. The search remembers its kind,
  // and going on with it as a line search is refused instead of starting over.
  ASSERT_EQ(call([&] { return ch2_FindPoint(&map_, 0, &f, &s, TRUE, 1, 1); }), VENDOR_OK);
  EXPECT_EQ(ch2_FindLine(&map_, 0, &f, &s, FALSE, 1, 1, 0), VENDOR_ERR_ARGUMENT) << "a point search goes on as one";
  MAPCONTEXT2 empty{};
  // A cleared context has no map header, which has its own code, apart from the one for bad
  // arguments.
  ch2_ClearMapHeader(&empty);
  EXPECT_EQ(ch2_FindPoint(&empty, 0, &f, &s, TRUE, 1, 1), VENDOR_ERR_NO_MAP);
}

TEST_F(Objects, AMapWithoutAnObjectTableHasNoObjects) {
  open({});
  FEATURECONTEXT2 f{};
  SEARCHCONTEXT2 s = around(0, 0, 100.0f);
  // A missing table is the ordinary end of a search and no format error, so a caller needs no
  // special case for charts without objects.
  EXPECT_EQ(call([&] { return ch2_FindPoint(&map_, 0, &f, &s, TRUE, 1, 1); }), CH2_NO_MORE_OBJECTS);
}

TEST_F(Objects, TheWalkOverFeaturesPassesTheObjectTableByWithoutReadingIt) {
  // Two records of 24 bytes: fewer than a feature takes at least.
  vc2::Chart c;
  c.maps.push_back(vc2::map_at(-200000, -200000, 4096, 4096, 18));
  // One layer with a real feature comes first, to show that the walk works normally before it
  // reaches the object table.
  vc2::Layer islets{60, 26, 0, {}};
  islets.features.push_back(vc2::Feature{{vc2::Vector{2, {{100, 100}}}}});
  c.maps[0].layers = {islets};
  c.maps[0].objects = {point(159, 1, 0, 0), point(17, 2, 5, 5)};
  c.languages = {{"EN", {"Chart"}}};
  open_bytes(vc2::write(c));
  ASSERT_EQ(call([&] { return ch2_GetLayer(&map_, TRUE); }), VENDOR_OK);
  EXPECT_EQ(map_.sLayer.usLayerCode, 60);
  EXPECT_EQ(call([&] { return ch2_GetFeature(&map_, 0); }), VENDOR_OK);
  EXPECT_EQ(call([&] { return ch2_GetFeature(&map_, 0); }), VENDOR_END);
  // The object table turns up in the walk as a layer with its own code, CH2_OBJECT_LAYER. Code
  // that walks the layers therefore meets it and has to get past it.
  ASSERT_EQ(call([&] { return ch2_GetLayer(&map_, FALSE); }), VENDOR_OK);
  EXPECT_EQ(map_.sLayer.usLayerCode, CH2_OBJECT_LAYER);
  // The hook counts a read before it looks at the range, so an unchanged count shows that no block
  // was asked for, not even one that failed. Reading object records as features would misread
  // them.
  const std::size_t before = files_.reads();
  EXPECT_EQ(call([&] { return ch2_GetFeature(&map_, 0); }), VENDOR_END) << "its records are no features";
  EXPECT_EQ(map_.sLayer.iState, LAYERSTATE_ENDOF_LAYER2);
  // The position did not depend on reading: the layer is marked as ended, and the next
  // ch2_GetLayer finds nothing further.
  EXPECT_EQ(files_.reads(), before);
  EXPECT_EQ(call([&] { return ch2_GetLayer(&map_, FALSE); }), VENDOR_END);
}

TEST_F(Objects, AnObjectIsFoundByItsUniqueIdInAnyMapOfTheDirectory) {
  vc2::Chart c;
  for (int i = 0; i < 2; ++i) {
    // The two maps lie side by side, 500000 apart in x, so that an object's position also tells
    // which map it came from.
    c.maps.push_back(vc2::map_at(-200000 + 500000 * i, -200000, 4096, 4096, 18));
    c.maps[i].layers = {vc2::Layer{62, 26, 0, {}}};
  }
  c.maps[0].objects = {point(215, 5, 10, 10), vc2::Object{43, 2, 0, 78, {{0, 0}, {5, 5}}, {}}};
  c.maps[1].objects = {point(215, 77, 300000, 20)};
  c.languages = {{"EN", {"Photos"}}};
  const int id = files_.add(vc2::write(c));
  // One header per map: the directory's count of 2 must not exceed this array, as the load writes
  // into it.
  MAPHEADER2 headers[2]{};
  MAPDIRECTORY2 dir{0, 2, headers};
  ASSERT_EQ(call([&] { return ch2_LoadMapDirectory(id, &dir, 0); }), VENDOR_OK);
  MAPCONTEXT2 m{};
  FEATURECONTEXT2 f{};
  // The context is passed in empty and comes back holding the header of the map the object is in.
  // Id 77 is in the second map, so the search has to go on past the first, which has no such
  // point.
  ASSERT_EQ(call([&] { return ch2_FindPointByID(id, &dir, 77, &m, &f); }), VENDOR_OK);
  EXPECT_EQ(m.bHeaderSet, TRUE);
  EXPECT_EQ(m.sMapHeader.iMapIndex, 1);
  EXPECT_EQ(f.sFeatureRecordInfo.ucS57Type, 215);
  EXPECT_EQ(f.sFeatureRecordInfo.sPosition.x, 300000);
  EXPECT_EQ(f.sFeatureRecordInfo.sPosition.y, 20);
  EXPECT_EQ(call([&] { return ch2_FindPointByID(id, &dir, 5, &m, &f); }), VENDOR_OK);
  // The same context is used again and now holds the first map: the result replaces what the
  // earlier search left there.
  EXPECT_EQ(m.sMapHeader.iMapIndex, 0);
  EXPECT_EQ(call([&] { return ch2_FindPointByID(id, &dir, 6, &m, &f); }), CH2_NO_MORE_OBJECTS);
  EXPECT_EQ(call([&] { return ch2_FindPointByID(id, &dir, 78, &m, &f); }), CH2_NO_MORE_OBJECTS) << "78 is a line";
  EXPECT_EQ(call([&] { return ch2_FindPointByID(id + 1, &dir, 5, &m, &f); }), CH2_NO_MORE_OBJECTS)
      << "the directory is of another chart";
  // Id 0 stands for no filter in the other searches and is refused in an object record, so it
  // cannot name an object here.
  EXPECT_EQ(ch2_FindPointByID(id, &dir, 0, &m, &f), VENDOR_ERR_ARGUMENT);
}

TEST_F(Objects, AttributesComeWithTheirTypesAndEnumerationsWithTheirTexts) {
  open({point(214, 1, 0, 0,
              {vc2::enum_attribute(CH2_ATTR_CATSER, 3), vc2::list_attribute(CH2_ATTR_CATSUB, {1, 3, 5}),
               vc2::unsigned_attribute(CH2_ATTR_PHOTO_NUMBER, 4000000123u),
               vc2::float_attribute(CH2_ATTR_DEPTH, 12.25f), vc2::string_attribute(CH2_ATTR_OBJNAM, "Hook & Line"),
               vc2::resource_attribute(CH2_ATTR_PHOTO_FOLDER, 1)})},
       {"Guide", "VENDOR\\CHARTS\\PHOTOS"});
  FEATURECONTEXT2 f{};
  SEARCHCONTEXT2 s = around(0, 0, 1.0f);
  ASSERT_EQ(call([&] { return ch2_FindPoint(&map_, 0, &f, &s, TRUE, 1, 1); }), VENDOR_OK);
  EXPECT_EQ(f.usNoOfAttributes, 6);
  // One attribute variable serves for the reads below, so a value must be used before the next
  // read replaces it. Which member holds the value depends on ucAttributeType, checked first each
  // time.
  ATTRIBUTE2 a{};
  ASSERT_EQ(call([&] { return ch2_GetSpecificAttribute(&map_, &f, &a, CH2_ATTR_CATSER); }), VENDOR_OK);
  EXPECT_EQ(a.ucAttributeType, CH2_ATTR_ENUM);
  EXPECT_STREQ(ch2_GetAttributeEnumText(CH2_ATTR_CATSER, a.ucEnum), "Bait & Tackle");
  ASSERT_EQ(call([&] { return ch2_GetSpecificAttribute(&map_, &f, &a, CH2_ATTR_CATSUB); }), VENDOR_OK);
  EXPECT_EQ(a.ucAttributeType, CH2_ATTR_LIST);
  ASSERT_EQ(a.ucNoOfValues, 3);
  EXPECT_STREQ(ch2_GetAttributeEnumText(CH2_ATTR_CATSUB, a.aucValues[0]), "Live Bait");
  EXPECT_STREQ(ch2_GetAttributeEnumText(CH2_ATTR_CATSUB, a.aucValues[1]), "Tackle");
  EXPECT_STREQ(ch2_GetAttributeEnumText(CH2_ATTR_CATSUB, a.aucValues[2]), "Ice");
  ASSERT_EQ(call([&] { return ch2_GetSpecificAttribute(&map_, &f, &a, CH2_ATTR_PHOTO_NUMBER); }), VENDOR_OK);
  EXPECT_EQ(a.ucAttributeType, CH2_ATTR_UNSIGNED);
  // Above 2147483647, so the value would come out negative if it passed through a signed 32-bit
  // number.
  EXPECT_EQ(a.ulValue, 4000000123u);
  ASSERT_EQ(call([&] { return ch2_GetSpecificAttribute(&map_, &f, &a, CH2_ATTR_DEPTH); }), VENDOR_OK);
  EXPECT_EQ(a.ucAttributeType, CH2_ATTR_FLOAT);
  // 12.25 has an exact binary form, so the comparison can be exact.
  EXPECT_EQ(a.fValue, 12.25f);
  ASSERT_EQ(call([&] { return ch2_GetSpecificAttribute(&map_, &f, &a, CH2_ATTR_OBJNAM); }), VENDOR_OK);
  EXPECT_EQ(a.ucAttributeType, CH2_ATTR_STRING);
  EXPECT_EQ(a.iNoOfCharsInString, 11);
  // The string is taken by its length of 11 and not as far as a zero byte; iNoOfCharsInString is
  // what tells where it ends.
  EXPECT_EQ(std::string(a.acString, 11), "Hook & Line");
  ASSERT_EQ(call([&] { return ch2_GetSpecificAttribute(&map_, &f, &a, CH2_ATTR_PHOTO_FOLDER); }), VENDOR_OK);
  EXPECT_EQ(a.ucAttributeType, CH2_ATTR_RESOURCE);
  // The attribute holds a number, not the text. The number 1 picks the second text of the chosen
  // language, counted from 0. The calls build on each other in this order: language directory,
  // language, its text table, then the single text.
  RESOURCECONTEXT2 res{};
  ASSERT_EQ(call([&] { return ch2_LoadLanguageDirectory(header_.iChartId, &res, nullptr); }), VENDOR_OK);
  ASSERT_EQ(ch2_SetLanguage(&res, "EN"), VENDOR_OK);
  ASSERT_EQ(call([&] { return ch2_LoadTextResourceTable(&res); }), VENDOR_OK);
  char text[64];
  ASSERT_EQ(call([&] { return ch2_GetResourceText(a.usResourceId, &res, text, sizeof text); }), VENDOR_OK);
  EXPECT_STREQ(text, "VENDOR\\CHARTS\\PHOTOS");
  // A missing attribute has a code of its own, so a caller can tell it from a broken record or a
  // bad argument.
  EXPECT_EQ(call([&] { return ch2_GetSpecificAttribute(&map_, &f, &a, CH2_ATTR_EMAIL); }), CH2_NO_ATTRIBUTE);
  EXPECT_EQ(ch2_GetSpecificAttribute(&map_, &f, nullptr, CH2_ATTR_EMAIL), VENDOR_ERR_ARGUMENT);
}

TEST_F(Objects, EnumerationTextsOfUnknownValuesAreEmpty) {
  struct Case {
    U16 attribute;
    UCHAR value;
    const char* text;
  } const cases[] = {{CH2_ATTR_CATSER, 1, "Marina"}, {CH2_ATTR_CATSER, 8, "Marine Supplies"},
                     {CH2_ATTR_CATSER, 9, ""},       {CH2_ATTR_CATSER, 0, ""},
                     {CH2_ATTR_CATWRK, 2, "dangerous"}, {CH2_ATTR_LITCHR, 2, "Fl"},
                     {CH2_ATTR_OBJNAM, 1, ""}};
  // Value 8 still has a text, 9 and 0 have none, and an attribute that is no enumeration gives the
  // same empty string. The comparison would fail on a null pointer, so callers can print the
  // result without a check.
  for (const Case& c : cases) EXPECT_STREQ(ch2_GetAttributeEnumText(c.attribute, c.value), c.text) << c.value;
}

// Object tables that break their format, each as the only object of a map.
TEST_F(Objects, ATableThatBreaksItsFormatIsRefusedWithoutACrash) {
  // The sound object the cases start from. It carries a float attribute so that the attribute
  // cases have something to break.
  const vc2::Object good = point(159, 1, 0, 0, {vc2::float_attribute(CH2_ATTR_DEPTH, 3.0f)});
  struct Case {
    const char* what;
    std::function<void(vc2::Object&)> change;
  } const cases[] = {
      {"geometry 4", [](vc2::Object& o) { o.geometry = 4; }},
      {"type 0", [](vc2::Object& o) { o.type = 0; }},
      {"unique id 0", [](vc2::Object& o) { o.uid = 0; }},
      {"a point of two points", [](vc2::Object& o) { o.points.push_back({1, 1}); }},
      {"a line of one point", [](vc2::Object& o) { o.geometry = 2; }},
      {"an open area", [](vc2::Object& o) {
         o.geometry = 3;
         // Four corners, but the last, (0, 6), is not the first, (0, 0), so the ring stays open.
         o.points = {{0, 0}, {5, 0}, {5, 5}, {0, 6}};
       }},
      {"x beyond the world", [](vc2::Object& o) { o.points[0].first = 20038301; }},
      {"y beyond the limit", [](vc2::Object& o) { o.points[0].second = -15433199; }},
      {"attribute type 5", [](vc2::Object& o) { o.attributes[0].type = 5; }},
      {"a float of 3 bytes", [](vc2::Object& o) { o.attributes[0].value.pop_back(); }},
      {"an attribute twice", [](vc2::Object& o) { o.attributes.push_back(o.attributes[0]); }},
      {"attribute code 0", [](vc2::Object& o) { o.attributes[0].code = 0; }},
      {"layer 1023", [](vc2::Object& o) { o.layer = 1023; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A copy with one change, so that a refusal can be put down to that change and not to an
    // earlier case.
    vc2::Object o = good;
    c.change(o);
    // Opening succeeds even with a broken object: loading the directory does not judge the object
    // table. The search is the first to do so.
    open({o});
    FEATURECONTEXT2 f{};
    SEARCHCONTEXT2 s = around(0, 0, 100.0f);
    EXPECT_EQ(call([&] { return ch2_FindPoint(&map_, 0, &f, &s, TRUE, 1, 1); }), VENDOR_ERR_FORMAT);
  }
  // The unchanged object goes through the same steps, which shows that the refusals came from the
  // changes and not from the set-up they share.
  open({good});
  FEATURECONTEXT2 f{};
  SEARCHCONTEXT2 s = around(0, 0, 100.0f);
  EXPECT_EQ(call([&] { return ch2_FindPoint(&map_, 0, &f, &s, TRUE, 1, 1); }), VENDOR_OK) << "the good one reads";
}

TEST_F(Objects, RecordSizesThatDisagreeAndCutFilesAreRefused) {
  vc2::Chart c;
  c.maps.push_back(vc2::map_at(-200000, -200000, 4096, 4096, 18));
  c.maps[0].layers = {vc2::Layer{62, 26, 0, {}}};
  // "Anna" gives the last case below a string byte to overwrite.
  c.maps[0].objects = {point(159, 1, 0, 0, {vc2::string_attribute(CH2_ATTR_OBJNAM, "Anna")})};
  c.languages = {{"EN", {"Chart"}}};
  const std::vector<std::uint8_t> bytes = vc2::write(c);
  // The writer's own bytes for the object serve to find it in the file. The search below relies on
  // write() placing exactly these bytes there.
  const std::vector<std::uint8_t> record = vc2::object_bytes(c.maps[0].objects[0]);
  // The record lies where its bytes first occur.
  std::size_t at = 0;
  while (std::memcmp(bytes.data() + at, record.data(), record.size()) != 0) ++at;
  // Offsets count from the record's start: its size in the first 4 bytes, the attribute count in 2
  // bytes at 14, the position from 16 to 23 and the first attribute from 24. Behind the
  // attribute's 4 header bytes, at 28, comes the string, so + 1 hits the first 'n' of "Anna".
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint32_t value;
    bool wide;
  } const cases[] = {
      {"record size one short", at, static_cast<std::uint32_t>(record.size() - 1), true},
      {"record size one long", at, static_cast<std::uint32_t>(record.size() + 1), true},
      {"record size below its header", at, 8, true},
      {"two attributes said", at + 14, 2, false},
      {"a string with a zero byte", at + 16 + 8 + 4 + 1, 0, false},
  };
  FEATURECONTEXT2 f{};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<std::uint8_t> b = bytes;
    // Three widths: the record size is written as 4 bytes, the attribute count as 2, and the
    // string byte as 1. Writing more would damage the field behind it and blur the cause of the
    // refusal.
    if (k.wide) {
      vc2::put32(b, k.offset, k.value);
    } else if (k.offset == at + 14) {
      vc2::put16(b, k.offset, static_cast<std::uint16_t>(k.value));
    } else {
      b[k.offset] = static_cast<std::uint8_t>(k.value);
    }
    open_bytes(b);
    SEARCHCONTEXT2 s = around(0, 0, 100.0f);
    ERRORCODE code = 0;
    FEATURECONTEXT2 found{};
    ATTRIBUTE2 a{};
    // Search and attribute read share one guard and one code, as a fault may come to light in
    // either of them: the test asks that the record is refused, not by which call. The contexts
    // are declared outside, so the jump skips no destructor.
    ASSERT_TRUE(guarded([&] {
      code = ch2_FindPoint(&map_, 0, &found, &s, TRUE, 1, 1);
      if (code == VENDOR_OK) code = ch2_GetSpecificAttribute(&map_, &found, &a, CH2_ATTR_OBJNAM);
    }));
    EXPECT_EQ(code, VENDOR_ERR_FORMAT);
  }
  // Cut inside the record: the table reaches past the file's end.
  std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at + 20));
  const int id = files_.add(cut);
  // The header of the uncut chart with its chart id exchanged, so it still describes the full
  // table while the file behind it is shorter. The size of the table looks right and the end of
  // the file is met in the middle of a read.
  MAPHEADER2 h = header_;
  h.iChartId = id;
  MAPCONTEXT2 m{};
  ch2_ClearMapHeader(&m);
  ASSERT_EQ(ch2_SetMapHeader(&m, &h), VENDOR_OK);
  SEARCHCONTEXT2 s = around(0, 0, 100.0f);
  // Uses guarded() directly, since call() would report the expected jump as a failure.
  EXPECT_FALSE(guarded([&] { ch2_FindPoint(&m, 0, &f, &s, TRUE, 1, 1); })) << "the read past the end jumps back";
}

// ---- Object descriptions ----

class Descriptions : public Objects {
 protected:
  // Loads every point object around (0, 0) into the list.
  void load_points(SINT language, SINT unit) {
    // The set-up comes first, because a load takes its language and depth unit from it. Then the
    // list is emptied, so that a second call in the same test starts again at index 0.
    ASSERT_EQ(xp_Init(language, &map_, nullptr, nullptr, unit), VENDOR_OK);
    ASSERT_EQ(xp_reset_objectinfo_list(&list_), VENDOR_OK);
    list_.sSearchCtx = around(0, 0, 5.0f);
    // Search and load take turns on the list's own contexts: a find leaves its object in
    // sFeatureCtx, and the load describes it from there before the next find replaces it. The
    // descriptions thus stand in search order, nearest first.
    for (BOOL first = TRUE;
         call([&] { return ch2_FindPoint(&map_, 0, &list_.sFeatureCtx, &list_.sSearchCtx, first, 1, 1); }) ==
         VENDOR_OK;
         first = FALSE) {
      ASSERT_EQ(call([&] { return xp_load_object_info(&map_, &list_, 1); }), VENDOR_OK);
    }
  }
  // The buffer must hold XP_TEXT_BYTES, as the call is given no size. The abbreviation is optional
  // and may be null.
  std::string text(SINT i, const char** abbreviation = nullptr) {
    char t[XP_TEXT_BYTES];
    EXPECT_EQ(xp_GetNaturalLanguageString(&list_.sObjsInfo.sObjDescr[i], t, abbreviation), VENDOR_OK);
    return t;
  }
  char letter(SINT i) const { return static_cast<char>(list_.sObjsInfo.sObjDescr[i].uiObjCode[0]); }

  static std::vector<vc2::Object> harbour() {
    // The objects stand at x = 10, 20, 30 and 40, so their order by distance from the origin is
    // also their order in the table.
    return {point(159, 1, 10, 0,
                  {vc2::enum_attribute(CH2_ATTR_CATWRK, 2), vc2::float_attribute(CH2_ATTR_DEPTH, 12.0f)}),
            point(17, 2, 20, 0,
                  {vc2::string_attribute(CH2_ATTR_OBJNAM, "3"), vc2::enum_attribute(CH2_ATTR_CATLAM, 1),
                   vc2::list_attribute(CH2_ATTR_COLOUR, {3}), vc2::enum_attribute(CH2_ATTR_LITCHR, 2),
                   vc2::enum_attribute(CH2_ATTR_LITCOL, 3), vc2::float_attribute(CH2_ATTR_SIGPER, 4.0f)}),
            point(153, 3, 30, 0,
                  {vc2::enum_attribute(CH2_ATTR_WATLEV, 5), vc2::float_attribute(CH2_ATTR_DEPTH, 1.8288f)}),
            point(14, 4, 40, 0, {vc2::enum_attribute(CH2_ATTR_CATCAM, 1), vc2::list_attribute(CH2_ATTR_COLOUR, {2, 6})})};
  }

  XP_OBJSLIST_CONTEXT list_{};
};

TEST_F(Descriptions, ObjectsBecomeSentencesWithTheirCodeLettersAndAnAidsLightFollowsIt) {
  open(harbour());
  load_points(0, PL_METERS);
  // Four objects make five descriptions, because the buoy's light has one of its own right after
  // the buoy. The rock is therefore at index 3 and the cardinal buoy at 4.
  ASSERT_EQ(list_.sObjsInfo.iMaxLines, 5);
  const char* abbreviation = nullptr;
  EXPECT_EQ(text(0, &abbreviation), "Wreck, dangerous, depth 12.0 m");
  EXPECT_STREQ(abbreviation, "WRECK");
  EXPECT_EQ(letter(0), 'W');
  EXPECT_EQ(text(1), "Lateral buoy 3, port-hand, red");
  EXPECT_EQ(letter(1), 'J');
  // The light's sentence repeats the buoy's in full and adds character, colour and period, so it
  // can be shown without the line before it.
  EXPECT_EQ(text(2), "Lateral buoy 3, port-hand, red, light Fl R 4s");
  EXPECT_EQ(letter(2), 'F');
  EXPECT_EQ(text(3), "Rock, awash, depth 1.8 m");
  EXPECT_EQ(letter(3), 'R');
  EXPECT_EQ(text(4), "Cardinal buoy, north, black/yellow");
  EXPECT_EQ(letter(4), 'J') << "an aid without a light has no 'F'";
}

TEST_F(Descriptions, TheLanguageAndDepthUnitAreThoseOfTheSetUpAtLoading) {
  open(harbour());
  // Wreck: 12 m / 0.3048 = 39.37, shown as 39.4 ft, and 12 m / 1.8288 = 6.56, shown as 6.6 fm.
  // Rock: 1.8288 m is exactly 6 ft or 1 fathom. Language 3 gives German with one byte per umlaut,
  // while language 1 gives the English sentences.
  struct Case {
    SINT language;
    SINT unit;
    const char* wreck;
    const char* rock;
  } const cases[] = {
      {0, PL_FEET, "Wreck, dangerous, depth 39.4 ft", "Rock, awash, depth 6.0 ft"},
      {0, PL_FATHOMS, "Wreck, dangerous, depth 6.6 fm", "Rock, awash, depth 1.0 fm"},
      {3, PL_METERS, "Wrack, gef\xe4hrlich, Tiefe 12.0 m", "Fels, in Wasserh\xf6he, Tiefe 1.8 m"},
      {1, PL_METERS, "Wreck, dangerous, depth 12.0 m", "Rock, awash, depth 1.8 m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language * 10 + c.unit);
    load_points(c.language, c.unit);
    ASSERT_EQ(xp_Init(0, &map_, nullptr, nullptr, PL_METERS), VENDOR_OK);  // later set-ups change nothing loaded
    EXPECT_EQ(text(0), c.wreck);
    // Index 3 is the rock, since the buoy and its light take 1 and 2.
    EXPECT_EQ(text(3), c.rock);
  }
}

TEST_F(Descriptions, AreasAndLinesAreDescribedWithTheirDepths) {
  open({vc2::Object{42, 3, 0, 1, {{-9, -9}, {9, -9}, {9, 9}, {-9, -9}},
                    {vc2::float_attribute(CH2_ATTR_DRVAL1, 5.0f), vc2::float_attribute(CH2_ATTR_DRVAL2, 10.0f)}},
        vc2::Object{43, 2, 0, 2, {{-9, 5}, {9, 5}}, {vc2::float_attribute(CH2_ATTR_VALDCO, 10.0f)}}});
  // Set up by hand, because load_points searches for point objects and would find none in this
  // chart.
  ASSERT_EQ(xp_Init(0, &map_, nullptr, nullptr, PL_METERS), VENDOR_OK);
  ASSERT_EQ(xp_reset_objectinfo_list(&list_), VENDOR_OK);
  list_.sSearchCtx = around(0, 0, 1.0f);
  ASSERT_EQ(call([&] { return ch2_FindArea(&map_, 0, &list_.sFeatureCtx, &list_.sSearchCtx, TRUE, 1, 1, 0); }),
            VENDOR_OK);
  // The last argument names the geometry, 1 point, 2 line, 3 area, and must agree with the object
  // found. The refused load adds nothing: the area loaded next is at index 0.
  EXPECT_EQ(xp_load_object_info(&map_, &list_, 1), VENDOR_ERR_ARGUMENT) << "an area is no point";
  ASSERT_EQ(call([&] { return xp_load_object_info(&map_, &list_, 3); }), VENDOR_OK);
  ASSERT_EQ(call([&] { return ch2_FindLine(&map_, 0, &list_.sFeatureCtx, &list_.sSearchCtx, TRUE, 1, 1, 0); }),
            VENDOR_OK);
  ASSERT_EQ(call([&] { return xp_load_object_info(&map_, &list_, 2); }), VENDOR_OK);
  EXPECT_EQ(text(0), "Depth area, depth 5.0 to 10.0 m");
  EXPECT_EQ(letter(0), 'A');
  EXPECT_EQ(text(1), "Depth contour, depth 10.0 m");
  EXPECT_EQ(letter(1), 'L');
}

TEST_F(Descriptions, TheListTakesAHundredDescriptionsAndAnAidAndItsLightTogetherOrNeither) {
  open(harbour());
  load_points(0, PL_METERS);
  // Sets the number of lines directly to leave a single free place, in place of loading that many
  // objects.
  list_.sObjsInfo.iMaxLines = XP_MAX_DESCRIPTIONS - 1;
  SEARCHCONTEXT2& s = list_.sSearchCtx;
  s = around(0, 0, 5.0f, 17);
  ASSERT_EQ(call([&] { return ch2_FindPoint(&map_, 0, &list_.sFeatureCtx, &s, TRUE, 1, 1); }), VENDOR_OK);
  // The buoy needs two places, for itself and its light, and one is free. It is refused as a whole
  // and the count stays, so an aid is never listed without the light it has.
  EXPECT_EQ(xp_load_object_info(&map_, &list_, 1), VENDOR_ERR_OVERFLOW);
  EXPECT_EQ(list_.sObjsInfo.iMaxLines, XP_MAX_DESCRIPTIONS - 1);
  s = around(0, 0, 5.0f, 159);
  ASSERT_EQ(call([&] { return ch2_FindPoint(&map_, 0, &list_.sFeatureCtx, &s, TRUE, 1, 1); }), VENDOR_OK);
  // The wreck needs one place and takes the last one; the same load repeated is then refused.
  EXPECT_EQ(call([&] { return xp_load_object_info(&map_, &list_, 1); }), VENDOR_OK);
  EXPECT_EQ(list_.sObjsInfo.iMaxLines, XP_MAX_DESCRIPTIONS);
  EXPECT_EQ(xp_load_object_info(&map_, &list_, 1), VENDOR_ERR_OVERFLOW);
  EXPECT_EQ(list_.sObjsInfo.iMaxLines, XP_MAX_DESCRIPTIONS);
  // Emptying the list makes it usable again after it was full.
  EXPECT_EQ(xp_reset_objectinfo_list(&list_), VENDOR_OK);
  EXPECT_EQ(list_.sObjsInfo.iMaxLines, 0);
}

TEST_F(Descriptions, NothingLoadsWithoutASetUp) {
  open(harbour());
  list_.sSearchCtx = around(0, 0, 5.0f);
  ASSERT_EQ(call([&] { return ch2_FindPoint(&map_, 0, &list_.sFeatureCtx, &list_.sSearchCtx, TRUE, 1, 1); }),
            VENDOR_OK);
  // No set-up is in force because TearDown resets it after each test. The search itself succeeds
  // without one; it is the description that needs it.
  EXPECT_EQ(xp_load_object_info(&map_, &list_, 1), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(list_.sObjsInfo.iMaxLines, 0);
  MAPCONTEXT2 none{};
  ch2_ClearMapHeader(&none);
  EXPECT_EQ(xp_Init(0, &none, nullptr, nullptr, PL_METERS), VENDOR_ERR_ARGUMENT) << "a map context without a map";
  // A refused set-up does not count as made, so loading stays refused until xp_Init succeeds.
  EXPECT_EQ(xp_GetSetup().bReady, FALSE);
  ASSERT_EQ(xp_Init(0, &map_, nullptr, nullptr, PL_METERS), VENDOR_OK);
  EXPECT_EQ(xp_GetSetup().iChartId, header_.iChartId);
  EXPECT_EQ(xp_GetSetup().pChart, nullptr);
}

TEST_F(Descriptions, ALongNameIsCutToTheSentencesBytes) {
  open({point(159, 1, 0, 0, {vc2::string_attribute(CH2_ATTR_OBJNAM, std::string(255, 'n')),
                             vc2::float_attribute(CH2_ATTR_DEPTH, 2.0f)})});
  load_points(0, PL_METERS);
  ASSERT_EQ(list_.sObjsInfo.iMaxLines, 1);
  const std::string t = text(0);
  // The kept name is cut to XP_DESCR_STRING - 1 bytes; the depth still fits.
  EXPECT_EQ(t, "Wreck " + std::string(XP_DESCR_STRING - 1, 'n') + ", depth 2.0 m");
  // Strictly below the buffer size, which leaves room for the terminating zero.
  EXPECT_LT(t.size(), static_cast<size_t>(XP_TEXT_BYTES));
}

}  // namespace
