// Shared set-up of the frame loader's and the deletion's tests: logs of
// either version written byte by byte with the records' fields chosen, a
// frame centre, shared tiles as tile files, and doubles of the card shoreline.
#pragma once

#include <sys/stat.h>

#include <functional>

#include "edgemark_env.h"
#include "livemap/u_shorelineextractor.h"
#include "livemap/u_socialdatamng.h"
#include "livemap_env.h"
#include "support/social_tile_writer.h"

namespace livemap_test {

// Virtual milliseconds each shared tile's read takes (slow_tiles.cpp); 0 at rest.
extern U32 g_tileReadMs;

// The frame centre of the tests and its load box as the loader forms it.
inline constexpr double kLat = 45.0;
inline constexpr double kLong = 10.0;
inline constexpr double kMetresPerDegree = 111177.4733520388;
inline constexpr double kLoadHalfLat = 0.004830115164603643;
inline double load_half_long() { return kLoadHalfLat / std::cos(kLat * 0.017453292519943295); }
// A position `north` and `east` metres from the centre.
inline double lat_at(double north) { return kLat + north / kMetresPerDegree; }
inline double long_at(double east) { return kLong + east / (kMetresPerDegree * std::cos(kLat * 0.017453292519943295)); }

struct Rec {
  double lat, lon;
  float depth;
  float hardness = -1.0F;
  float weed = -1.0F;
};

// A log image of version 10 or 11 (sample fields as given); the box is the
// records' unless set.
struct Log {
  U32 vers = 11;
  U32 ts = 1767225600;  // the tests' calendar start
  U8 fields = 7;
  bool box_given = false;
  double latMax = 0, latMin = 0, longMax = 0, longMin = 0;
  S64 count = -1;  // the header count: the records' unless given
  std::vector<Rec> recs;

