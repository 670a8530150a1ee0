// The snapshot and recording list on the simulated card: its order, the
// queries with "None", the latest and the waypoint queries, the deletions,
// short headers and over-long names, and queries racing rebuilds and
// deletions.
#include <atomic>
#include <thread>

#include "card/t_mmc_list.h"
#include "card_env.h"
#include "record_env.h"

namespace card_test {
namespace {

// Checks the card's thumbnail list against real files written into the simulated card's IMAGES,
// SNAPSHOT and RECORD folders. The fixture mounts the card and invalidates the list, each test
// writes snapshot or recording headers, and the next query reads them from the folders into a
// list. The tests then compare names, types and positions counted from 1, or delete entries and
// look at both the list and the files. Files have to be written before the first query, or be
// followed by an invalidation, because a valid list is kept. The last test runs queries in a
// second thread while the first rebuilds and deletes.
std::string status_text() {
  char text[512] = {};
  T_MMC_vComposeMessage(text, sizeof text);
  return text;
}

// Stores the value with its highest byte first: 1000 is 0x000003E8 and becomes 00 00 03 E8 at
// b[at] to b[at + 3]. There is no bounds check, so the vector must already reach at + 3.
void put32(std::vector<U8>& b, size_t at, U32 v) {
  b[at] = static_cast<U8>(v >> 24);
  b[at + 1] = static_cast<U8>(v >> 16);
  b[at + 2] = static_cast<U8>(v >> 8);
  b[at + 3] = static_cast<U8>(v);
}

// The parent folders are made first because an ofstream does not create them. An existing file is
// replaced, which the damaged header case relies on. The stream is a temporary, so the file is
// closed before the next statement can query the list.
void write_bytes(const std::string& path, const std::vector<U8>& b) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
}

class ListTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    ASSERT_TRUE(insert(0));
    start();
    poll();
    traffic();
    // Drops whatever list the start-up left, so that the files a test writes next are found by its
    // first query.
    T_MMC_vInvalidateThumbNailList();
  }
  // The three folders are removed and the list is invalidated again, so that neither files nor
  // entries reach the next test.
  void TearDown() override {
    for (const char* f : {"IMAGES", "SNAPSHOT", "RECORD"}) fs::remove_all(dir(f));
    T_MMC_vInvalidateThumbNailList();
    CardTest::TearDown();
  }
  // The list's full names are compared with this path, and deletions are asked for by it, so it
  // has to be the same path the list itself builds.
  static std::string dir(const std::string& folder) { return host("/mnt/mmc0/" + folder); }
  // A snapshot's thumbnail file (header, the pixels zero); time 0: no waypoint.
  static void snapshot(const std::string& folder, const std::string& name, U32 time, S32 x = 0, S32 y = 0) {
    // The size is the full one: a file of 48031 bytes is the short header of a later test. Byte 1
    // is the waypoint flag, and the date, x and y follow as four bytes each at 8, 12 and 16.
    std::vector<U8> b(48032, 0);
    b[1] = time != 0 ? TRUE : FALSE;
    put32(b, 8, time);
    put32(b, 12, static_cast<U32>(x));
    put32(b, 16, static_cast<U32>(y));
    write_bytes(dir(folder) + "/" + name + ".DAT", b);
    // Three bytes are enough, since the tests only look at whether the picture file is there.
    write_bytes(dir(folder) + "/" + name + ".PNG", {1, 2, 3});
  }
  // A sound recording of one ping (the list dates only a header that agrees
  // with its recording).
  static void recording(const std::string& folder, const std::string& name, U32 time) {
    SONAR_RECORD_THUMB_HEADER h{};
    h.u8Version = SONAR_RECORD_VERSION;
    h.bWaypointValid = time != 0 ? TRUE : FALSE;
    h.u32WaypointDateTime = time;
    std::snprintf(h.acWaypointName, sizeof h.acWaypointName, "%s.SON", name.c_str());
    // These three fields describe the files written below: one ping, one beam, and a ping one byte
    // longer than its record header.
    h.u32NumberOfPings = 1;
    h.u32PingSizeBytes = SON_RECORD_HEADER_BYTES + 1;
    h.u32BeamMask = 1;
    std::vector<U8> b(SONAR_RECORD_HEADER_BYTES);
    T_MMC_vEncodeRecordHeader(h, b.data());
    write_bytes(dir(folder) + "/" + name + ".DAT", b);
    // The recording has to match the header: a single ping of SON_RECORD_HEADER_BYTES + 1 bytes
    // and a single index entry. Change both sides together, or the date is no longer taken and the
    // orders below change.
    write_bytes(dir(folder) + "/" + name + "/B000.SON", std::vector<U8>(SON_RECORD_HEADER_BYTES + 1, 0));
    write_bytes(dir(folder) + "/" + name + "/B000.IDX", std::vector<U8>(IDX_ENTRY_BYTES, 0));
  }
  // The list's file names, head first, walked with the next query.
  static std::vector<std::string> order() {
    std::vector<std::string> out;
    char name[U_FILE_NAME_SIZE];
    THUMBNAIL_TYPE t = T_MMC_eFindFirstThumbNail(name, nullptr);
    while (t != THUMBNAIL_NONE) {
      out.push_back(fs::path(name).filename().string());
      // The name asked about and the answer have separate buffers; the answer then becomes the
      // next question. An empty list never enters the loop and gives an empty vector.
      char next[U_FILE_NAME_SIZE];
      t = T_MMC_eFindNextThumbNail(name, next, nullptr);
      std::memcpy(name, next, sizeof name);
    }
    return out;
  }
};

