// Installing a lake package from a simulated card and loading the installed
// lake: the cell file against python's inflate of the package, the lake
// summary, the lake root's one folder, refusals that keep the old lake, the
// internal load's checks, the inflate's result codes, the copy limit, the
// loading percentage and the name and path limits.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fishspot/CFishSearch.h"
#include "fishspot/cfs_utm.h"
#include "fishspot_env.h"
#include "runtime/svc_clock.h"
#include "support/fishspot_lake.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace {

namespace fs = std::filesystem;
using fishspot_test::generate;
using fishspot_test::read_bytes;
using fishspot_test::write_bytes;
using fishspot_test::write_text;
using Bytes = std::vector<unsigned char>;

// Path as the engine knows it. The tests pass it to bLoadLake unchanged but write the package
// files through root_.host, which gives the matching place under the temp root.
constexpr const char* kCard = "/mnt/mmc0/lakes";

// A position is a cell index counted row by row, so with 7000 columns 70000 is row 10, column 0.
// `extra` is pasted in before the closing brace and so has to begin with a comma. The display name
// ends in a space, which has to survive the install.
std::string lake_json(const std::string& name, int rows, int cols, const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "display": ")" + name + R"( (Cass) ", "rows": )" + std::to_string(rows) +
         R"(, "cols": )" + std::to_string(cols) +
         R"(, "cell_size": 30, "xll": 376015, "yll": 5210015, "zone": 15, "cells": [{"pos": 0, "depth": 12},
         {"pos": 5, "depth": 47, "plan": 3}, {"pos": 70000, "depth": 31}, {"pos": 70002, "depth": 9}])" +
         extra + "}";
}

// The grid text of a lake, as the generator writes it, with `cellSize`.
std::string grid_text(int rows, int cols, const std::string& cellSize) {
  // The cell size comes in as text so that a case can write values such as "0" or "-30" into an
  // otherwise complete grid.
  return "g_numberRows," + std::to_string(rows) + "\r\ng_numberCols," + std::to_string(cols) +
         "\r\ng_xllCenter,376015\r\ng_yllCenter,5210015\r\ng_cellSize," + cellSize +
         "\r\ng_projeciton,+proj=utm +zone=15 +ellps=GRS80\r\n";
}

// The folders directly in a folder, sorted.
std::vector<std::string> folders(const std::string& path) {
  std::vector<std::string> out;
  // A root that does not exist counts as one without folders, since directory_iterator would throw
  // on it.
  if (!fs::exists(path)) return out;
  for (const auto& entry : fs::directory_iterator(path))
    if (entry.is_directory()) out.push_back(entry.path().filename().string());
  // directory_iterator gives no fixed order, and the tests compare the whole list.
  std::sort(out.begin(), out.end());
  return out;
}

// The engine is a singleton that outlives each test, while the temp root is new for each one. What
// a test leaves in the engine therefore has to be reset before the next test starts.
class CfsLoader : public ::testing::Test {
 protected:
  // A destructor's body runs before the members are destroyed, so the engine is reset while root_
  // still exists.
  ~CfsLoader() override { fishspot_test::reset_engine(e_); }

  // Without a file name this is the lake's folder itself, with no trailing slash.
  std::string card(const std::string& lake, const std::string& file = "") const {
    return root_.host(std::string(kCard) + "/" + lake + (file.empty() ? "" : "/" + file));
  }
  std::string unit(const std::string& lake, const std::string& file = "") const {
    return root_.host(std::string(pcLakePathOnUnit) + "/" + lake + (file.empty() ? "" : "/" + file));
  }
  // A failed ASSERT returns only from this helper, not from the test that called it. That holds
  // for install_old as well.
  void package(const std::string& json) { ASSERT_TRUE(generate("package", json, root_.host(kCard))); }
  bool load(const std::string& lake, const std::string& display) {
    // bLoadLake takes pointers to writable characters, so it gets local copies that last until the
    // call returns.
    std::string path = kCard;
    std::string l = lake;
    std::string d = display;
    return e_.bLoadLake(path.data(), l.data(), d.data());
  }
  // An installed lake "Old" from its card package.
  void install_old() {
    package(lake_json("Old", 80, 1000));
    // The display name differs from the "Old (Cass) " in the JSON, so a later load from the unit
    // can be seen to bring back the name given at install time.
    ASSERT_TRUE(load("Old", "Old lake"));
    ASSERT_EQ(folders(root_.host(pcLakePathOnUnit)), std::vector<std::string>{"Old"});
  }

  // Declared before e_, so the temp root is in place before instance() is called for this test.
  test_support::TempRoot root_;
  CFishSearch& e_ = *CFishSearch::instance();
};

