// Screen snapshots on the simulated card: the PNG read back by our python
// decoder and by libpng, its chunks, the thumbnail's bytes, the numbering,
// the mark, no card, a short write in a child process, the steering
// remote's screenshot and the thumbnail load.
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <memory>
#include <random>

#include "card/t_mmc_snapshot.h"
#include "card_env.h"
#include "record_env.h"
#include "support/database_env.h"
#include "support/png_decode.h"

namespace card_test {
namespace {

std::string snap_status_text() {
  char text[512] = {};
  T_MMC_vComposeMessage(text, sizeof text);
  return text;
}

// An 800 x 480 screen.
struct SnapScreen {
  std::vector<U32> pixels = std::vector<U32>(800 * 480 / 2, 0);
  BITMAP b{};
  SnapScreen() {
    b.pBuffer = pixels.data();
    b.pixels_wide = b.pixels_wide_full_screen = 800;
    b.pixels_high = b.pixels_high_full_screen = 480;
    b.s32ClipRight = 799;
    b.s32ClipTop = 479;
    b.__u32PixelWidthOfBuffer = 800;
    b.__u32PixelHeightOfBuffer = 480;
  }
  COLOR* px() { return reinterpret_cast<COLOR*>(pixels.data()); }
  COLOR at(U32 x, U32 row) { return px()[row * 800 + x]; }
  void fill(COLOR c) { std::fill(px(), px() + 800 * 480, c); }
  void random(U32 seed) {
    std::mt19937 g(seed);
    for (U32 i = 0; i < 800 * 480; ++i) px()[i] = static_cast<COLOR>(g());
  }
};

U32 expand(COLOR c) { return (((c >> 11) << 3) << 16) | ((((c >> 5) & 0x3F) << 2) << 8) | ((c & 0x1F) << 3); }

bool libpng_read(const std::string& path, std::vector<U8>* rgb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  if (img.width != 800 || img.height != 480) return false;
  img.format = PNG_FORMAT_RGB;
  rgb->assign(PNG_IMAGE_SIZE(img), 0);
  return png_image_finish_read(&img, nullptr, rgb->data(), 0, nullptr) != 0;
}

class SnapshotTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    ASSERT_TRUE(insert(0));
    start();
    poll();
    traffic();
    took_signal(SEMA_VIEW_RELEASE_BITMAP);
  }
  static std::string folder() { return host("/mnt/mmc0/SNAPSHOT"); }
  static std::string snap(const std::string& name) { return folder() + "/" + name; }
  void dump(SnapScreen& s) {
    drive([&] { T_MMC_vScreenDump(&s.b); });
  }
};

