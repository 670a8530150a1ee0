// The fishing-spot searches against a brute-force search in python
// (tools/fishspot/search_oracle.py): lakes described for the package
// generator, the oracle's marks for a query, the engine's marks, and the
// species and advanced queries with the records they stand for.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fishspot/CFishSearch.h"
#include "fishspot_env.h"
#include "support/fishspot_lake.h"
#include "support/temp_root.h"

namespace fishspot_test {

using Marks = std::set<std::pair<int, int>>;

// Keys of the sun fields in a cell's JSON. varied_cells gives each a value from 0 to 3. It takes
// one number from the generator per name, so the order of this list is part of what lake a seed
// gives.
inline const char* const kSunNames[] = {"springMorning", "springMidday", "springAfternoon",
                                 "summerMorning", "summerMidday", "summerAfternoon",
                                 "autumnMorning", "autumnMidday", "autumnAfternoon"};
// These keys take values from 0 to 15 in varied_cells. As above, adding or moving a name shifts
// each later draw and so changes the lakes made from the same seed.
inline const char* const kNibbleNames[] = {"plan", "prof", "aspect", "slope", "dropoffDist", "shorelineDist",
                                    "boatrampDist", "vegetationDist", "shallowDist", "deepDist",
                                    "pointsDist", "insidebendsDist", "ledgesDist", "sharpslopeDist",
                                    "inletsDist", "covesDist", "mainlakeDist", "region"};

// One cell of a described lake. The fields are written in the order they were added, and a key
// added twice is written twice. `ignored_delta` reaches the JSON only when `skip` is set.
struct Cell {
  long long pos;
  std::vector<std::pair<std::string, int>> fields;
  bool skip = false;
  int ignored_delta = 0;
};

// Builds the description that generate() hands to the package tool. `extra` is pasted in after the
// closing bracket of the cells, so it must be empty or start with a comma, as in `, "species":
// [...]`. Names go in unescaped and must hold no quote or backslash.
inline std::string lake_json(const std::string& name, int rows, int cols, const std::vector<Cell>& cells,
                             const std::string& extra = "") {
  std::ostringstream j;
  j << R"({"name": ")" << name << R"(", "rows": )" << rows << R"(, "cols": )" << cols
    << R"(, "cell_size": 30, "xll": 376015, "yll": 5210015, "zone": 15, "cells": [)";
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    // The separator goes before each cell but the first, as JSON allows no trailing comma.
    j << (i ? ", " : "") << R"({"pos": )" << c.pos;
    for (const auto& [k, v] : c.fields) j << R"(, ")" << k << R"(": )" << v;
    if (c.skip) j << R"(, "skip": true, "ignored_delta": )" << c.ignored_delta;
    j << "}";
  }
  j << "]" << extra << "}";
  return j.str();
}

// A lake of every kind of cell: gaps of 0 (the same position again), 1, 2, 3
// and 7 positions; every field drawn over its whole range.
inline std::vector<Cell> varied_cells(int positions, unsigned seed) {
  // The standard fixes this generator's number sequence, and the draws use % rather than a library
  // distribution, whose results may differ between libraries. A seed therefore names the same lake
  // everywhere.
  std::mt19937 rng(seed);
  std::vector<Cell> cells;
  // The gap 1 stands twice, so neighbouring cells come up in about two draws of six. The gap 0
  // gives two cells in a row with the same position.
  const int gaps[] = {0, 1, 1, 2, 3, 7};
  // The first cell lies at position 0, 1 or 2, so some lakes begin with a gap.
  long long pos = rng() % 3;
  // Positions never go down, and no cell reaches `positions`: with 10 positions, a gap of 3 after
  // position 8 gives 11 and ends the loop.
  while (pos < positions) {
    Cell c{pos, {{"depth", static_cast<int>(rng() % 45)}}};
    for (const char* n : kNibbleNames) c.fields.emplace_back(n, static_cast<int>(rng() % 16));
    for (const char* n : kSunNames) c.fields.emplace_back(n, static_cast<int>(rng() % 4));
    cells.push_back(c);
    pos += gaps[rng() % 6];
  }
  return cells;
}

