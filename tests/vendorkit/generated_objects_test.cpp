// The chart objects the generator writes into a region chart and its guide
// and photo companions, read back through the kit: the objects around the
// ports with their sentences, the guide's business with its 13 attributes,
// and the photo found by its unique id, its name prefix and folder, and the
// photo image it names.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "generator.h"
#include "memory_charts.h"
#include "support/temp_root.h"
#include "vendorkit/ch2_objects.h"
#include "vendorkit/iit_image.h"
#include "vendorkit/pltr_draw.h"
#include "vendorkit/xp_objects.h"

namespace {

using memory_charts::guarded;

// Stockholm's archipelago at intermediate resolution: a few seconds.
constexpr double kWest = 17.6, kSouth = 59.15, kEast = 18.6, kNorth = 59.55;

// The region is generated once for the suite, as that takes seconds, and each test opens one of
// its files from the shared folder. open() registers the file's bytes and sets up a map context,
// the searches fill feature contexts from it, and attributes and texts are then read through
// those. The chart id from open() is needed again for texts and for the search by id.
class GeneratedObjects : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new test_support::TempRoot(test_support::TempRoot::Kind::Folder);
    // The chart where a card has it; the photos beside it.
    std::filesystem::create_directories(dir_->path() + "/VENDOR/CHARTS");
    // This one call also writes the guide STO.PSG, the photo chart STO.PP and the photo images
    // that the tests open. The result is an empty string on success and is kept, so that SetUp()
    // can fail every test with the reason.
    failure_ = generator::region(charts() + "/STO.VC2", kWest, kSouth, kEast, kNorth, "intermediate", true);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_EQ(failure_, ""); }
  static std::string charts() { return dir_->path() + "/VENDOR/CHARTS"; }
  // xp_Init() is given the address of a map context local to the test, so the object texts are
  // reset as soon as the test body is over.
  void TearDown() override { xp_Reset(); }

  // For kit calls that read the chart. A failed read jumps out of the lambda before code is
  // assigned, so the failure shows in the EXPECT and not in the returned 0.
  ERRORCODE call(const std::function<ERRORCODE()>& f) {
    ERRORCODE code = 0;
    EXPECT_TRUE(guarded([&] { code = f(); })) << "a read jumped back";
    return code;
  }
  // The file's only map on a map context; its chart id.
  int open(const char* name, MAPCONTEXT2* m, MAPHEADER2* header) {
    const int id = files_.add(generator::bytes(charts() + "/" + name));
    MAPDIRECTORY2 dir{0, 1, header};
    EXPECT_EQ(call([&] { return ch2_LoadMapDirectory(id, &dir, 0); }), VENDOR_OK);
    *m = MAPCONTEXT2{};
    // The context is cleared before the header is set, and the header must already have been
    // loaded from the directory. The file's bytes stay registered through files_ until the test
    // ends.
    ch2_ClearMapHeader(m);
    EXPECT_EQ(ch2_SetMapHeader(m, header), VENDOR_OK);
    return id;
  }
  // The order matters: the language directory fills the context, the language is chosen in it, and
  // only then can that language's text table be loaded and read. The result is empty if nothing
  // was written to the buffer.
  std::string resource_text(int id, U16 text) {
    RESOURCECONTEXT2 res{};
    EXPECT_EQ(call([&] { return ch2_LoadLanguageDirectory(id, &res, nullptr); }), VENDOR_OK);
    EXPECT_EQ(ch2_SetLanguage(&res, "EN"), VENDOR_OK);
    EXPECT_EQ(call([&] { return ch2_LoadTextResourceTable(&res); }), VENDOR_OK);
    char t[128] = "";
    EXPECT_EQ(call([&] { return ch2_GetResourceText(text, &res, t, sizeof t); }), VENDOR_OK);
    return t;
  }
  // The criteria take y before x. Type 0 accepts every object type, and a range of 0 miles finds
  // only what lies at the very point.
  static SEARCHCONTEXT2 around(POINT p, float miles, UCHAR type = 0) {
    SEARCHCONTEXT2 s{};
    s.sCriteria = SEARCHCRITERIA2{type, 0, 2, p.y, p.x, miles};
    return s;
  }
  // Half the width is added to the left edge, which avoids summing two large coordinates. This
  // needs right to be greater than left, as it is for this region, which does not cross 180
  // degrees.
  static POINT middle(const MAPHEADER2& h) {
    return POINT{h.slLeftInMercatorMeters + (h.slRightInMercatorMeters - h.slLeftInMercatorMeters) / 2,
                 h.slBottomInMercatorMeters + (h.slTopInMercatorMeters - h.slBottomInMercatorMeters) / 2};
  }

  static test_support::TempRoot* dir_;
  static std::string failure_;
  memory_charts::Scope files_;
};