TEST_F(SnapshotTest, PngReadByBothDecodersEqualsTheExpansion) {
  struct Case {
    const char* what;
    COLOR fill;  // 0: a random screen
    U32 expect;
  } const cases[] = {{"white", 0xFFFF, 0xF8FCF8}, {"grey", 0x0841, 0x080808}, {"random", 0, 0}};
  U32 number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SnapScreen s;
    if (c.fill != 0) {
      s.fill(c.fill);
    } else {
      s.random(7);
    }
    dump(s);
    ++number;
    char name[32];
    std::snprintf(name, sizeof name, "S%05u.PNG", number);
    ASSERT_EQ(T_MMC_eStatus(), SUCCESS) << snap_status_text();
    const std::string path = snap(name);
    test_support::DecodedPng py;
    std::string error;
    ASSERT_TRUE(test_support::decode_png(path, &py, &error)) << error;
    ASSERT_EQ(py.width, 800);
    ASSERT_EQ(py.height, 480);
    std::vector<U8> lib;
    ASSERT_TRUE(libpng_read(path, &lib));
    for (U32 row = 0; row < 480; ++row) {
      for (U32 x = 0; x < 800; ++x) {
        const U32 want = c.fill != 0 ? c.expect : expand(s.at(x, row));
        ASSERT_EQ(py.at(static_cast<int>(x), static_cast<int>(row)), want) << x << "," << row;
        const size_t i = (row * 800 + x) * 3;
        ASSERT_EQ((U32{lib[i]} << 16) | (U32{lib[i + 1]} << 8) | lib[i + 2], want) << x << "," << row;
      }
    }
    // The chunks: IHDR right after the signature, IDATs of at most 16384
    // bytes, every CRC right, IEND last.
    const std::vector<U8> b = read_bytes(path);
    ASSERT_GE(b.size(), 8u + 25u + 12u);
    EXPECT_EQ(std::vector<U8>(b.begin(), b.begin() + 8),
              (std::vector<U8>{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    EXPECT_EQ(be32(b, 8), 13u);
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "IHDR");
    size_t pos = 8;
    std::string last;
    int idats = 0;
    while (pos + 12 <= b.size()) {
      const U32 len = be32(b, pos);
      ASSERT_LE(pos + 12 + len, b.size());
      last = std::string(b.begin() + static_cast<long>(pos) + 4, b.begin() + static_cast<long>(pos) + 8);
      if (last == "IDAT") {
        ++idats;
        EXPECT_LE(len, 16384u);
      }
      const uLong crc = crc32(0L, b.data() + pos + 4, len + 4);
      EXPECT_EQ(be32(b, pos + 8 + len), static_cast<U32>(crc)) << last;
      pos += 12 + len;
    }
    EXPECT_EQ(pos, b.size());
    EXPECT_EQ(last, "IEND");
    EXPECT_GE(idats, 1);
    if (c.fill == 0) {
      EXPECT_GT(idats, 1);  // a random screen needs many chunks
    }
  }
}

TEST_F(SnapshotTest, ThumbnailBytes) {
  set_float("IDEP", 12.345f);
  set_u32("IDTM", 0x12345678);
  set_u32("SCSC", 0);
  SnapScreen s;
  // Each pixel tells its place: row in the high bits, column in the low ones.
  for (U32 row = 0; row < 480; ++row)
    for (U32 x = 0; x < 800; ++x) s.px()[row * 800 + x] = static_cast<COLOR>(((row % 64) << 10) | (x % 1024));
  dump(s);
  ASSERT_EQ(T_MMC_eStatus(), SUCCESS);
  const std::vector<U8> t = read_bytes(snap("S00001.DAT"));
  ASSERT_EQ(t.size(), 48032u);
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[1], FALSE);  // "SCSC" 0: no waypoint
  EXPECT_EQ((t[6] << 8) | t[7], 1235);
  EXPECT_EQ(be32(t, 8), 0x12345678u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&t[20])), "S00001.PNG");
  for (U32 r = 0; r < 120; ++r) {
    for (U32 c = 0; c < 200; ++c) {
      const size_t i = 32 + (r * 200 + c) * 2;
      ASSERT_EQ(static_cast<COLOR>((t[i] << 8) | t[i + 1]), s.at(4 * c, 479 - 4 * r)) << r << "," << c;
    }
  }
  SnapScreen red;
  red.fill(0xF800);
  dump(red);
  const std::vector<U8> tr = read_bytes(snap("S00002.DAT"));
  ASSERT_EQ(tr.size(), 48032u);
  for (size_t i = 32; i < tr.size(); i += 2) ASSERT_TRUE(tr[i] == 0xF8 && tr[i + 1] == 0x00) << i;
}

// The thumbnail's bytes into its record: only the exact size passes, the
// fields come big-endian, and what a short file lacks reads as 0.
TEST_F(SnapshotTest, ThumbnailParseAtItsSizeBounds) {
  std::vector<U8> bytes(THUMBNAIL_FILE_BYTES + 1, 0);
  bytes[0] = 3;
  bytes[6] = 0x04;
  bytes[7] = 0xD3;
  bytes[12] = 0x80;
  bytes[15] = 0x01;
  bytes[THUMBNAIL_HEADER_BYTES] = 0xF8;
  bytes[THUMBNAIL_FILE_BYTES - 1] = 0x1F;
  struct Case {
    U32 size;
    BOOLEAN exact;
    U16 lastPixel;
  } const cases[] = {{THUMBNAIL_FILE_BYTES - 1, FALSE, 0}, {THUMBNAIL_FILE_BYTES, TRUE, 0x001F},
                     {THUMBNAIL_FILE_BYTES + 1, FALSE, 0x001F}, {0, FALSE, 0}};
  for (const Case& c : cases) {
    auto record = std::make_unique<THUMBNAIL_DATA_FILE>();
    EXPECT_EQ(T_MMC_bParseThumbnail(bytes.data(), c.size, record.get()), c.exact) << c.size;
    EXPECT_EQ(record->Version, c.size > 0 ? 3 : 0) << c.size;
    EXPECT_EQ(record->Image_Waypoint.u16Depth, c.size > 7 ? 0x04D3 : 0) << c.size;
    EXPECT_EQ(record->Image_Waypoint.s32X, c.size > 15 ? static_cast<S32>(0x80000001u) : 0) << c.size;
    EXPECT_EQ(record->ImageData[0], c.size > THUMBNAIL_HEADER_BYTES ? 0xF800 : 0) << c.size;
    EXPECT_EQ(record->ImageData[THUMBNAIL_PIXELS - 1], c.lastPixel) << c.size;
  }
}

