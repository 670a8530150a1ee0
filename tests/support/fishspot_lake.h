// A lake in the fishing-spot engine for the tests: the installed form of a
// lake (its folder under the unit's lake root, written by the package
// generator) taken into the engine the way a load leaves it: lake summary,
// grid, corners, a cleared result. The engine's lake fields are put back at
// the end, and the result cleared.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fishspot/CFishSearch.h"
#include "fishspot/CReadGridFile.h"
#include "fishspot/cfs_utm.h"

namespace fishspot_test {

class EngineLake {
 public:
  EngineLake() : e_(*CFishSearch::instance()) {
    saved_.loaded = e_.m_bLakeLoaded.load();
    saved_.width = e_.m_u32Width;
    saved_.height = e_.m_u32Height;
    saved_.cell = e_.m_s32CellSize;
    saved_.zone = e_.m_s32UtmZone;
    saved_.x = e_.m_dUtmLeftBottomX;
    saved_.y = e_.m_dUtmLeftBottomY;
    saved_.corners[0] = e_.m_dUtmRightTopX;
    saved_.corners[1] = e_.m_dUtmRightTopY;
    saved_.corners[2] = e_.m_dLeftBottomLat;
    saved_.corners[3] = e_.m_dLeftBottomLong;
    saved_.corners[4] = e_.m_dRightTopLat;
    saved_.corners[5] = e_.m_dRightTopLong;
    std::memcpy(saved_.folder, e_.m_pcCurrentLakePathName, sizeof saved_.folder);
  }
  ~EngineLake() {
    e_.m_bLakeLoaded.store(saved_.loaded);
    e_.m_u32Width = saved_.width;
    e_.m_u32Height = saved_.height;
    e_.m_s32CellSize = saved_.cell;
    e_.m_s32UtmZone = saved_.zone;
    e_.m_dUtmLeftBottomX = saved_.x;
    e_.m_dUtmLeftBottomY = saved_.y;
    e_.m_dUtmRightTopX = saved_.corners[0];
    e_.m_dUtmRightTopY = saved_.corners[1];
    e_.m_dLeftBottomLat = saved_.corners[2];
    e_.m_dLeftBottomLong = saved_.corners[3];
    e_.m_dRightTopLat = saved_.corners[4];
    e_.m_dRightTopLong = saved_.corners[5];
    std::memcpy(e_.m_pcCurrentLakePathName, saved_.folder, sizeof saved_.folder);
    e_.vClearSearchResult();
  }
  EngineLake(const EngineLake&) = delete;
  EngineLake& operator=(const EngineLake&) = delete;

  // Takes the installed lake `folder` (under the lake root of the active
  // root); FALSE when its "lakeinfo.txt" or "grid.txt" cannot be read.
  bool take(const std::string& folder) {
    S_SingleLakeInfo info{};
    if (!CFS_bReadLakeInfoFile(CFS_sLakeFilePath(pcLakePathOnUnit, folder.c_str(), pcLakeInfoFileName), &info))
      return false;
    CReadGridFile reader;
    CReadGridFile::Lake_Data grid{};
    const std::string gridPath = std::string(pcLakePathOnUnit) + "/" + folder + "/" + pcLakeGridFileName;
    if (!reader.bGetLakeDataFromGrid(gridPath.c_str(), grid)) return false;
    if (folder.size() >= sizeof e_.m_pcCurrentLakePathName) return false;
    std::memset(e_.m_pcCurrentLakePathName, 0, sizeof e_.m_pcCurrentLakePathName);
    std::memcpy(e_.m_pcCurrentLakePathName, folder.c_str(), folder.size());
    e_.m_u32Width = static_cast<U32>(info.s32Width);
    e_.m_u32Height = static_cast<U32>(info.s32Height);
    e_.m_s32CellSize = grid.s32CellSize;
    e_.m_s32UtmZone = grid.s32UtmZone;
    e_.m_dUtmLeftBottomX = grid.dUtmXCenter;
    e_.m_dUtmLeftBottomY = grid.dUtmYCenter;
    e_.m_bLakeLoaded.store(true);
    e_.vClearSearchResult();
    return true;
  }

  CFishSearch& engine() { return e_; }

 private:
  CFishSearch& e_;
  struct {
    bool loaded;
    U32 width, height;
    S32 cell, zone;
    double x, y;
    double corners[6];
    char folder[CFS_LAKE_NAME_BYTES];
  } saved_{};
};

// TRUE when the result bitmap holds the cell at column x, height position y.
inline bool marked(int x, int y) { return (CfsResult[x / 8][y] & (0x80u >> (x % 8))) != 0; }

}  // namespace fishspot_test