  std::vector<U8> bytes() const {
    double laMax = latMax, laMin = latMin, loMax = longMax, loMin = longMin;
    if (!box_given) {
      laMax = loMax = -1000;
      laMin = loMin = 1000;
      for (const Rec& r : recs) {
        laMax = std::max(laMax, r.lat);
        laMin = std::min(laMin, r.lat);
        loMax = std::max(loMax, r.lon);
        loMin = std::min(loMin, r.lon);
      }
    }
    // The header as the store's other tests write it; then the sub-header and
    // the records with the fields chosen here.
    LogBytes head;
    head.vers = vers;
    head.ts = ts;
    head.latMax = laMax;
    head.latMin = laMin;
    head.longMax = loMax;
    head.longMin = loMin;
    head.count = static_cast<S32>(count >= 0 ? count : static_cast<S64>(recs.size()));
    const std::vector<U8> full = head.bytes();
    std::vector<U8> b(full.begin(), full.begin() + 56);
    const auto put = [&b](U64 bits, int bytes) {
      for (int i = 0; i < bytes; ++i) b.push_back(static_cast<U8>(bits >> (8 * i)));
    };
    if (vers == 11) {
      b.insert(b.end(), {1, 0, 0, fields});
      put(std::bit_cast<U32>(1.0F), 4);
    }
    for (const Rec& r : recs) {
      put(std::bit_cast<U64>(r.lat), 8);
      put(std::bit_cast<U64>(r.lon), 8);
      put(std::bit_cast<U32>(r.depth), 4);
      if (vers != 11) continue;
      if (fields & 1) put(1234, 4);
      if (fields & 2) put(std::bit_cast<U32>(r.hardness), 4);
      if (fields & 4) put(std::bit_cast<U32>(r.weed), 4);
      for (int bit = 3; bit < 8; ++bit) {
        if (fields & (1 << bit)) put(0xDEADBEEF, 4);
      }
    }
    return b;
  }
};

// One sounding per 5 m northward from the centre, `n` of them.
inline Log line_log(int n, float depth, float hardness = -1.0F) {
  Log log;
  for (int i = 0; i < n; ++i) log.recs.push_back({lat_at(5.0 * i), kLong, depth, hardness});
  return log;
}

// The load buffer as a list, for comparisons.
struct Loaded {
  double lat, lon;
  float depth, bt;
  bool operator==(const Loaded&) const = default;
};
inline std::vector<Loaded> load_buffer() {
  std::vector<Loaded> out;
  for (S32 i = 0; i < DataFileMng.s32AddIndex; ++i) {
    out.push_back({DataFileMng.dAddLat[i], DataFileMng.dAddLong[i], DataFileMng.fAddDpt[i], DataFileMng.fAddBT[i]});
  }
  return out;
}

// The store with an internal recording folder, shared tiles written as tile
// files into the card's shared-tile folder, and hook doubles of the card
// shoreline, whose answers the tests set.
class LoadTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    fs::create_directories(internal());
    s_self = this;
    std::snprintf(SocialDataMng.cBasePath, sizeof SocialDataMng.cBasePath, "%s/", social_folder.c_str());
    hooks_.install();
    U_DATAFILEMNG_vSetBTDataType(1);
    U_DATAFILEMNG_vSetUseShoreline(0);
  }
  void TearDown() override {
    U_DATAFILEMNG_bLoadAddData_Finalize();
    U_SHORELINEEXTRACTOR_bInvalidateMWZeroCard();
    SocialDataMng.cBasePath[0] = '\0';
    SocialDataMng.bUseSocialData = FALSE;
    SocialDataMng.bDisplaySocialFrames = FALSE;
    SocialDataMng.nSLcnt = 0;
    g_tileReadMs = 0;
    s_self = nullptr;
    StoreTest::TearDown();
  }

  // The card's shared-tile folder is there (empty) or not.
  void set_tiles(bool present) {
    fs::remove_all(host(social_folder));
    if (present) fs::create_directories(host(social_folder));
  }
  // The shared-tile folder holding tile files with these points.
  void put_tile_points(const std::vector<test_support::SocialPoint>& points) {
    set_tiles(true);
    test_support::social_write_points(host(social_folder), points);
  }
  // Tile files read by the loader so far (depth pass, shoreline pass).
  int tiles_loaded() const { return log_.count("DD cLoadTilePath"); }
  int shared_sl_tiles() const { return log_.count("SL cLoadTilePath"); }

  void put(const std::string& name, const Log& log) { write_file(internal() + "/" + name, log.bytes()); }
  static void set_layer(U32 sacc) {
    H_DATABASE_bUpdateEverythingU32(FOURCC("SACC"), sacc, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // A whole sliced load around the centre with the given budget per slice;
  // returns the number of slices.
  int load(U32 budget = 1000, double lat = kLat, double lon = kLong) {
    EXPECT_EQ(U_DATAFILEMNG_bLoadAddData_Setup(lat, lon), TRUE);
    int slices = 1;
    while (U_DATAFILEMNG_bLoadAddData_GetFiles(budget) == FALSE) {
      if (++slices > 100000) {
        ADD_FAILURE() << "the load never completed";
        break;
      }
    }
    U_DATAFILEMNG_bLoadAddData_Finalize();
    return slices;
  }

  // The edge-mark card of slot 1 (tools/edgemark), verified as the log-path
  // selection does: `card = true` puts it in, `card_sl_points = n` makes
  // its cell around the centre hold n shore pixels, each alone among marked
  // ones (one point each, at most 24, 10 pixels apart).
  struct CardSwitch {
    LoadTest* t;
    CardSwitch& operator=(bool on) {
      t->card_on_ = on;
      t->sync_card();
      return *this;
    }
  } card{this};
  struct CardPoints {
    LoadTest* t;
    CardPoints& operator=(S32 n) {
      t->card_points_ = n;
      t->sync_card();
      return *this;
    }
  } card_sl_points{this};
  // The extractions of the card's shoreline so far (each logs its time).
  int card_sl_calls() const { return log_.count("SL ext time"); }
  void sync_card() {
    if (!card_on_) {
      U_SHORELINEEXTRACTOR_bInvalidateMWZeroCard();
      return;
    }
    // The card's zone-32 grid: 5 x 5 cells of 200 m, the centre in the middle one (id 12).
    double northing = 0, easting = 0;
    char zone[8];
    LLtoUTM(WGS84, kLat, kLong, &northing, &easting, 32, zone, 1);
    edgemark_test::Grid g;
    g.zone = 32;
    g.minX = static_cast<int>(easting) / 200 * 200 - 400;
    g.minY = static_cast<int>(northing) / 200 * 200 - 400;
    g.cols = g.rows = 5;
    std::string pixels = "[";
    for (S32 i = 0; i < card_points_; ++i) pixels += (i ? ", [" : "[") + std::to_string(10 + 10 * i) + ", 128, 7]";
    pixels += "]";
    const std::string folder = host("/mnt/mmc1");
    fs::remove_all(folder);
    edgemark_test::write_card(
        folder, edgemark_test::card_json(folder,
                                         "\"subfiles\": [{\"bounds\": " + edgemark_test::grid_bounds(g.minX, g.minY, 1000) +
                                             ", \"cells\": [" + edgemark_test::cell(12, edgemark_test::kMarked, "[]", pixels) +
                                             "]}]",
                                         g));
    ASSERT_EQ(U_SHORELINEEXTRACTOR_bVerifyMWZeroCard("/mnt/mmc1/", 1), TRUE);
  }
  bool card_on_ = false;
  S32 card_points_ = 0;
  std::string social_folder = "/mnt/mmc0/mwsocial";
  static inline LoadTest* s_self = nullptr;
};

}  // namespace livemap_test