TEST_F(SnapshotTest, MarkWithIconFillsTheWaypoint) {
  static std::string mark;
  hooks_.table.handleNamedMarkWithIcon = [](const char acName[12], U8 u8Icon, POINT* p, BOOLEAN* v) {
    mark = std::string(acName) + " " + std::to_string(u8Icon);
    p->x = -1000;
    p->y = 2000;
    *v = TRUE;
  };
  set_u32("SCSC", 1);
  set_u32("SFID", 11);
  SnapScreen s;
  dump(s);
  EXPECT_EQ(mark, "S00012 29");
  const std::vector<U8> t = read_bytes(snap("S00012.DAT"));
  ASSERT_EQ(t.size(), 48032u);
  EXPECT_EQ(t[1], TRUE);
  EXPECT_EQ(static_cast<S32>(be32(t, 12)), -1000);
  EXPECT_EQ(static_cast<S32>(be32(t, 16)), 2000);
  EXPECT_EQ(get_u32("SFID"), 12u);
}

TEST_F(SnapshotTest, MarkNamesByLanguage) {
  struct Case {
    U32 language;
    std::vector<U8> bytes;
  } const cases[] = {
      {23, {0xFD, 0xFF, 0, 'S', 0, '0', 0, '1', 0, '2', 0, 0}},
      {22, {0, 'S', 0, '0', 0, '0', 0, '1', 0, '2', 0, 0}},
  };
  for (const Case& c : cases) {
    language_env::set_language(c.language);
    char out[12];
    T_MMC_vHandleWaypointLanguage(out, "S00012");
    EXPECT_EQ(std::vector<U8>(out, out + 12), c.bytes) << c.language;
  }
  language_env::set_language(LANGUAGE_ENGLISH);
}

TEST_F(SnapshotTest, Numbers) {
  struct Case {
    const char* what;
    bool sfid_known;
    U32 sfid;
    const char* existing;
    U32 expect;
  } const cases[] = {
      {"wraps", true, 99999, nullptr, 1},
      {"zero skipped", true, 99998, nullptr, 99999},
      {"taken by prefix, case blind", true, 6, "s00007.png", 8},
      {"unreadable", false, 0, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder());
    fs::create_directories(folder());
    if (c.existing != nullptr) file(snap(c.existing));
    if (c.sfid_known) {
      set_u32("SFID", c.sfid);
    } else {
      H_DATABASE_vDeleteEntry(FOURCC("SFID"));
    }
    const U32 n = T_MMC_u32NextSnapshotNumber(folder().c_str());
    EXPECT_EQ(n, c.expect);
    if (!c.sfid_known) {
      EXPECT_EQ(get_u32("SFID"), 1u);  // stored at once
    }
  }
  EXPECT_EQ(T_MMC_u32NextSnapshotNumber(host("/mnt/mmc0/NOWHERE").c_str()), 0u);
}

TEST_F(SnapshotTest, ShortWriteDeletesBothFiles) {
  set_u32("SFID", 2);
  SnapScreen s;
  s.random(3);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit lim{20000, 20000};
    setrlimit(RLIMIT_FSIZE, &lim);
    T_MMC_vScreenDump(&s.b);
    const bool gone = !fs::exists(snap("S00003.PNG")) && !fs::exists(snap("S00003.DAT"));
    const bool released = took_signal(SEMA_VIEW_RELEASE_BITMAP);
    _exit(T_MMC_eStatus() == FAILURE && gone && released && snap_status_text() == "Failure Saving S00003.PNG" ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(snap("S00003.PNG")));
}

TEST_F(SnapshotTest, SuccessReleasesTheBitmapAndCompletes) {
  static int completes = 0;
  completes = 0;
  hooks_.table.snapshotSaveComplete = [] { ++completes; };
  SnapScreen s;
  dump(s);
  EXPECT_EQ(T_MMC_eStatus(), SUCCESS);
  EXPECT_TRUE(took_signal(SEMA_VIEW_RELEASE_BITMAP));
  EXPECT_EQ(completes, 1);
  EXPECT_GE(count_calls("thumbnails"), 1);
}

TEST_F(SnapshotTest, PoolHoldsOneDeflateStateOfThisHost) {
  // The unit's 38,584 bytes would not hold this host's state; the pool is
  // measured from it and the dump above it works.
  EXPECT_GT(T_MMC_uCompressPoolBytes(), 38584u);
  SnapScreen s;
  dump(s);  // resets the pool and uses it whole
  EXPECT_EQ(T_MMC_eStatus(), SUCCESS);
}