TEST_F(CfsLoader, InstallsFromTheCardAndLoads) {
  // With a lake already on the unit, the install also has to delete a folder, which the log checks
  // below look for.
  install_old();
  package(lake_json("Ada", 30, 7000, R"(, "species": [{"name": "Walleye", "seasons": [{"name": "Spring", "times": [{"name": "Dawn"}]}]}])"));
  // Starts after Old's install, so the single internal load counted below is the one that ends
  // Ada's install.
  test_support::LogCapture log;
  ASSERT_TRUE(load("Ada", "Ada (Cass) "));

  // The cell file is python's inflate of the package from byte 12.
  const std::string inflated = root_.path() + "/inflated.bin";
  // Python inflates the stream on its own, so the expected bytes do not depend on the engine's
  // decoder. The slice drops the 12 bytes of package header before the zlib stream.
  const std::string line = fishspot_test::python() +
                           " -c 'import sys, zlib; open(sys.argv[2], \"wb\").write(zlib.decompress(open(sys.argv[1], "
                           "\"rb\").read()[12:]))' " +
                           fishspot_test::quoted(card("Ada", "data.cg")) + " " + fishspot_test::quoted(inflated);
  ASSERT_EQ(0, std::system(line.c_str()));
  const Bytes cells = read_bytes(unit("Ada", "Ada.dec"));
  // Without this, two empty results would compare equal and prove nothing.
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(read_bytes(inflated), cells);

  // The summary's 144 bytes are the generator's for the same lake.
  const std::string want = root_.path() + "/lakeinfo.txt";
  // The summary contains the display name, so the match also needs load() to have been given
  // exactly the JSON's "Ada (Cass) ", trailing space included.
  ASSERT_TRUE(generate("lakeinfo", lake_json("Ada", 30, 7000), want));
  const Bytes info = read_bytes(unit("Ada", "lakeinfo.txt"));
  // Three 4-byte numbers, a 128-byte name and a 4-byte depth: 12 + 128 + 4 = 144.
  EXPECT_EQ(CFS_LAKE_INFO_BYTES, info.size());
  EXPECT_EQ(read_bytes(want), info);

  // The lake root holds one folder, the new lake's, with the package's copies.
  EXPECT_EQ(folders(root_.host(pcLakePathOnUnit)), std::vector<std::string>{"Ada"});
  for (const char* name : {"grid.txt", "fish.xml", "preview.bmp", "preview.png"}) {
    EXPECT_FALSE(read_bytes(card("Ada", name)).empty()) << name;
    EXPECT_EQ(read_bytes(card("Ada", name)), read_bytes(unit("Ada", name))) << name;
  }

  EXPECT_TRUE(e_.bIsLakeLoaded());
  EXPECT_EQ(7000u, e_.m_u32Width);
  EXPECT_EQ(30u, e_.m_u32Height);
  // A record takes 16 bytes, so five records make a cell file of 80 bytes.
  EXPECT_EQ(cells.size() / 16, e_.u32GetTotalPoints());
  EXPECT_EQ(5u, e_.u32GetTotalPoints());  // four cells and one skip record
  EXPECT_EQ(47, e_.s32GetMaxDepth());
  EXPECT_STREQ("Ada", e_.m_pcCurrentLakePathName);
  EXPECT_STREQ("Ada (Cass) ", e_.m_pcCurrentLakeName);
  EXPECT_EQ(30, e_.s32GetCellSize());
  EXPECT_EQ(15, e_.s32GetUtmZone());
  EXPECT_TRUE(e_.m_bUtmProjection);
  EXPECT_EQ(376015.0, e_.m_dUtmLeftBottomX);
  EXPECT_EQ(5210015.0, e_.m_dUtmLeftBottomY);
  EXPECT_EQ(376015.0 + 30.0 * 7000, e_.m_dUtmRightTopX);
  EXPECT_EQ(5210015.0 + 30.0 * 30, e_.m_dUtmRightTopY);
  double lat = 0, lon = 0;
  // The exact comparison of doubles works because the expected values come from the same
  // conversion with the same inputs.
  ConvertUTMtoLatLonDouble(376015.0 + 30.0 * 7000, 5210015.0 + 30.0 * 30, &lat, &lon, 15);
  EXPECT_EQ(lat, e_.m_dRightTopLat);
  EXPECT_EQ(lon, e_.m_dRightTopLong);
  ConvertUTMtoLatLonDouble(376015.0, 5210015.0, &lat, &lon, 15);
  EXPECT_EQ(lat, e_.m_dLeftBottomLat);
  EXPECT_EQ(lon, e_.m_dLeftBottomLong);
  EXPECT_EQ(1, e_.m_sFishSearchInfo.s32MaxFishInfo);
  EXPECT_STREQ("Walleye", e_.m_sFishSearchInfo.sFishInfo[0].cFishSpeciesName);
  EXPECT_TRUE(e_.m_bPreviewBitmapLoaded);
  EXPECT_EQ(100, e_.m_LoadingPercentage.load());
  EXPECT_EQ(0, e_.s32GetMatchingCount());

  EXPECT_TRUE(log.contains("bLoadLake /mnt/mmc0/lakes, Ada, Ada (Cass) "));
  EXPECT_TRUE(log.contains("max depth of this lake: 47"));
  // The file is deleted before its folder, and both log lines are expected.
  EXPECT_TRUE(log.contains("[2427]vDeleteOldLakeDirectory: deleting /usr/torvex/cgresult/Old/Old.dec"));
  EXPECT_TRUE(log.contains("[2435]vDeleteOldLakeDirectory: deleting /usr/torvex/cgresult/Old"));
  EXPECT_TRUE(log.contains("cOriginalFilePath /mnt/mmc0/lakes/Ada/grid.txt, /usr/torvex/cgresult/Ada/grid.txt, size 0"));
  EXPECT_TRUE(log.contains("ret 1"));
  EXPECT_EQ(1, log.count("start loading lake from internal"));
  // The two spaces after "(Cass)" are right: one ends the display name, the other belongs to the
  // message.
  EXPECT_TRUE(log.contains("****************Lake Ada (Cass)  was loaded, total points 5, max depth 47!"));
  EXPECT_TRUE(log.contains("decompress finished, used time "));
}