test_support::TempRoot* GeneratedObjects::dir_ = nullptr;
std::string GeneratedObjects::failure_;

TEST_F(GeneratedObjects, TheChartHoldsAWreckARockAndTwoBuoysAroundEachOfItsFirstPorts) {
  MAPCONTEXT2 m;
  MAPHEADER2 h{};
  open("STO.VC2", &m, &h);
  // Every point object of the map: the whole map lies within 100 miles.
  SEARCHCONTEXT2 s = around(middle(h), 100.0f);
  FEATURECONTEXT2 f{};
  std::vector<FEATURECONTEXT2> all;
  // TRUE starts the search and FALSE continues it with the state kept in s, so the criteria must
  // not be changed in between. Layer 0 searches all layers. f is overwritten by each find and
  // therefore copied.
  for (BOOL first = TRUE; call([&] { return ch2_FindPoint(&m, 0, &f, &s, first, 1, 1); }) == VENDOR_OK;
       first = FALSE) {
    all.push_back(f);
  }
  ASSERT_GE(all.size(), 4u);
  ASSERT_EQ(all.size() % 4, 0u);
  for (const FEATURECONTEXT2& o : all) {
    const UINT32 uid = o.sFeatureRecordInfo.ulUNIQID;
    // The unique id's last digit, 1 to 4, gives the kind and the digits before it the port: 11 is
    // the wreck of port 1. Entry 0 only fills the place of a digit that is not used, and the
    // ASSERT below keeps the index within the array.
    const UCHAR kinds[] = {0, CH2_TYPE_WRECK, CH2_TYPE_ROCK, CH2_TYPE_LATERAL_BUOY, CH2_TYPE_CARDINAL_BUOY};
    ASSERT_TRUE(uid % 10 >= 1 && uid % 10 <= 4) << uid;
    EXPECT_EQ(o.sFeatureRecordInfo.ucS57Type, kinds[uid % 10]) << uid;
    if (&o != &all.front()) {
      EXPECT_GE(o.dDistance, (&o - 1)->dDistance) << "nearest first";
    }
  }
  // The wreck of port 1, alone at its own point at range 0, and its sentence.
  const FEATURECONTEXT2* wreck = nullptr;
  for (const FEATURECONTEXT2& o : all) {
    if (o.sFeatureRecordInfo.ulUNIQID == 11) wreck = &o;
  }
  ASSERT_NE(wreck, nullptr);
  XP_OBJSLIST_CONTEXT list{};
  ASSERT_EQ(xp_Init(0, &m, nullptr, nullptr, PL_METERS), VENDOR_OK);
  ASSERT_EQ(xp_reset_objectinfo_list(&list), VENDOR_OK);
  // The criteria are set after the list's reset. The search then works on the list's own contexts,
  // because xp_load_object_info() takes the found object from there.
  list.sSearchCtx = around(wreck->sFeatureRecordInfo.sPosition, 0.0f);
  ASSERT_EQ(call([&] { return ch2_FindPoint(&m, 0, &list.sFeatureCtx, &list.sSearchCtx, TRUE, 1, 1); }), VENDOR_OK);
  EXPECT_EQ(list.sFeatureCtx.sFeatureRecordInfo.ulUNIQID, 11u);
  ASSERT_EQ(call([&] { return xp_load_object_info(&m, &list, 1); }), VENDOR_OK);
  // Continuing the same search finds nothing more, so the sentence below can only be about this
  // wreck.
  EXPECT_EQ(call([&] { return ch2_FindPoint(&m, 0, &list.sFeatureCtx, &list.sSearchCtx, FALSE, 1, 1); }),
            CH2_NO_MORE_OBJECTS);
  char text[XP_TEXT_BYTES];
  ASSERT_EQ(xp_GetNaturalLanguageString(&list.sObjsInfo.sObjDescr[0], text, nullptr), VENDOR_OK);
  EXPECT_STREQ(text, "Wreck Maria 1, dangerous, depth 12.0 m");
}