TEST_F(SnapshotTest, PoolExhaustionIsFatal) {
  SnapScreen s;
  dump(s);  // the pool handed out whole: one state
  db_test::DeathDir dir;
  EXPECT_EXIT(T_MMC_pvCompressMalloc(nullptr, 1, 4), ::testing::ExitedWithCode(10), "");
  EXPECT_NE(dir.fatal_log().find("Out of PNG compression memory"), std::string::npos) << dir.fatal_log();
}

TEST_F(SnapshotTest, IhelmoScreenshotStoredUnderTheSameNumbers) {
  set_u32("SFID", 4);
  auto* msg = H_MEMORY_pNewMessage<MSG_IHELMO_SCREENSHOT>(CMD_ID_IHELMO_SCREENSHOT);
  msg->u32Length = 5;
  msg->pData = static_cast<U8*>(H_MEMORY_pvMalloc(5));
  std::memcpy(msg->pData, "hello", 5);
  post(reinterpret_cast<MSGHEADER*>(msg));
  EXPECT_EQ(T_MMC_eStatus(), SUCCESS);
  const std::vector<U8> b = read_bytes(host("/mnt/mmc0/IHELMO/S00005.PNG"));
  EXPECT_EQ(std::string(b.begin(), b.end()), "hello");
  EXPECT_EQ(get_u32("SFID"), 5u);
}

TEST_F(SnapshotTest, ThumbnailLoadAndWrongSize) {
  SnapScreen s;
  s.fill(0x1234);
  set_float("IDEP", 2.0f);
  dump(s);
  const std::string dat = snap("S00001.DAT");
  auto load = [&](const std::string& name, THUMBNAIL_HEADER_TYPE* h) {
    auto* msg = H_MEMORY_pNewMessage<MSG_LOAD_THUMBNAIL>(CMD_ID_LOAD_THUMBNAIL);
    msg->pFilename = static_cast<char*>(H_MEMORY_pvMalloc(static_cast<U32>(name.size() + 1)));
    std::memcpy(msg->pFilename, name.c_str(), name.size() + 1);
    msg->pThumbnailDestination = h;
    L_SEMA_SetPending(SEMA_VIEW_UPDATE);
    post(reinterpret_cast<MSGHEADER*>(msg));
  };
  auto data = std::make_unique<THUMBNAIL_DATA_FILE>();
  THUMBNAIL_HEADER_TYPE h{};
  h.snapshot = data.get();
  load(dat, &h);
  EXPECT_TRUE(took_signal(SEMA_VIEW_UPDATE));
  EXPECT_EQ(h.bWrongSizeThumbnail, FALSE);
  EXPECT_EQ(data->Image_Waypoint.u16Depth, 200);
  EXPECT_STREQ(data->Image_Waypoint.acName, "S00001.PNG");
  EXPECT_EQ(data->ImageData[0], 0x1234);
  EXPECT_EQ(data->ImageData[THUMBNAIL_PIXELS - 1], 0x1234);
  EXPECT_GT(h.u32CardSizeKB, 0u);
  // One byte short, one byte long, missing: the wrong-size flag.
  for (long delta : {-1L, 1L}) {
    fs::resize_file(dat, static_cast<uintmax_t>(48032 + delta));
    THUMBNAIL_HEADER_TYPE w{};
    w.snapshot = data.get();
    load(dat, &w);
    EXPECT_EQ(w.bWrongSizeThumbnail, TRUE) << delta;
  }
  THUMBNAIL_HEADER_TYPE m{};
  m.snapshot = data.get();
  load(snap("S09999.DAT"), &m);
  EXPECT_EQ(m.bWrongSizeThumbnail, TRUE);
}

class NoCardSnapshotTest : public CardTest {};

TEST_F(NoCardSnapshotTest, PlainMarkAndNoCardMessage) {
  start();
  static int marks = 0;
  marks = 0;
  hooks_.table.handleMark = [] { ++marks; };
  took_signal(SEMA_VIEW_RELEASE_BITMAP);
  SnapScreen s;
  drive([&] { T_MMC_vScreenDump(&s.b); });
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(T_MMC_eStatus(), NO_MMC);
  EXPECT_EQ(snap_status_text(), "No writable MMC/SD card found");
  EXPECT_TRUE(took_signal(SEMA_VIEW_RELEASE_BITMAP));
}

}  // namespace
}  // namespace card_test