TEST_F(CfsLoader, AnInstallReportsItsOwnTimeNotTheInternalLoads) {
  package(lake_json("Ada", 30, 7000));
  svc_clock::use_virtual();
  // A destructor puts the real clock back even when a failed ASSERT leaves the test early, so
  // later tests do not run on the virtual one.
  struct Restore {
    ~Restore() { svc_clock::use_real(); }
  } restore;
  // The clock stands still: the install took 0 ms (the internal load's 101 ms
  // is overwritten at the end).
  ASSERT_TRUE(load("Ada", "Ada"));
  EXPECT_EQ(0, e_.m_LoadingTimeinMs.load());
  // Called directly, the internal load leaves its fixed 101 in place, because no install follows
  // to overwrite it.
  e_.vLoadLakeFromInternal();
  EXPECT_EQ(101, e_.m_LoadingTimeinMs.load());
}

TEST_F(CfsLoader, HeaderAndGridOfDifferentSizesAreRefusedBeforeTheUnitIsTouched) {
  install_old();
  // Kept so that each refusal can be checked against the old cell file's contents and not just its
  // presence.
  const Bytes oldCells = read_bytes(unit("Old", "Old.dec"));
  const struct {
    const char* what;
    // Replaces only the card's grid.txt. The package header keeps saying 120 rows and 60 columns,
    // so each of the first three cases differs from it by one in a single dimension.
    std::string grid;
  } cases[] = {
      {"121 rows against 120", grid_text(121, 60, "30")},
      {"119 rows against 120", grid_text(119, 60, "30")},
      {"61 columns against 60", grid_text(120, 61, "30")},
      {"cell size 0", grid_text(120, 60, "0")},
      {"cell size -30", grid_text(120, 60, "-30")},
      {"no cell size", "g_numberRows,120\r\ng_numberCols,60\r\n"},
  };
  package(lake_json("Ada", 120, 60));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_text(card("Ada", "grid.txt"), c.grid);
    EXPECT_FALSE(load("Ada", "Ada"));
    // A refusal still unloads the lake in memory; what stays is the installation on the unit.
    EXPECT_FALSE(e_.bIsLakeLoaded());
    EXPECT_EQ(folders(root_.host(pcLakePathOnUnit)), std::vector<std::string>{"Old"});
    EXPECT_EQ(oldCells, read_bytes(unit("Old", "Old.dec")));
    // Besides proving the files usable, this gives the next case a loaded lake to lose.
    e_.vLoadLakeFromInternal();  // the old lake still loads
    EXPECT_TRUE(e_.bIsLakeLoaded());
    EXPECT_STREQ("Old lake", e_.m_pcCurrentLakeName);
  }
  // The sizes agreeing, the same package installs.
  write_text(card("Ada", "grid.txt"), grid_text(120, 60, "1"));
  // The package was generated with a cell size of 30, so the 1 read back below can only come from
  // the grid text. It also shows that the smallest positive whole size is accepted.
  EXPECT_TRUE(load("Ada", "Ada"));
  EXPECT_EQ(1, e_.s32GetCellSize());
}

TEST_F(CfsLoader, MissingPackageOrGridLeavesNoLakeAndTheOldInstallation) {
  install_old();
  test_support::LogCapture log;
  EXPECT_FALSE(load("Nowhere", "Nowhere"));
  EXPECT_FALSE(e_.bIsLakeLoaded());
  // The refused load leaves no dimensions of the lake that was loaded before.
  EXPECT_EQ(0u, e_.m_u32Width);
  package(lake_json("Ada", 30, 40));
  fs::remove(card("Ada", "grid.txt"));
  EXPECT_FALSE(load("Ada", "Ada"));
  EXPECT_TRUE(log.contains("LakeGridFile file not found"));
  EXPECT_EQ(folders(root_.host(pcLakePathOnUnit)), std::vector<std::string>{"Old"});
}