TEST_F(GeneratedObjects, TheGuidesFirstBusinessIsABaitAndTackleShopWithAllThirteenAttributes) {
  MAPCONTEXT2 m;
  MAPHEADER2 h{};
  const int id = open("STO.PSG", &m, &h);
  SEARCHCONTEXT2 s = around(middle(h), 100.0f, CH2_TYPE_GUIDE_ENTRY);
  FEATURECONTEXT2 f{};
  std::vector<FEATURECONTEXT2> found;
  for (BOOL first = TRUE; call([&] { return ch2_FindPoint(&m, 188, &f, &s, first, 1, 1); }) == VENDOR_OK;
       first = FALSE) {
    found.push_back(f);
  }
  ASSERT_FALSE(found.empty());
  // Points into found, which must not grow from here on, as a reallocation would leave the pointer
  // dangling.
  const FEATURECONTEXT2* shop = nullptr;
  for (const FEATURECONTEXT2& o : found) {
    if (o.sFeatureRecordInfo.ulUNIQID == 1) shop = &o;
  }
  ASSERT_NE(shop, nullptr);
  const U16 rows[] = {204, 205, 109, 223, 224, 226, 202, 106, 221, 212, 211, 210, 222};
  for (U16 code : rows) {
    ATTRIBUTE2 a{};
    EXPECT_EQ(call([&] { return ch2_GetSpecificAttribute(&m, shop, &a, code); }), VENDOR_OK) << code;
  }
  ATTRIBUTE2 a{};
  ASSERT_EQ(call([&] { return ch2_GetSpecificAttribute(&m, shop, &a, CH2_ATTR_CATSER); }), VENDOR_OK);
  // The type tells which field of the attribute holds the value: ucEnum here, the resource id for
  // the nation, characters with a length for the website. It is checked before the field is used.
  EXPECT_EQ(a.ucAttributeType, CH2_ATTR_ENUM);
  EXPECT_STREQ(ch2_GetAttributeEnumText(CH2_ATTR_CATSER, a.ucEnum), "Bait & Tackle");
  ASSERT_EQ(call([&] { return ch2_GetSpecificAttribute(&m, shop, &a, CH2_ATTR_CATSUB); }), VENDOR_OK);
  EXPECT_EQ(a.ucAttributeType, CH2_ATTR_LIST);
  EXPECT_EQ(a.ucNoOfValues, 3);
  ASSERT_EQ(call([&] { return ch2_GetSpecificAttribute(&m, shop, &a, CH2_ATTR_NATION); }), VENDOR_OK);
  ASSERT_EQ(a.ucAttributeType, CH2_ATTR_RESOURCE);
  EXPECT_EQ(resource_text(id, a.usResourceId), "USA");
  ASSERT_EQ(call([&] { return ch2_GetSpecificAttribute(&m, shop, &a, CH2_ATTR_WEBSITE); }), VENDOR_OK);
  // Built from the given length, without relying on a terminating zero.
  EXPECT_EQ(std::string(a.acString, static_cast<size_t>(a.iNoOfCharsInString)), "www.example.com/1");
  // The other businesses lack the toll-free and fax numbers.
  for (const FEATURECONTEXT2& o : found) {
    if (&o == shop) continue;
    EXPECT_EQ(call([&] { return ch2_GetSpecificAttribute(&m, &o, &a, CH2_ATTR_FAX); }), CH2_NO_ATTRIBUTE);
    EXPECT_EQ(call([&] { return ch2_GetSpecificAttribute(&m, &o, &a, CH2_ATTR_TELEPHONE); }), VENDOR_OK);
  }
}