// A lake installed under the unit's lake root and taken into the engine, the
// python search's marks for a query and the engine's own marks.
class SearchLake {
 protected:
  // Installs the lake under the unit's lake root and takes it into the engine.
  // `extra`: more fields of the description (", \"species\": [...]").
  void install(const std::string& name, int rows, int cols, const std::vector<Cell>& cells,
               const std::string& extra = "") {
    // ASSERT leaves only install() itself, so the calling test runs on after a failure unless it
    // checks for one.
    ASSERT_TRUE(fishspot_test::generate("installed", lake_json(name, rows, cols, cells, extra), lakeRoot()));
    ASSERT_TRUE(lake_.take(name));
    // Set last, once the engine has the lake. cellFile() is built from this name, so install()
    // must come before appendToCellFile() and oracle().
    name_ = name;
  }
  std::string lakeRoot() const { return root_.host(pcLakePathOnUnit); }
  std::string cellFile() const { return lakeRoot() + "/" + name_ + "/" + name_ + ".dec"; }
  void appendToCellFile(const std::vector<unsigned char>& bytes) {
    // Append mode keeps the generated cells and puts the new bytes behind them.
    std::FILE* f = std::fopen(cellFile().c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // The cells the python search marks for `query` (JSON), first its count.
  Marks oracle(const std::string& query) {
    // Each query overwrites the same file, which is fine because the python run has ended before
    // oracle() returns.
    const std::string q = root_.path() + "/query.json";
    fishspot_test::write_text(q, query);
    CFishSearch& e = lake_.engine();
    // The cell file is passed with the width and height the engine holds, so the lake must have
    // been taken first.
    const std::string line = fishspot_test::python() + " " +
                             fishspot_test::quoted(fishspot_test::tool("search_oracle.py")) + " " +
                             fishspot_test::quoted(cellFile()) + " " + std::to_string(e.m_u32Width) + " " +
                             std::to_string(e.m_u32Height) + " " + fishspot_test::quoted(q);
    std::FILE* pipe = ::popen(line.c_str(), "r");
    Marks out;
    if (pipe == nullptr) {
      ADD_FAILURE() << "no oracle";
      return out;
    }
    // The start value -1 makes the comparison with the set's size fail too when the script prints
    // nothing, since -1 becomes the largest std::size_t.
    int count = -1, x = 0, y = 0;
    if (std::fscanf(pipe, "%d", &count) != 1) ADD_FAILURE() << "oracle gave nothing";
    while (std::fscanf(pipe, "%d %d", &x, &y) == 2) out.insert({x, y});
    // pclose waits for the script and gives its exit status, so a script that fails after printing
    // some marks still fails the test.
    EXPECT_EQ(::pclose(pipe), 0);
    // The set drops repeated pairs, so a cell printed twice shows up here as a count larger than
    // the set.
    EXPECT_EQ(static_cast<std::size_t>(count), out.size());
    return out;
  }

  // The engine's marks inside the lake; every set bit of the whole bitmap
  // must be one of them.
  Marks engineMarks() {
    CFishSearch& e = lake_.engine();
    Marks out;
    // A lake larger than the result bitmap is read only as far as the bitmap goes, which keeps
    // marked() within its range.
    const int w = std::min<int>(static_cast<int>(e.m_u32Width), CFS_RESULT_COLUMNS);
    const int h = std::min<int>(static_cast<int>(e.m_u32Height), CFS_RESULT_POSITIONS);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (marked(x, y)) out.insert({x, y});
    // Counts the bits of the whole bitmap, not just the lake's part. If the lake shows 4 marks and
    // 5 bits are set, one mark lies outside it.
    std::size_t bits = 0;
    const unsigned char* p = &CfsResult[0][0];
    for (std::size_t i = 0; i < sizeof CfsResult; ++i) bits += static_cast<std::size_t>(std::popcount(p[i]));
    EXPECT_EQ(bits, out.size()) << "marks outside the lake";
    return out;
  }

  // Declared before lake_, so the folder is made before the engine's lake and removed after it.
  test_support::TempRoot root_;
  EngineLake lake_;
  std::string name_;
};

// Writes each condition as a list of numbers: {{1, 2}, {3}} becomes {"species": [[1, 2], [3]]}.
// Pass the same conditions to species_info to ask the engine the same question.
inline std::string species_query(const std::vector<std::vector<int>>& conditions) {
  std::ostringstream j;
  j << R"({"species": [)";
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    j << (i ? ", " : "") << "[";
    for (std::size_t k = 0; k < conditions[i].size(); ++k) j << (k ? ", " : "") << conditions[i][k];
    j << "]";
  }
  j << "]}";
  return j.str();
}

// The engine's form of species_query's conditions. Each condition must have at least 12 values, in
// the record's order, and there may be no more conditions than sSearchInfo has places, as neither
// is checked here.
inline FISH_INFO_SPECIES_SEARCH_INFO species_info(const std::vector<std::vector<int>>& conditions) {
  FISH_INFO_SPECIES_SEARCH_INFO info{};
  info.s32SearchInfo = static_cast<S32>(conditions.size());
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    const std::vector<int>& v = conditions[i];
    info.sSearchInfo[i] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]};
  }
  return info;
}