TEST_F(CfsLoader, GridWithoutAZoneGivesZoneZero) {
  package(lake_json("Zoned", 30, 40));
  // Loading a lake with zone 15 first means that a zone left over from it would show up in the
  // checks on Ada.
  ASSERT_TRUE(load("Zoned", "Zoned"));
  ASSERT_EQ(15, e_.s32GetUtmZone());
  package(lake_json("Ada", 30, 40));
  // The corner lines are left out along with the projection, so the left bottom corner must be 0
  // and not the earlier lake's 376015.
  write_text(card("Ada", "grid.txt"), "g_numberRows,30\r\ng_numberCols,40\r\ng_cellSize,30\r\n");
  ASSERT_TRUE(load("Ada", "Ada"));
  EXPECT_EQ(0, e_.s32GetUtmZone());
  EXPECT_FALSE(e_.m_bUtmProjection);
  EXPECT_EQ(0.0, e_.m_dUtmLeftBottomX);
}

TEST_F(CfsLoader, AMissingInstalledFileLeavesNoLake) {
  for (const char* missing : {"preview.png", "preview.bmp", "fish.xml", "grid.txt"}) {
    SCOPED_TRACE(missing);
    package(lake_json("Ada", 30, 40, std::string(R"(, "omit": [")") + missing + R"("])"));
    test_support::LogCapture log;
    EXPECT_FALSE(load("Ada", "Ada"));
    EXPECT_FALSE(e_.bIsLakeLoaded());
    // The grid is needed before anything is installed, so its absence is reported by another
    // message, and the list of installed files is never reached.
    if (std::string(missing) == "grid.txt") {
      EXPECT_TRUE(log.contains("LakeGridFile file not found"));
      continue;
    }
    EXPECT_TRUE(log.contains("some file is missing"));
    // All six paths are logged, including those of the files that do exist.
    EXPECT_EQ(6, log.count("files /usr/torvex/cgresult/Ada/"));
    // The six paths in their order.
    std::size_t at = 0;
    for (const char* file : {"grid.txt", "Ada.dec", "fish.xml", "preview.bmp", "preview.png", "lakeinfo.txt"}) {
      // Searching from the previous match makes the order count, and the newline keeps a path from
      // matching as the start of a longer one.
      const std::size_t next = log.text().find(std::string("files /usr/torvex/cgresult/Ada/") + file + "\n", at);
      ASSERT_NE(std::string::npos, next) << file;
      at = next;
    }
    // Clears the card so that the next round's package cannot keep files from this one, among them
    // the file it is meant to lack.
    fs::remove_all(root_.host(kCard));
  }
}

TEST_F(CfsLoader, ALakeLoadedFromTheUnitReports101Ms) {
  ASSERT_TRUE(generate("installed", lake_json("Ada", 30, 40), root_.host(pcLakePathOnUnit)));
  // Any value other than 101 would do; it shows that the load sets the time and does not merely
  // leave it alone.
  e_.m_LoadingTimeinMs.store(5000);
  e_.vLoadLakeFromInternal();
  ASSERT_TRUE(e_.bIsLakeLoaded());
  EXPECT_EQ(101, e_.m_LoadingTimeinMs.load());
  EXPECT_EQ(100, e_.m_LoadingPercentage.load());
  EXPECT_EQ(47, e_.s32GetMaxDepth());
  EXPECT_STREQ("Ada (Cass) ", e_.m_pcCurrentLakeName);
}

TEST_F(CfsLoader, LakeInfoCountMustBeTheCellFileSizeBySixteen) {
  ASSERT_TRUE(generate("installed", lake_json("Ada", 30, 40), root_.host(pcLakePathOnUnit)));
  const Bytes cells = read_bytes(unit("Ada", "Ada.dec"));
  const struct {
    std::size_t extra;  // bytes appended to the cell file
    bool loads;
  } cases[] = {{0, true}, {15, true}, {16, false}, {17, false}};
  // The division by 16 drops the remainder: 15 extra bytes leave the count as it was, while 16 or
  // 17 add one record and no longer match the summary.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    // Each round starts from the good bytes, so the extras do not add up.
    Bytes file = cells;
    file.resize(cells.size() + c.extra, 0x01);
    write_bytes(unit("Ada", "Ada.dec"), file);
    test_support::LogCapture log;
    e_.vLoadLakeFromInternal();
    EXPECT_EQ(c.loads, e_.bIsLakeLoaded());
    // The message has to appear exactly when the lake is refused.
    EXPECT_EQ(!c.loads, log.contains("/usr/torvex/cgresult/Ada/Ada.dec file might broken"));
  }
  // A summary whose grid differs from the installed grid is no lake either.
  write_text(unit("Ada", "grid.txt"), grid_text(31, 40, "30"));
  // The last case left 17 extra bytes. With the good cells back, the refusals that follow can only
  // come from the grid.
  write_bytes(unit("Ada", "Ada.dec"), cells);
  e_.vLoadLakeFromInternal();
  EXPECT_FALSE(e_.bIsLakeLoaded());
  write_text(unit("Ada", "grid.txt"), grid_text(30, 40, "0"));
  e_.vLoadLakeFromInternal();
  EXPECT_FALSE(e_.bIsLakeLoaded());
  // Restoring the grid alone makes the lake load again, so nothing else was at fault in the two
  // refusals.
  write_text(unit("Ada", "grid.txt"), grid_text(30, 40, "30"));
  e_.vLoadLakeFromInternal();
  EXPECT_TRUE(e_.bIsLakeLoaded());
}