TEST_F(ListTest, OrdersOfTheExamples) {
  // The folders are read IMAGES, SNAPSHOT, RECORD: that feeds the insertions in order.
  struct Case {
    const char* what;
    std::function<void()> make;
    std::vector<std::string> expect;
  } const cases[] = {
      {"dated first, newest first",
       [] {
         // 2000 comes before 1000, and the undated recording goes last although its name sorts
         // first.
         snapshot("IMAGES", "S00001", 1000);
         snapshot("SNAPSHOT", "S00002", 2000);
         recording("RECORD", "R00001", 0);
       },
       {"S00002.DAT", "S00001.DAT", "R00001.DAT"}},
      {"a dated entry placed by name among the undated",
       [] {
         // The recording is put into IMAGES so that it is already in the list when the dated
         // snapshot arrives. The snapshot then takes its place by name, not at the head.
         recording("IMAGES", "R00001", 0);
         snapshot("SNAPSHOT", "S00002", 2000);
       },
       {"R00001.DAT", "S00002.DAT"}},
      {"undated by name",
       [] {
         snapshot("IMAGES", "S00005", 0);
         recording("RECORD", "R00002", 0);
       },
       {"R00002.DAT", "S00005.DAT"}},
      {"a damaged recording header's date is not taken",
       [] {
         // With its date of 3000 taken, R00003 would be at the head; it is expected at the end.
         snapshot("IMAGES", "S00001", 1000);
         recording("RECORD", "R00002", 500);
         recording("RECORD", "R00003", 3000);
         // The header is read back and only its first byte changed, so the version alone is wrong.
         // An ASSERT in this lambda leaves only the lambda, not the test.
         std::vector<U8> h(SONAR_RECORD_HEADER_BYTES);
         FILE* f = std::fopen((dir("RECORD") + "/R00003.DAT").c_str(), "rb");
         ASSERT_NE(f, nullptr);
         ASSERT_EQ(std::fread(h.data(), 1, h.size(), f), h.size());
         std::fclose(f);
         h[0] = 0x5A;  // not a version of the format
         write_bytes(dir("RECORD") + "/R00003.DAT", h);
       },
       {"S00001.DAT", "R00002.DAT", "R00003.DAT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Files left from the case before would join this case's list.
    for (const char* f : {"IMAGES", "SNAPSHOT", "RECORD"}) fs::remove_all(dir(f));
    c.make();
    // The walk of the case before left a valid list, so without this call the new files would not
    // be seen.
    T_MMC_vInvalidateThumbNailList();
    EXPECT_EQ(order(), c.expect);
    EXPECT_EQ(T_MMC_u32ThumbNailsInList(), c.expect.size());
  }
}

TEST_F(ListTest, EmptyListAnswersNone) {
  char name[U_FILE_NAME_SIZE] = "x";
  // An odd starting value shows that a query without a result leaves the position alone, while the
  // name is overwritten with "None".
  U32 pos = 77;
  EXPECT_EQ(T_MMC_eFindLastThumbNail(name, &pos), THUMBNAIL_NONE);
  EXPECT_STREQ(name, "None");
  EXPECT_EQ(pos, 77u);
  EXPECT_EQ(T_MMC_u32ThumbNailsInList(), 0u);
  EXPECT_EQ(T_MMC_eFindNextThumbNail("/nowhere/S00001.DAT", name, nullptr), THUMBNAIL_NONE);
  EXPECT_STREQ(name, "None");
  // Both outputs may be null, also when there is nothing to find.
  EXPECT_EQ(T_MMC_eFindFirstThumbNail(nullptr, nullptr), THUMBNAIL_NONE);
}

TEST_F(ListTest, QueriesWalkTypesAndPositions) {
  // The types are deliberately mixed over the folders: a recording lies in SNAPSHOT and a snapshot
  // in RECORD, so the type cannot come from the folder.
  snapshot("IMAGES", "S00001", 1000);
  recording("SNAPSHOT", "R00001", 1500);
  snapshot("RECORD", "S00002", 2000);
  // Order: S00002 (1), R00001 (2), S00001 (3).
  char name[U_FILE_NAME_SIZE];
  U32 pos = 0;
  EXPECT_EQ(T_MMC_eFindFirstThumbNail(name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_EQ(fs::path(name).filename(), "S00002.DAT");
  EXPECT_EQ(pos, 1u);
  const std::string first = name;
  EXPECT_EQ(T_MMC_eFindNextThumbNail(first.c_str(), name, &pos), THUMBNAIL_RECORDING_TYPE);
  EXPECT_EQ(pos, 2u);
  // The image query passes over the recording at 2. The position it gives, 3, counts the whole
  // list and not just the images.
  EXPECT_EQ(T_MMC_eFindNextThumbNailImage(first.c_str(), name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_EQ(fs::path(name).filename(), "S00001.DAT");
  EXPECT_EQ(pos, 3u);
  const std::string last = name;
  EXPECT_EQ(T_MMC_eFindPreviousThumbNail(last.c_str(), name, &pos), THUMBNAIL_RECORDING_TYPE);
  EXPECT_EQ(T_MMC_eFindPreviousThumbNailImage(last.c_str(), name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_EQ(pos, 1u);
  // The walk does not wrap round: before the head there is "None".
  EXPECT_EQ(T_MMC_eFindPreviousThumbNail(first.c_str(), name, &pos), THUMBNAIL_NONE);
  EXPECT_STREQ(name, "None");
  EXPECT_EQ(T_MMC_eFindLastThumbNail(name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_EQ(pos, 3u);
  EXPECT_EQ(T_MMC_eFindLastThumbNailImage(name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_EQ(T_MMC_eFindFirstThumbNailImage(name, &pos), THUMBNAIL_IMAGE_TYPE);
  EXPECT_EQ(pos, 1u);
  // The full name is the folder and the file.
  EXPECT_EQ(std::string(name), dir("RECORD") + "/S00002.DAT");
}

TEST_F(ListTest, LatestByTheCounters) {
  snapshot("SNAPSHOT", "S00012", 10);
  recording("RECORD", "R00003", 20);
  // The latest snapshot is the one whose number equals "SFID": 12 finds S00012, while 11 and 13
  // find nothing, not even a near one. A recording is matched with "SFSR" instead, so R00003 is
  // found while that is 3.
  struct Case {
    U32 sfid;
    THUMBNAIL_TYPE type;
    THUMBNAIL_TYPE expect;
  } const cases[] = {
      {12, THUMBNAIL_IMAGE_TYPE, THUMBNAIL_IMAGE_TYPE},
      {11, THUMBNAIL_IMAGE_TYPE, THUMBNAIL_NONE},
      {13, THUMBNAIL_IMAGE_TYPE, THUMBNAIL_NONE},
      {12, THUMBNAIL_RECORDING_TYPE, THUMBNAIL_RECORDING_TYPE},
      {12, THUMBNAIL_NONE, THUMBNAIL_NONE},
  };
  set_u32("SFSR", 3);
  for (const Case& c : cases) {
    set_u32("SFID", c.sfid);
    char name[U_FILE_NAME_SIZE];
    EXPECT_EQ(T_MMC_eFindLatestThumbnail(name, c.type, nullptr), c.expect) << c.sfid << " " << c.type;
  }
}

TEST_F(ListTest, WaypointQueryByPosition) {
  snapshot("SNAPSHOT", "S00001", 100, 5, 6);
  snapshot("SNAPSHOT", "S00002", 200, 5, 7);
  // The hook puts waypoint n at (5, n), so index 7 meets the second snapshot and 8 meets none. For
  // 9 it reports that there is no waypoint.
  hooks_.table.getWaypointPosition = [](U32 index, POINT* p) -> BOOLEAN {
    if (index == 9) return FALSE;
    *p = {5, static_cast<PIXEL>(index)};
    return TRUE;
  };
  THUMBNAIL_HEADER_TYPE* h = T_MMC_pFindThumbNailInListByLocation(7);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(fs::path(h->sName).filename(), "S00002.DAT");
  ASSERT_NE(h->snapshot, nullptr);
  EXPECT_EQ(h->snapshot->Image_Waypoint.s32Y, 7);
  EXPECT_EQ(h->bWrongSizeThumbnail, FALSE);
  EXPECT_EQ(T_MMC_pFindThumbNailInListByLocation(8), nullptr);  // no snapshot there
  EXPECT_EQ(T_MMC_pFindThumbNailInListByLocation(9), nullptr);  // no waypoint
}

TEST_F(ListTest, DeleteAllImagesRenumbersTheRecordings) {
  static int all = 0;
  // The counter is static so that a lambda without captures can reach it. It therefore outlives
  // the test and is set back here for a repeated run.
  all = 0;
  hooks_.table.deleteAllComplete = [] { ++all; };
  snapshot("SNAPSHOT", "S00001", 3000);
  recording("RECORD", "R00001", 2000);
  recording("RECORD", "R00002", 1000);
  // This count also builds the list, with the snapshot at 1 and the recordings at 2 and 3.
  ASSERT_EQ(T_MMC_u32ThumbNailsInList(), 3u);
  T_MMC_vDeleteImage("all images");
  EXPECT_EQ(all, 1);
  EXPECT_EQ(status_text(), "Successfully deleted all images");
  EXPECT_FALSE(fs::exists(dir("SNAPSHOT") + "/S00001.DAT"));
  EXPECT_FALSE(fs::exists(dir("SNAPSHOT") + "/S00001.PNG"));
  // The list is valid straight after the deletion, before another query, and the recordings have
  // moved up from 2 and 3 to 1 and 2.
  EXPECT_EQ(T_MMC_bThumbNailListValid(), TRUE);
  U32 pos = 0;
  char name[U_FILE_NAME_SIZE];
  EXPECT_EQ(T_MMC_eFindFirstThumbNail(name, &pos), THUMBNAIL_RECORDING_TYPE);
  EXPECT_EQ(pos, 1u);
  EXPECT_EQ(T_MMC_eFindLastThumbNail(name, &pos), THUMBNAIL_RECORDING_TYPE);
  EXPECT_EQ(pos, 2u);
  T_MMC_vDeleteImage("all recordings");
  EXPECT_EQ(status_text(), "Successfully deleted all recordings");
  EXPECT_EQ(T_MMC_u32ThumbNailsInList(), 0u);
  EXPECT_FALSE(fs::exists(dir("RECORD") + "/R00001"));
  EXPECT_FALSE(fs::exists(dir("RECORD") + "/R00002.DAT"));
}

TEST_F(ListTest, DeleteOneCapture) {
  static int one = 0;
  one = 0;
  hooks_.table.deleteComplete = [] { ++one; };
  recording("RECORD", "R00001", 1000);
  snapshot("SNAPSHOT", "S00004", 2000);
  snapshot("SNAPSHOT", "S00005", 3000);
  // S00004 now has a BMP beside its PNG. The status then names the BMP, while S00005, without one,
  // is named by its PNG; all files of the capture go.
  write_bytes(dir("SNAPSHOT") + "/S00004.BMP", {1});
  struct Case {
    std::string name;
    const char* text;
    std::vector<std::string> gone;
  } const cases[] = {
      {dir("RECORD") + "/R00001.DAT",
       "Successfully deleted R00001.SON",
       {dir("RECORD") + "/R00001.DAT", dir("RECORD") + "/R00001"}},
      {dir("SNAPSHOT") + "/S00004.DAT",
       "Successfully deleted S00004.BMP",
       {dir("SNAPSHOT") + "/S00004.DAT", dir("SNAPSHOT") + "/S00004.PNG", dir("SNAPSHOT") + "/S00004.BMP"}},
      {dir("SNAPSHOT") + "/S00005.DAT", "Successfully deleted S00005.PNG", {dir("SNAPSHOT") + "/S00005.PNG"}},
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counting here also makes sure the list is built before the message arrives.
    const U32 before = T_MMC_u32ThumbNailsInList();
    auto* msg = H_MEMORY_pNewMessage<MSG_DELETE_IMAGE>(CMD_ID_DELETE_IMAGE);
    std::snprintf(msg->FileName, sizeof msg->FileName, "%s", c.name.c_str());
    post(reinterpret_cast<MSGHEADER*>(msg));
    EXPECT_EQ(one, ++expected);
    EXPECT_EQ(status_text(), c.text);
    for (const std::string& g : c.gone) EXPECT_FALSE(fs::exists(g)) << g;
    EXPECT_EQ(T_MMC_u32ThumbNailsInList(), before - 1);
  }
  // Not in the list: nothing deleted, the browser still told.
  T_MMC_vDeleteImage("/nowhere/S00001.DAT");
  EXPECT_EQ(one, expected + 1);
}

TEST_F(ListTest, ShortHeadersReadAsZerosAndLongNamesSkipped) {
  write_bytes(dir("RECORD") + "/R00001.DAT", {});
  write_bytes(dir("RECORD") + "/R00002.DAT", {1, 2, 3, 4, 5});
  // One byte short of a full snapshot, and filled with 0xFF so that a date taken from it would not
  // be zero.
  write_bytes(dir("SNAPSHOT") + "/S00001.DAT", std::vector<U8>(48031, 0xFF));
  write_bytes(dir("SNAPSHOT") + "/" + std::string(120, 'L') + ".DAT", std::vector<U8>(64, 0));
  fs::create_directories(dir("SNAPSHOT") + "/S00009.DAT");  // a folder, not a header
  // S00001 is expected ahead of both recordings although R sorts before S, so an order by whole
  // name alone would not give this result. The extra parentheses keep the commas of the braces
  // from splitting the macro's arguments.
  EXPECT_EQ(order(), (std::vector<std::string>{"S00001.DAT", "R00001.DAT", "R00002.DAT"}));

  char name[U_FILE_NAME_SIZE];
  // The type is known even for a recording whose header holds only five bytes, and an entry with
  // an empty header can still be deleted.
  EXPECT_EQ(T_MMC_eFindLastThumbNail(name, nullptr), THUMBNAIL_RECORDING_TYPE);
  T_MMC_vDeleteImage((dir("RECORD") + "/R00001.DAT").c_str());
  EXPECT_FALSE(fs::exists(dir("RECORD") + "/R00001.DAT"));
}

TEST_F(ListTest, QueriesWhileRebuildingAndDeleting) {
  for (int i = 1; i <= 20; ++i) {
    char n[16];
    std::snprintf(n, sizeof n, "S%05d", i);
    snapshot("SNAPSHOT", n, static_cast<U32>(i * 10));
  }
  std::atomic<bool> stop{false};
  std::thread viewer([&] {
    char name[U_FILE_NAME_SIZE];
    char next[U_FILE_NAME_SIZE];
    while (!stop.load()) {
      // The list is empty after the last deletion; going back to the loop's test lets the thread
      // see the stop flag. A name deleted between two queries ends the inner walk, since a name
      // not in the list is answered with THUMBNAIL_NONE.
      if (T_MMC_eFindFirstThumbNail(name, nullptr) == THUMBNAIL_NONE) continue;
      while (T_MMC_eFindNextThumbNail(name, next, nullptr) != THUMBNAIL_NONE) std::memcpy(name, next, sizeof name);
      T_MMC_eFindLastThumbNailImage(name, nullptr);
    }
  });
  for (int i = 1; i <= 20; ++i) {
    // Each round rebuilds from the files still there and then removes one: round 1 builds 20
    // entries and leaves 19, round 20 builds one and leaves none.
    T_MMC_vInvalidateThumbNailList();
    T_MMC_vBuildThumbNailList();
    char n[64];
    std::snprintf(n, sizeof n, "%s/S%05d.DAT", dir("SNAPSHOT").c_str(), i);
    T_MMC_vDeleteImage(n);
  }
  // The viewer ends only on this flag, so it has to be set before the join.
  stop.store(true);
  viewer.join();
  EXPECT_EQ(T_MMC_u32ThumbNailsInList(), 0u);
}

}  // namespace
}  // namespace card_test