// The oracle's form of the list that advanced() turns into a record: {{"bSouth", 1}} becomes
// {"advanced": {"bSouth": 1}}.
inline std::string advanced_query(const std::vector<std::pair<std::string, int>>& fields) {
  std::ostringstream j;
  j << R"({"advanced": {)";
  for (std::size_t i = 0; i < fields.size(); ++i) j << (i ? ", " : "") << '"' << fields[i].first << "\": " << fields[i].second;
  j << "}}";
  return j.str();
}

// The record with these fields set; the names are the record's own.
inline CAdvancedSearchData advanced(const std::vector<std::pair<std::string, int>>& fields) {
  // Fields the list doesn't name stay 0.
  CAdvancedSearchData a{};
  // Ties each name to its member, so a test can hand one list to both the oracle and the engine. A
  // field missing from this table can't be set by name.
  const std::pair<const char*, S32 CAdvancedSearchData::*> names[] = {
      {"bEntireLake", &CAdvancedSearchData::bEntireLake},
      {"bInlets", &CAdvancedSearchData::bInlets},
      {"bMainLakeChannel", &CAdvancedSearchData::bMainLakeChannel},
      {"bCovesBaysWithInlets", &CAdvancedSearchData::bCovesBaysWithInlets},
      {"bCovesBaysSideChannel", &CAdvancedSearchData::bCovesBaysSideChannel},
      {"s32DepthEnum", &CAdvancedSearchData::s32DepthEnum},
      {"s32DepthLower", &CAdvancedSearchData::s32DepthLower},
      {"s32DepthHigher", &CAdvancedSearchData::s32DepthHigher},
      {"bFlat", &CAdvancedSearchData::bFlat},
      {"bGradual", &CAdvancedSearchData::bGradual},
      {"bModerate", &CAdvancedSearchData::bModerate},
      {"bSharp", &CAdvancedSearchData::bSharp},
      {"bVerySharp", &CAdvancedSearchData::bVerySharp},
      {"bNorth", &CAdvancedSearchData::bNorth},
      {"bNortheast", &CAdvancedSearchData::bNortheast},
      {"bNorthwest", &CAdvancedSearchData::bNorthwest},
      {"bSouth", &CAdvancedSearchData::bSouth},
      {"bSoutheast", &CAdvancedSearchData::bSoutheast},
      {"bSouthwest", &CAdvancedSearchData::bSouthwest},
      {"bEast", &CAdvancedSearchData::bEast},
      {"bWest", &CAdvancedSearchData::bWest},
      {"s32SunExposure", &CAdvancedSearchData::s32SunExposure},
      {"s32Season", &CAdvancedSearchData::s32Season},
      {"s32TimeOfDay", &CAdvancedSearchData::s32TimeOfDay},
      {"s32ProximityEnum", &CAdvancedSearchData::s32ProximityEnum},
      {"s32ProximityDistance", &CAdvancedSearchData::s32ProximityDistance},
      {"s32ProximitySearchType", &CAdvancedSearchData::s32ProximitySearchType},
      {"bPointsHumps", &CAdvancedSearchData::bPointsHumps},
      {"bInsideBends", &CAdvancedSearchData::bInsideBends},
      {"bLedgesLips", &CAdvancedSearchData::bLedgesLips},
      {"bBasesOfDropoffs", &CAdvancedSearchData::bBasesOfDropoffs},
      {"bSpotsOnSpots", &CAdvancedSearchData::bSpotsOnSpots},
  };
  for (const auto& [k, v] : fields) {
    bool found = false;
    for (const auto& [n, member] : names) {
      if (k == n) {
        a.*member = v;
        found = true;
      }
    }
    // A misspelt name fails the test here instead of leaving its field at 0 unnoticed. The loop
    // still goes on with the remaining fields.
    EXPECT_TRUE(found) << k;
  }
  return a;
}

}  // namespace fishspot_test