TEST_F(CfsLoader, AnEmptyLakeRootOrAShortSummaryIsNoLake) {
  e_.vLoadLakeFromInternal();
  EXPECT_FALSE(e_.bIsLakeLoaded());
  ASSERT_TRUE(generate("installed", lake_json("Ada", 30, 40), root_.host(pcLakePathOnUnit)));
  Bytes info = read_bytes(unit("Ada", "lakeinfo.txt"));
  // One byte short, 143 instead of 144.
  info.pop_back();
  write_bytes(unit("Ada", "lakeinfo.txt"), info);
  e_.vLoadLakeFromInternal();
  EXPECT_FALSE(e_.bIsLakeLoaded());
  EXPECT_EQ(0u, e_.m_u32Width);
  EXPECT_STREQ("", e_.m_pcCurrentLakePathName);
}

TEST_F(CfsLoader, ADamagedPackageIsNotInstalled) {
  package(lake_json("Ada", 30, 7000));
  const Bytes good = read_bytes(card("Ada", "data.cg"));
  // Makes sure the cases below can cut 6 bytes from the end, or keep just the first 12, without
  // leaving the buffer.
  ASSERT_GT(good.size(), 20u);
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"truncated stream", Bytes(good.begin(), good.end() - 6)},
      {"a stream byte spoilt", [&] {
         Bytes b = good;
         // Byte 12 is the first of the zlib stream. Its low four bits hold the method, 8 for
         // deflate, and 8 ^ 0xA gives 2.
         b[12] ^= 0x5A;  // the zlib header's check fails
         return b;
       }()},
      {"the header alone", Bytes(good.begin(), good.begin() + 12)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Needed in every round, because the previous one emptied the unit.
    install_old();
    write_bytes(card("Ada", "data.cg"), c.bytes);
    // Header and grid agree here, so the load gets past the checks that spare the old lake. The
    // damage shows only while inflating.
    EXPECT_FALSE(load("Ada", "Ada"));
    EXPECT_FALSE(e_.bIsLakeLoaded());
    // The old lake went first; the damaged one's folder goes with what it inflated.
    EXPECT_TRUE(folders(root_.host(pcLakePathOnUnit)).empty());
    e_.vLoadLakeFromInternal();
    EXPECT_FALSE(e_.bIsLakeLoaded());
  }
}

TEST_F(CfsLoader, InflateAnswersItsResultCodes) {
  Bytes cells(100000);
  // A fixed pattern of varied bytes, the same on every run. The largest product is about 792
  // million.
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<unsigned char>((i * 7919) >> 5);
  // Goes into compress as the room available and comes back as the length used, which is why the
  // buffer is cut to it afterwards.
  uLongf packedSize = compressBound(cells.size());
  Bytes packed(packedSize);
  ASSERT_EQ(Z_OK, compress(packed.data(), &packedSize, cells.data(), cells.size()));
  packed.resize(packedSize);

  // A stream that needs a preset dictionary.
  Bytes withDict(packed.size() + 64);
  {
    z_stream s{};
    ASSERT_EQ(Z_OK, deflateInit(&s, Z_DEFAULT_COMPRESSION));
    const unsigned char dict[] = "lake";
    // Has to come between deflateInit and the first deflate. The length 4 leaves out the literal's
    // closing zero. The stream then asks for the dictionary when inflated, and the decoder has
    // none to give.
    ASSERT_EQ(Z_OK, deflateSetDictionary(&s, dict, 4));
    s.next_in = cells.data();
    s.avail_in = static_cast<uInt>(cells.size());
    s.next_out = withDict.data();
    s.avail_out = static_cast<uInt>(withDict.size());
    // One call with Z_FINISH ends the stream only if the output buffer is large enough, hence the
    // 64 spare bytes beyond the size of the plain stream.
    ASSERT_EQ(Z_STREAM_END, deflate(&s, Z_FINISH));
    withDict.resize(s.total_out);
    deflateEnd(&s);
  }

  const std::string out = root_.path() + "/out.bin";
  // Runs the decoder from memory into a real file. `mode` lets a case open the output so that it
  // cannot be written. Both streams are closed here, which also flushes the output before a test
  // reads it back.
  const auto decode = [&](const Bytes& in, const char* mode) {
    std::FILE* src = fmemopen(const_cast<unsigned char*>(in.data()), in.size(), "rb");
    std::FILE* dst = std::fopen(out.c_str(), mode);
    const int r = e_.s32DecodeLakeFile(src, dst);
    std::fclose(dst);
    std::fclose(src);
    return r;
  };
  test_support::LogCapture log;
  EXPECT_EQ(0, decode(packed, "wb"));
  EXPECT_EQ(cells, read_bytes(out));
  // The 1 is zlib's Z_STREAM_END, while the method itself answers 0 for success.
  EXPECT_TRUE(log.contains("ret 1"));
  // Only the last byte of the closing checksum is missing, so all the cells could be inflated, yet
  // a stream that does not reach its end is an error.
  EXPECT_EQ(-3, decode(Bytes(packed.begin(), packed.end() - 1), "wb"));
  EXPECT_EQ(-3, decode(withDict, "wb"));
  Bytes spoilt = packed;
  spoilt[0] = 0x00;
  EXPECT_EQ(-3, decode(spoilt, "wb"));
  // Mode "rb" needs a file that exists, so one is put there first.
  std::ofstream(out).put('x');
  EXPECT_EQ(-1, decode(packed, "rb"));  // the output refuses writes
  EXPECT_TRUE(log.contains("something wrong during write file"));
  // An input that cannot be read.
  std::FILE* src = std::fopen(out.c_str(), "ab");
  std::FILE* dst = std::fopen((root_.path() + "/other.bin").c_str(), "wb");
  EXPECT_EQ(-1, e_.s32DecodeLakeFile(src, dst));
  std::fclose(dst);
  std::fclose(src);
}