TEST_F(GeneratedObjects, APortsPhotoIsFoundByItsIdAndNamesAnImageOfItsFolder) {
  MAPCONTEXT2 m;
  MAPHEADER2 h{};
  const int id = open("STO.PP", &m, &h);
  // Put together by hand around the header that open() has just read, so the directory is not
  // loaded a second time.
  MAPDIRECTORY2 dir{1, 1, &h};
  MAPCONTEXT2 photoMap{};
  FEATURECONTEXT2 f{};
  // Looks for unique id 1 and sets up photoMap for the map that holds it. The attributes of f are
  // then read through photoMap, while m serves the search by position.
  ASSERT_EQ(call([&] { return ch2_FindPointByID(id, &dir, 1, &photoMap, &f); }), VENDOR_OK);
  EXPECT_EQ(f.sFeatureRecordInfo.ucS57Type, CH2_TYPE_PHOTO);
  EXPECT_EQ(f.sFeatureRecordInfo.usLayerCode, 184);
  // The same photo by position, on the photo layer at range 0.
  SEARCHCONTEXT2 s = around(f.sFeatureRecordInfo.sPosition, 0.0f, CH2_TYPE_PHOTO);
  FEATURECONTEXT2 near{};
  ASSERT_EQ(call([&] { return ch2_FindPoint(&m, 184, &near, &s, TRUE, 1, 1); }), VENDOR_OK);
  EXPECT_EQ(near.sFeatureRecordInfo.ulUNIQID, 1u);
  ATTRIBUTE2 a{};
  ASSERT_EQ(call([&] { return ch2_GetSpecificAttribute(&photoMap, &f, &a, CH2_ATTR_PHOTO_NUMBER); }), VENDOR_OK);
  ASSERT_EQ(a.ucAttributeType, CH2_ATTR_UNSIGNED);
  const std::string prefix = std::to_string(a.ulValue);
  EXPECT_EQ(prefix, "100001");
  ASSERT_EQ(call([&] { return ch2_GetSpecificAttribute(&photoMap, &f, &a, CH2_ATTR_PHOTO_FOLDER); }), VENDOR_OK);
  ASSERT_EQ(a.ucAttributeType, CH2_ATTR_RESOURCE);
  std::string folder = resource_text(id, a.usResourceId);
  EXPECT_EQ(folder, "VENDOR\\CHARTS\\PHOTOS");
  // The chart stores the folder with backslashes; the path used to open the image has forward
  // slashes.
  for (char& c : folder) {
    if (c == '\\') c = '/';
  }
  // The folder is the card's: the image named by the prefix lies in it.
  const std::string name = dir_->path() + "/" + folder + "/" + prefix + ".TVI";
  IIT_IMAGE_INFO info{};
  ASSERT_EQ(iitGetImageInfo(name.c_str(), &info), VENDOR_OK);
  EXPECT_EQ(info.u32Width, 160u);
  EXPECT_EQ(info.u32Height, 120u);
  std::vector<COLOR> pixels(460 * 230, 0);
  // The size is given in bytes: 460 x 230 pixels of 2 bytes make 211600.
  IIT_IMAGE dest{pixels.data(), 460, 230, 2, static_cast<U32>(pixels.size() * 2)};
  const IIT_RECT source{0, 0, static_cast<S32>(info.u32Width), static_cast<S32>(info.u32Height)};
  const IIT_RECT whole{0, 0, 460, 230};
  // The whole 160 x 120 image is stretched over 460 x 230, so its proportions are not kept. The
  // buffer began as zeros, which is why a first pixel other than 0 shows that something was
  // written.
  ASSERT_EQ(iitReadImage(name.c_str(), &dest, &source, &whole), VENDOR_OK);
  EXPECT_NE(pixels.front(), pixels.back()) << "sky above, sea below";
  EXPECT_NE(pixels.front(), 0);
}

}  // namespace