TEST_F(CfsLoader, LoadingPercentageStaysWithinZeroToHundred) {
  // Random bytes: the stream is about as long as they are.
  Bytes cells(200000);
  std::mt19937 rng(3);
  for (unsigned char& b : cells) b = static_cast<unsigned char>(rng());
  uLongf packedSize = compressBound(cells.size());
  Bytes packed(packedSize);
  ASSERT_EQ(Z_OK, compress(packed.data(), &packedSize, cells.data(), cells.size()));
  packed.resize(packedSize);
  // At least three chunks have to be read, so the percentage is worked out from more than one
  // read.
  ASSERT_GT(packed.size(), 2 * CFS_INFLATE_CHUNK);
  const std::string out = root_.path() + "/out.bin";
  // While inflating, m_u32TotalPoints serves as the total the percentage is measured against. A
  // total of 0 gives 0 instead of a division by zero, and one that is too small stops at 100. One
  // byte too many gives 99, as 200000 * 100 / 200001 truncates.
  const struct {
    U32 total;
    int want;
  } cases[] = {{0, 0},
               {1, 100},
               {static_cast<U32>(packed.size()) - 1, 100},
               {static_cast<U32>(packed.size()), 100},
               {static_cast<U32>(packed.size()) + 1, static_cast<int>(U64{packed.size()} * 100 / (packed.size() + 1))},
               {UINT32_MAX, static_cast<int>(U64{packed.size()} * 100 / UINT32_MAX)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    e_.m_u32TotalPoints.store(c.total);
    std::FILE* src = fmemopen(packed.data(), packed.size(), "rb");
    std::FILE* dst = std::fopen(out.c_str(), "wb");
    EXPECT_EQ(0, e_.s32DecodeLakeFile(src, dst));
    std::fclose(dst);
    std::fclose(src);
    EXPECT_EQ(c.want, e_.m_LoadingPercentage.load());
  }
  // A package whose header gives a compressed size of 0 installs.
  package(lake_json("Ada", 30, 40));
  Bytes pkg = read_bytes(card("Ada", "data.cg"));
  // Clears just the first 4 of the 12 header bytes, so the rows and columns still agree with the
  // grid.
  std::memset(pkg.data(), 0, 4);
  write_bytes(card("Ada", "data.cg"), pkg);
  EXPECT_TRUE(load("Ada", "Ada"));
}

TEST(CfsPercentage, TruncatesWithinSixtyFourBits) {
  // Fractions are cut, not rounded: 2 of 3 is 66. More done than the total stays at 100.
  // 3000000000 * 100 does not fit in 32 bits, and for the last pair the product would not fit in
  // 64 either, yet the answer must be 99.
  const struct {
    U64 done, total;
    int want;
  } cases[] = {{0, 0, 0},        {5, 0, 0},       {0, 3, 0},
               {1, 3, 33},       {2, 3, 66},      {3, 3, 100},
               {4, 3, 100},      {99, 100, 99},   {3000000000u, 4000000000u, 75},
               {UINT32_MAX, UINT32_MAX, 100},   {UINT64_MAX - 1, UINT64_MAX, 99}};
  for (const auto& c : cases) EXPECT_EQ(c.want, CFS_s32Percentage(c.done, c.total)) << c.done << " / " << c.total;
}

TEST_F(CfsLoader, FilesUpToTenMebibytesAreCopied) {
  // vCopyFile puts the current lake's folder between the given root and the file name, so "/src"
  // and "big.bin" mean /src/Ada/big.bin. The 4 bytes include the closing zero.
  std::memcpy(e_.m_pcCurrentLakePathName, "Ada", 4);
  fs::create_directories(root_.host("/src/Ada"));
  fs::create_directories(root_.host("/dst/Ada"));
  const struct {
    std::uintmax_t size;
    bool copied;
  } cases[] = {{0, true}, {1, true}, {10485759, true}, {10485760, true}, {10485761, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    // Removes the last round's copy, so that finding a file afterwards means this round wrote it.
    fs::remove(root_.host("/dst/Ada/big.bin"));
    {
      std::ofstream f(root_.host("/src/Ada/big.bin"), std::ios::binary);
      // Seeking to size - 1 and writing one byte gives a file of exactly that size without filling
      // it by hand. For size 0 the seek goes to -1 and fails, but nothing is written, so the file
      // stays empty.
      f.seekp(static_cast<std::streamoff>(c.size) - 1);
      if (c.size > 0) f.put('\x5A');
    }
    ASSERT_EQ(c.size, fs::file_size(root_.host("/src/Ada/big.bin")));
    e_.vCopyFile("/src", "/dst", "big.bin");
    ASSERT_EQ(c.copied, fs::exists(root_.host("/dst/Ada/big.bin")));
    if (c.copied) {
      EXPECT_EQ(read_bytes(root_.host("/src/Ada/big.bin")), read_bytes(root_.host("/dst/Ada/big.bin")));
    }
  }
  // A missing source must not leave an empty target behind.
  e_.vCopyFile("/src", "/dst", "missing.bin");
  EXPECT_FALSE(fs::exists(root_.host("/dst/Ada/missing.bin")));
}

TEST_F(CfsLoader, DeletingTakesEveryLakeFolderAndLeavesPlainFiles) {
  fs::create_directories(root_.host(std::string(pcLakePathOnUnit) + "/A"));
  fs::create_directories(root_.host(std::string(pcLakePathOnUnit) + "/B"));
  for (const char* f : {"/A/one", "/A/two", "/B/three"}) write_text(root_.host(std::string(pcLakePathOnUnit) + f), "x");
  ASSERT_EQ(folders(root_.host(pcLakePathOnUnit)), (std::vector<std::string>{"A", "B"}));
  // Lies directly in the root, outside any lake folder, and so has to survive.
  write_text(root_.host(std::string(pcLakePathOnUnit) + "/plain.txt"), "x");
  test_support::LogCapture log;
  e_.vDeleteOldLakeDirectory();
  EXPECT_TRUE(folders(root_.host(pcLakePathOnUnit)).empty());
  EXPECT_TRUE(fs::exists(root_.host(std::string(pcLakePathOnUnit) + "/plain.txt")));
  EXPECT_TRUE(log.contains("[2427]vDeleteOldLakeDirectory: deleting /usr/torvex/cgresult/A/two"));
  EXPECT_TRUE(log.contains("[2427]vDeleteOldLakeDirectory: deleting /usr/torvex/cgresult/B/three"));
  // The newline is needed here: without it the line for B/three would match as well.
  EXPECT_TRUE(log.contains("[2435]vDeleteOldLakeDirectory: deleting /usr/torvex/cgresult/B\n"));

  // Creating makes the root and the folder; a second call changes nothing.
  fs::remove_all(root_.host(pcLakePathOnUnit));
  // vCreateLakeDirectory takes the folder's name from this field, which a load would normally have
  // set.
  std::memcpy(e_.m_pcCurrentLakePathName, "Ada", 4);
  e_.vCreateLakeDirectory();
  e_.vCreateLakeDirectory();
  EXPECT_EQ(folders(root_.host(pcLakePathOnUnit)), std::vector<std::string>{"Ada"});
}

TEST_F(CfsLoader, LakeInfoWritesAndReadsBack) {
  std::memcpy(e_.m_pcCurrentLakePathName, "Ada", 4);
  e_.vCreateLakeDirectory();
  // The folder exists but no summary has been written yet.
  EXPECT_FALSE(e_.bReadLakeInfo());
  e_.m_singleLakeInfo = {};
  // The values make the byte order visible: -7 is stored as F9 FF FF FF, and 0x01020304 as 04 03
  // 02 01, lowest byte first.
  e_.m_singleLakeInfo.s32Width = -7;
  e_.m_singleLakeInfo.s32Height = 0x01020304;
  e_.m_singleLakeInfo.s32TotalPoints = 9;
  std::memcpy(e_.m_singleLakeInfo.cLakeName, "Lac", 4);
  e_.m_singleLakeInfo.s32MaxDepth = 0;
  e_.vWriteLakeInfo();
  const Bytes bytes = read_bytes(unit("Ada", "lakeinfo.txt"));
  ASSERT_EQ(CFS_LAKE_INFO_BYTES, bytes.size());
  EXPECT_EQ((Bytes{0xF9, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01, 9, 0, 0, 0, 'L', 'a', 'c', 0}),
            Bytes(bytes.begin(), bytes.begin() + 16));
  // The name field covers bytes 12 to 139. After the three letters of "Lac" the other 125 must be
  // zero.
  EXPECT_EQ(Bytes(128 - 3, 0), Bytes(bytes.begin() + 15, bytes.begin() + 140));
  EXPECT_EQ((Bytes{0, 0, 0, 0}), Bytes(bytes.begin() + 140, bytes.end()));
  // Cleared so that the values checked next can only come from the file.
  e_.m_singleLakeInfo = {};
  ASSERT_TRUE(e_.bReadLakeInfo());
  EXPECT_EQ(-7, e_.m_singleLakeInfo.s32Width);
  EXPECT_EQ(0x01020304, e_.m_singleLakeInfo.s32Height);
  EXPECT_EQ(9, e_.m_singleLakeInfo.s32TotalPoints);
  EXPECT_STREQ("Lac", e_.m_singleLakeInfo.cLakeName);
  // A maximum depth stored as 0 is read back as 999, though the file itself holds four zero bytes.
  EXPECT_EQ(999, e_.m_singleLakeInfo.s32MaxDepth);

  std::string there = std::string(pcLakePathOnUnit) + "/Ada/lakeinfo.txt";
  std::string nowhere = std::string(pcLakePathOnUnit) + "/Ada/nothing";
  EXPECT_TRUE(e_.bIfFileExist(there.data()));
  EXPECT_FALSE(e_.bIfFileExist(nowhere.data()));
  EXPECT_FALSE(e_.bIfFileExist(nullptr));
}

TEST_F(CfsLoader, NamesAndPathsMustFitTheirBuffers) {
  // The cell file's path "/usr/torvex/cgresult/F/F.dec" holds the folder name
  // twice: 114 characters fit in 255, 115 do not.
  const std::string fits(114, 'f');
  const std::string longer(115, 'g');
  // A name may have 127 characters, which with the closing zero fill the summary's 128-byte field.
  const std::string display(127, 'd');
  const std::string tooLong(128, 'e');
  // An installed lake shows that both refusals below come before anything is deleted.
  install_old();
  {
    package(lake_json(longer, 30, 40));
    test_support::LogCapture log;
    EXPECT_FALSE(load(longer, "Lake"));
    EXPECT_TRUE(log.contains("a lake path is longer than 255 bytes, refused"));
    EXPECT_EQ(folders(root_.host(pcLakePathOnUnit)), std::vector<std::string>{"Old"});
  }
  {
    package(lake_json("Ada", 30, 40));
    test_support::LogCapture log;
    EXPECT_FALSE(load("Ada", tooLong));
    EXPECT_TRUE(log.contains("a lake name is longer than 127 bytes, refused"));
    EXPECT_EQ(folders(root_.host(pcLakePathOnUnit)), std::vector<std::string>{"Old"});
  }
  package(lake_json(fits, 30, 40));
  ASSERT_TRUE(load(fits, display));
  EXPECT_EQ(fits, e_.m_pcCurrentLakePathName);
  EXPECT_EQ(display, e_.m_pcCurrentLakeName);

  // An installed folder whose name does not fit is no lake.
  fs::remove_all(root_.host(pcLakePathOnUnit));
  ASSERT_TRUE(generate("installed", lake_json(longer, 30, 40), root_.host(pcLakePathOnUnit)));
  e_.vLoadLakeFromInternal();
  EXPECT_FALSE(e_.bIsLakeLoaded());
  fs::remove_all(root_.host(pcLakePathOnUnit));
  // One character over the name limit, so it is refused as a name before its paths matter. The
  // folder can stay empty for that reason.
  const std::string folder(128, 'h');
  fs::create_directories(root_.host(std::string(pcLakePathOnUnit) + "/" + folder));
  test_support::LogCapture log;
  e_.vLoadLakeFromInternal();
  EXPECT_FALSE(e_.bIsLakeLoaded());
  EXPECT_TRUE(log.contains("a lake name is longer than 127 bytes, refused"));
  EXPECT_STREQ("", e_.m_pcCurrentLakePathName);
}

TEST_F(CfsLoader, ASecondInstallReplacesTheFirstAndSearchesRunOnIt) {
  install_old();
  package(lake_json("Ada", 30, 7000));
  ASSERT_TRUE(load("Ada", "Ada"));
  // Value-initialised, so every criterion not set below is zero.
  CAdvancedSearchData all{};
  all.bEntireLake = 1;
  all.s32ProximitySearchType = CS_PROXIMITY_TYPE_NS;
  // Only the four real cells match; the skip record, though part of the total of 5, is not
  // counted.
  EXPECT_EQ(4, e_.s32AdvancedSearch(&all));
  // Positions 0, 5, 70000 and 70002 of 7000 columns: rows 0 and 10.
  EXPECT_TRUE(fishspot_test::marked(0, 29));
  // marked takes the column and then the row counted from the other end: row 0 of 30 becomes 29
  // and row 10 becomes 19. Position 70002 is 10 * 7000 + 2, hence column 2.
  EXPECT_TRUE(fishspot_test::marked(5, 29));
  EXPECT_TRUE(fishspot_test::marked(0, 19));
  EXPECT_TRUE(fishspot_test::marked(2, 19));
  // A new install starts from an empty result.
  ASSERT_TRUE(load("Ada", "Ada"));
  EXPECT_EQ(0, e_.s32GetMatchingCount());
  EXPECT_FALSE(fishspot_test::marked(0, 29));
}

}  // namespace
