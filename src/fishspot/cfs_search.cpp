// The fishing-spot search engine: the scan of the cell file, the species and
// advanced searches, the result bitmap and the lake's corners.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "fishspot/CFishSearch.h"
#include "fishspot/cfs_utm.h"
#include "runtime/h_tick.h"
#include "runtime/l_utils.h"

// Reads a lake's cell file, tests the cells and keeps those that pass as bits in CfsResult. The
// species and advanced searches both run through bScan, which decodes one cell at a time into
// bitmapinfo, works out its row and column and calls the test; vMarkCell then sets and counts the
// bit. Progress, time, the finished flag and a sequence number can be polled meanwhile. Matches
// add up from search to search until vClearSearchResult, and bHasFishInBoundary reads the same
// bits back. Scans share one read buffer and one decoded cell, so two must not overlap.
unsigned char CfsResult[CFS_RESULT_COLUMNS / 8][CFS_RESULT_POSITIONS];
CFishSearch::CCfsData bitmapinfo;
int possibleValuesXML[CFS_TEST_CONDITIONS][CFS_CONDITION_FIELDS] = {
    {4, 12, 1, 5, 1, 5, 1, 5, 6, 1, 3, 4},   {4, 12, 1, 5, 4, 5, 1, 5, -1, -1, 3, 4},
    {4, 12, 2, 3, 1, 5, 1, 5, 10, 5, 1, 1},  {4, 12, 1, 5, 4, 5, 1, 5, 10, 5, 1, 1},
    {4, 12, 2, 3, 1, 5, 1, 5, 9, 5, 1, 1},   {4, 12, 1, 5, 4, 5, 1, 5, 9, 5, 1, 1},
    {3, 8, 1, 5, 1, 5, 1, 2, 12, 2, 3, 4},
};

namespace {

// The cell file is read through this buffer: the search allocates nothing.
char s_acReadBuffer[64 * 1024];

// Unsigned subtraction keeps this right when the timer wraps: a start of 0xFFFFFFF0 and a reading
// of 0x10 give 32 ms.
U32 elapsed_ms(U32 u32Start) { return H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - u32Start; }

// The next record of the file; FALSE when no whole record is left.
bool read_record(std::FILE* f, U8 (&record)[CFS_CELL_RECORD_BYTES]) {
  return std::fread(record, 1, sizeof record, f) == sizeof record;
}

// The next cell and the distance that places it: a skip record gives its
// 32-bit distance to the record after it. FALSE when none can be read. Every
// whole record read, a skip record too, is counted in *pu32Records.
bool read_cell(std::FILE* f, U64* pu64Distance, U32* pu32Records) {
  U8 record[CFS_CELL_RECORD_BYTES];
  if (!read_record(f, record)) return false;
  ++*pu32Records;
  // The distance is stored low byte first: 0x2C 0x01 is 300. After a skip record, the distance
  // bytes of the record that follows are not used to place it.
  U64 distance = static_cast<U64>(record[0] | (record[1] << 8));
  if (distance == CFS_SKIP_DELTA) {
    distance = CFS_u32SkipDistance(record);
    if (!read_record(f, record)) return false;
    ++*pu32Records;
  }
  bitmapinfo = CFS_sDecodeCell(record);
  *pu64Distance = distance;
  return true;
}

void fill(bool (&table)[16], int from, int to, bool value) {
  for (int i = from; i <= to; ++i) table[i] = value;
}

// Classes 1 to N accepted by their flags; FALSE when none is set.
template <std::size_t N>
bool choose(bool (&table)[16], const S32 (&flags)[N]) {
  bool any = false;
  for (std::size_t i = 0; i < N; ++i) {
    if (flags[i] != 0) {
      table[i + 1] = true;
      any = true;
    }
  }
  return any;
}

}  // namespace

// Picks the cell's distance class for one kind of feature. Types not listed give -1, which both
// searches take as no proximity condition, so the cell passes that part of the test.
int CFS_s32ProximityClass(const CFishSearch::CCfsData& c, S32 s32Type) {
  switch (s32Type) {
    case CS_SHORELINE: return c.shorelineDist;
    case CS_BOAT_RAMPS: return c.boatrampDist;
    case CS_VEGETATION: return c.vegetationDist;
    case CS_SHALLOW_WATER: return c.shallowDist;
    case CS_DEEP_WATER: return c.deepDist;
    case CS_BASE_OF_DROP_OFFS: return c.dropoffDist;
    case CS_POINTS: return c.pointsDist;
    case CS_INSIDE_BENDS: return c.insidebendsDist;
    case CS_LEDGES: return c.ledgesDist;
    case CS_INLETS: return c.inletsDist;
    case CS_COVES_BAYS: return c.covesDist;
    case CS_MAIN_LAKE: return c.mainlakeDist;
    case CS_DROP_OFFS: return c.sharpslopeDist;
    default: return -1;
  }
}

CFishSearch::CFishSearch()
    : m_s32MaxDepth(0),
      m_u32TotalPoints(0),
      m_s32MatchCount(0),
      m_s32CfsSearchSeqNo(0),
      m_dUtmLeftBottomX(0),
      m_dUtmLeftBottomY(0),
      m_dUtmRightTopX(0),
      m_dUtmRightTopY(0),
      m_dLeftBottomLat(0),
      m_dLeftBottomLong(0),
      m_dRightTopLat(0),
      m_dRightTopLong(0),
      m_s32CellSize(0),
      m_bUtmProjection(false),
      m_s32UtmZone(0),
      m_eDatum(CReadGridFile::UNKNOWN),
      m_u32Width(0),
      m_u32Height(0),
      m_bLakeLoaded(false),
      m_bLakeSearchFinished(false),
      m_bAspect{},
      m_bSlope{},
      m_bProximity{},
      m_bRegion{},
      m_bPlan{},
      m_bProof{},
      m_sFishSearchInfo{},
      m_pcCurrentLakePathName{},
      m_pcCurrentLakeName{},
      m_LoadingTimeinMs(0),
      m_LoadingTimeStartinMs(0),
      m_SearchTimeinMs(0),
      m_LoadingPercentage(0),
      m_SearchPercentage(0),
      m_singleLakeInfo{},
      m_bmpFileHeader{},
      m_bmpFileInfo{},
      m_pData(bitmapBuffer32),
      m_bitmapWidth(0),
      m_bitmapHeight(0),
      m_bitPerPixel(0),
      m_bytePerPixel(0),
      m_cPalette{},
      m_bPreviewBitmapLoaded(false) {
  std::memset(CfsResult, 0, sizeof CfsResult);
}

CFishSearch* CFishSearch::instance() {
  static CFishSearch* const s_pInstance = new CFishSearch();  // never destroyed
  return s_pInstance;
}

// ---- The scan ----

template <typename Prepare, typename Test>
bool CFishSearch::bScan(Prepare&& prepare, Test&& test, U32* pu32Records) {
  const U32 u32Start = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  *pu32Records = 0;
  // Without a lake the status and sequence number stay as they were. Past this point they are
  // reset, so a file that cannot be opened or holds no cell leaves the finished flag false.
  if (!m_bLakeLoaded.load()) return false;
  m_bLakeSearchFinished.store(false);
  m_SearchTimeinMs.store(0);
  m_SearchPercentage.store(0);
  m_s32CfsSearchSeqNo.fetch_add(1);

  const std::string path = CFS_sCellFilePath(pcLakePathOnUnit, m_pcCurrentLakePathName);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  // setvbuf has to come before the first read, and the buffer must outlive the open file, hence a
  // static one.
  std::setvbuf(f, s_acReadBuffer, _IOFBF, sizeof s_acReadBuffer);
  U64 distance = 0;
  if (!read_cell(f, &distance, pu32Records)) {
    std::fclose(f);
    return false;
  }
  // Runs only once a first cell is in hand, so a failed start leaves the advanced tables
  // untouched. That cell already sits in bitmapinfo and must survive this call.
  prepare();

  const U64 width = m_u32Width;
  const U32 height = m_u32Height;
  // A record lies at the first position at least `distance` past the previous
  // cell; the first record counts from position 0, later ones from their
  // predecessor, which is already behind the walk (a distance 0 or 1 is the
  // next position).
  U64 target = distance;
  bool bOpen = true;
  // Here target is the next cell's position in the whole grid. With width 100, a first distance of
  // 250 passes over rows 0 and 1 and lands in row 2, column 50; a following distance of 60 makes
  // target 310, which is row 3, column 10.
  for (U32 row = 0; row < height && bOpen; ++row) {
    m_SearchTimeinMs.store(static_cast<int>(elapsed_ms(u32Start)));
    m_SearchPercentage.store(static_cast<int>(static_cast<double>(row) / height * 100.0));
    const U64 rowStart = row * width;
    const U64 rowEnd = rowStart + width;
    while (target < rowEnd) {
      const U64 position = target < rowStart ? rowStart : target;
      const U32 column = static_cast<U32>(position - rowStart);
      if (test(&bitmapinfo)) vMarkCell(column, row);
      // Running out of records is a normal end and still returns true. bOpen then stops the row
      // loop and prevents a second fclose below.
      if (!read_cell(f, &distance, pu32Records)) {
        std::fclose(f);
        log_me("quit all for loop");
        bOpen = false;
        break;
      }
      target = position + (distance == 0 ? 1 : distance);
    }
  }
  if (bOpen) std::fclose(f);
  return true;
}

// Turns a file position into a bitmap position and drops cells the bitmap cannot hold. With height
// 100, row 0 goes to y 99 and row 99 to y 0. Only a newly set bit raises the count, so a cell
// found by two searches counts once.
void CFishSearch::vMarkCell(U32 u32Column, U32 u32Row) {
  // File row r lies at height position height - 1 - r (row 0 is the northern edge).
  const S64 y = static_cast<S64>(m_u32Height) - 1 - u32Row;
  if (u32Column >= static_cast<U32>(CFS_RESULT_COLUMNS) || y < 0 || y >= CFS_RESULT_POSITIONS) return;
  if (s32WriteMatchPixel(static_cast<int>(u32Column), static_cast<int>(y)) == 1) m_s32MatchCount.fetch_add(1);
}

// Sets one bit and returns 1 only if it was clear. A byte holds eight columns of one row, the
// leftmost in its top bit: posX 10 is byte 1, mask 0x80 >> 2 = 0x20. bHasFishInBoundary relies on
// the same layout, so both must change together.
int CFishSearch::s32WriteMatchPixel(int posX, int posY) {
  if (posX < 0 || posY < 0 || posX >= CFS_RESULT_COLUMNS || posY >= CFS_RESULT_POSITIONS) return 0;
  unsigned char& byte = CfsResult[posX / 8][posY];
  const unsigned char bit = static_cast<unsigned char>(0x80u >> (posX % 8));
  if ((byte & bit) != 0) return 0;
  byte = static_cast<unsigned char>(byte | bit);
  return 1;
}

// ---- Species search ----

bool CFishSearch::bSpeciesCellMatches(const FISH_INFO_SPECIES_SEARCH_INFO& info, const CCfsData& c) const {
  // The conditions are alternatives: the first that fits accepts the cell, and an empty list
  // accepts none. The second bound keeps the index inside the list when the count is too large.
  for (S32 i = 0; i < info.s32SearchInfo && i < CFS_MAX_REGULAR_CONDITIONS; ++i) {
    const FISH_INFO_SPECIES_SINGLE_SEARCH_INFO& k = info.sSearchInfo[i];
    const int distanceClass = CFS_s32ProximityClass(c, k.m_minProximityType);
    if (distanceClass >= 0 && distanceClass > k.m_maxProximityValue) continue;
    if (k.m_minDepth <= c.depth && c.depth <= k.m_maxDepth && k.m_minPlaniform <= c.plan &&
        c.plan <= k.m_maxPlaniform && k.m_minProfile <= c.prof && c.prof <= k.m_maxProfile &&
        k.m_minSlope <= c.slope && c.slope <= k.m_maxSlope && k.m_minRegion <= c.region && c.region <= k.m_maxRegion) {
      return true;
    }
  }
  return false;
}

bool CFishSearch::bSearchSpieces(FISH_INFO_SPECIES_SEARCH_INFO* pSpeciesSearchInfo) {
  const U32 u32Start = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  U32 u32Records = 0;
  const FISH_INFO_SPECIES_SEARCH_INFO none{};
  const FISH_INFO_SPECIES_SEARCH_INFO& info = pSpeciesSearchInfo != nullptr ? *pSpeciesSearchInfo : none;
  if (!bScan([] {}, [&](CCfsData* pCell) { return bSpeciesCellMatches(info, *pCell); }, &u32Records)) return false;
  log_me("png count: %d, match count %d\n", static_cast<int>(u32Records), m_s32MatchCount.load());
  const int used = static_cast<int>(H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - u32Start);
  log_me("search finished, used time %d\n", used);
  m_SearchPercentage.store(100);
  m_SearchTimeinMs.store(used);
  // Stored last, so a reader that sees this search's flag set also finds the final percentage and
  // time.
  m_bLakeSearchFinished.store(true);
  return true;
}

bool CFishSearch::bSearchSpieces() {
  FISH_INFO_SPECIES_SEARCH_INFO info{};
  info.s32SearchInfo = CFS_TEST_CONDITIONS;
  for (int i = 0; i < CFS_TEST_CONDITIONS; ++i) {
    const int* v = possibleValuesXML[i];
    // Filled by position, so the columns of possibleValuesXML must keep the order of the struct's
    // fields.
    info.sSearchInfo[i] = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11]};
  }
  // The list holds seven conditions, within the eight a species list has.
  static_assert(CFS_TEST_CONDITIONS <= CFS_MAX_REGULAR_CONDITIONS);
  return bSearchSpieces(&info);
}

// ---- Advanced search ----

void CFishSearch::vSetupAdvancedSearch(CAdvancedSearchData* c) {
  fill(m_bAspect, 0, 15, false);
  m_bAspect[0] = true;  // cells without an aspect pass
  const S32 aspects[8] = {c->bNorth, c->bNortheast, c->bEast, c->bSoutheast, c->bSouth, c->bSouthwest, c->bWest,
                          c->bNorthwest};
  if (!choose(m_bAspect, aspects)) fill(m_bAspect, 1, 9, true);

  fill(m_bSlope, 0, 15, false);
  const S32 slopes[5] = {c->bFlat, c->bGradual, c->bModerate, c->bSharp, c->bVerySharp};
  if (!choose(m_bSlope, slopes)) fill(m_bSlope, 0, 9, true);

  fill(m_bProximity, 0, 15, false);
  m_bProximity[9] = true;
  const S32 d = c->s32ProximityDistance;
  // Mode 1 accepts the low classes, mode 2 the high ones. With d = 60, mode 1 accepts classes 1
  // and 2 and turns class 9 off, while mode 2 accepts 4, 5 and 6 and keeps 9. Other modes accept 1
  // to 6 and 9.
  if (c->s32ProximityEnum == 1) {
    m_bProximity[1] = d > 24;
    m_bProximity[2] = d > 49;
    m_bProximity[3] = d > 99;
    m_bProximity[4] = d > 249;
    m_bProximity[5] = d >= 500;
    m_bProximity[9] = false;
  } else if (c->s32ProximityEnum == 2) {
    m_bProximity[2] = d <= 25;
    m_bProximity[3] = d <= 50;
    m_bProximity[4] = d <= 100;
    m_bProximity[5] = d <= 250;
    m_bProximity[6] = d <= 500;
  } else {
    fill(m_bProximity, 1, 6, true);
  }

  fill(m_bRegion, 0, 15, false);
  if (c->bEntireLake != 0) {
    fill(m_bRegion, 0, 9, true);
  } else {
    // If bEntireLake is 0 and none of these four is set, the table stays false and no cell can
    // match.
    m_bRegion[CS_LAKE_MAIN_LAKE_CHANNEL] = c->bMainLakeChannel != 0;
    m_bRegion[CS_LAKE_INLETS] = c->bInlets != 0;
    m_bRegion[CS_LAKE_COVES_BAYS_WITH_INLETS] = c->bCovesBaysWithInlets != 0;
    m_bRegion[CS_LAKE_COVES_BAYS_SIDE_CHANNEL] = c->bCovesBaysSideChannel != 0;
  }

  fill(m_bPlan, 0, 15, false);
  fill(m_bProof, 0, 15, false);
  if (c->bPointsHumps != 0) fill(m_bPlan, 2, 3, true);
  if (c->bInsideBends != 0) fill(m_bPlan, 4, 5, true);
  if (c->bBasesOfDropoffs != 0) fill(m_bProof, 2, 3, true);
  if (c->bLedgesLips != 0) fill(m_bProof, 4, 5, true);
  if (c->bPointsHumps == 0 && c->bInsideBends == 0 && c->bBasesOfDropoffs == 0 && c->bLedgesLips == 0) {
    fill(m_bPlan, 0, 9, true);
    fill(m_bProof, 0, 9, true);
  }
}

// Both one-sided tests use s32DepthLower and leave the limit itself out, while a range includes
// both ends: "less than 10" rejects 10, "10 to 20" accepts 10 and 20.
bool CFishSearch::bCheckDepth(CAdvancedSearchData* c, CCfsData* p) {
  const S32 depth = p->depth;
  switch (c->s32DepthEnum) {
    case CS_DEPTH_LGB_LESS: return depth < c->s32DepthLower;
    case CS_DEPTH_LGB_GREATER: return depth > c->s32DepthLower;
    case CS_DEPTH_LGB_BETWEEN: return c->s32DepthLower <= depth && depth <= c->s32DepthHigher;
    default: return true;
  }
}

// Cells deeper than 20 fit only an exposure of 1, whatever the season or time of day. For the
// others the season picks a row and the time an entry: season 2 with time 3 compares
// summerAfternoon. A season outside 1 to 3 passes them.
bool CFishSearch::bCheckSunExposure(CAdvancedSearchData* c, CCfsData* p) {
  if (p->depth > 20) return c->s32SunExposure == 1;
  const U8* times = nullptr;
  const U8 spring[3] = {p->springMorning, p->springMidday, p->springAfternoon};
  const U8 summer[3] = {p->summerMorning, p->summerMidday, p->summerAfternoon};
  const U8 autumn[3] = {p->autumnMorning, p->autumnMidday, p->autumnAfternoon};
  switch (c->s32Season) {
    case 1: times = spring; break;
    case 2: times = summer; break;
    case 3: times = autumn; break;
    default: return true;
  }
  if (c->s32TimeOfDay < 1 || c->s32TimeOfDay > 3) return false;
  if (c->s32TimeOfDay == 1 && p->depth < 2) return false;
  return times[c->s32TimeOfDay - 1] == c->s32SunExposure;
}

bool CFishSearch::bCheckProximity(CAdvancedSearchData* c, CCfsData* p) {
  const int distanceClass = CFS_s32ProximityClass(*p, c->s32ProximitySearchType);
  return distanceClass < 0 || m_bProximity[distanceClass];
}

// Without bSpotsOnSpots one accepted plan or profile class is enough. With it, a chosen feature
// may need support from the other side: for bPointsHumps, plan 2 passes only with a profile of 2
// to 5, while plan 3 passes alone. The profile branch mirrors this.
bool CFishSearch::bChekPlanProof(CAdvancedSearchData* c, CCfsData* p) {
  if (c->bSpotsOnSpots == 0) return m_bPlan[p->plan] || m_bProof[p->prof];
  if ((c->bPointsHumps != 0 || c->bInsideBends != 0) && m_bPlan[p->plan] &&
      (p->plan == 3 || p->plan == 5 || (p->prof >= 2 && p->prof <= 5))) {
    return true;
  }
  return (c->bLedgesLips != 0 || c->bBasesOfDropoffs != 0) && m_bProof[p->prof] &&
         (p->prof == 3 || p->prof == 5 || (p->plan >= 2 && p->plan <= 5));
}

// All parts must hold, and vSetupAdvancedSearch must have filled the tables first. Season 0 skips
// the sun test, including its rule for deep cells.
bool CFishSearch::bAdvancedCellMatches(CAdvancedSearchData* c, CCfsData* p) {
  return bCheckDepth(c, p) && m_bAspect[p->aspect] && m_bSlope[p->slope] &&
         (c->s32Season == 0 || bCheckSunExposure(c, p)) && bCheckProximity(c, p) && m_bRegion[p->region] &&
         bChekPlanProof(c, p);
}

// Builds the tables through bScan's prepare step, then tests the cells against them. The result is
// the running match count, so it includes matches kept from earlier searches; 0 can also mean that
// the scan could not start.
int CFishSearch::s32AdvancedSearch(CAdvancedSearchData* critieria) {
  const U32 u32Start = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  U32 u32Records = 0;
  CAdvancedSearchData none{};
  CAdvancedSearchData* c = critieria != nullptr ? critieria : &none;
  if (!bScan([&] { vSetupAdvancedSearch(c); }, [&](CCfsData* pCell) { return bAdvancedCellMatches(c, pCell); },
             &u32Records)) {
    return 0;
  }
  m_SearchPercentage.store(100);
  m_SearchTimeinMs.store(static_cast<int>(H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - u32Start));
  m_bLakeSearchFinished.store(true);
  return m_s32MatchCount.load();
}

// ---- Result and status ----

void CFishSearch::vClearSearchResult() {
  std::memset(CfsResult, 0, sizeof CfsResult);
  m_s32MatchCount.store(0);
  vClearSearchStatusKeepResult();
}

void CFishSearch::vClearSearchStatusKeepResult() {
  m_SearchTimeinMs.store(0);
  m_SearchPercentage.store(0);
  m_bLakeSearchFinished.store(false);
  m_s32CfsSearchSeqNo.fetch_add(1);
}

bool CFishSearch::bHasSearchResult() { return m_s32MatchCount.load() != 0; }

// Tells a caller, by the number it last saw, whether another search has finished since. For a
// caller at 3, a clear makes the number 4 and unfinished, so false; the next completed search
// makes it 5, so true.
bool CFishSearch::bCheckSequenceNo(int s32SequenceNo) {
  if (!m_bLakeSearchFinished.load()) return false;
  const int current = m_s32CfsSearchSeqNo.load();
  return current != 0 && current != s32SequenceNo;
}

// ---- Corners and boxes ----

bool CFishSearch::bGetLakeBoundary(double* pdLeftLon, double* pdBottomLat, double* pdRightLon, double* pdTopLat) {
  if (!m_bLakeLoaded.load() || !m_bLakeSearchFinished.load()) return false;
  *pdLeftLon = m_dLeftBottomLong;
  *pdBottomLat = m_dLeftBottomLat;
  *pdRightLon = m_dRightTopLong;
  *pdTopLat = m_dRightTopLat;
  return true;
}

bool CFishSearch::bGetLakeBoundaryinUTM(double* pdLeftUtm, double* pdBottomUtm, double* pdRightUtm,
                                        double* pdTopUtm) {
  if (!m_bLakeLoaded.load() || !m_bLakeSearchFinished.load()) return false;
  *pdLeftUtm = m_dUtmLeftBottomX;
  *pdBottomUtm = m_dUtmLeftBottomY;
  *pdRightUtm = m_dUtmRightTopX;
  *pdTopUtm = m_dUtmRightTopY;
  return true;
}

bool CFishSearch::bHasFishInBoundary(double dLeftUtm, double dBottomUtm, double dRightUtm, double dTopUtm,
                                     double* pdFindLon, double* pdFindLat) {
  // A cell size of 0 or less would never step the walk forward.
  if (m_s32CellSize <= 0) return false;
  if (!std::isfinite(dLeftUtm) || !std::isfinite(dBottomUtm) || !std::isfinite(dRightUtm) || !std::isfinite(dTopUtm))
    return false;
  const double cell = m_s32CellSize;
  for (double y = std::trunc(dBottomUtm); y < dTopUtm; y += cell) {
    // Positions south or west of the lower-left cell lie outside the bitmap.
    const double dy = (y - m_dUtmLeftBottomY) / cell;
    if (dy < 0 || dy >= CFS_RESULT_POSITIONS) continue;
    const int posY = static_cast<int>(dy);
    for (double x = std::trunc(dLeftUtm); x < dRightUtm; x += cell) {
      const double dx = (x - m_dUtmLeftBottomX) / cell;
      // Tested before the cast, since truncation would turn -0.5 into column 0. With cell size 10
      // and a left edge at 500000, x = 500125 gives 12.5, so column 12: byte 1, mask 0x08.
      if (dx < 0 || dx >= CFS_RESULT_COLUMNS) continue;
      const int posX = static_cast<int>(dx);
      if ((CfsResult[posX / 8][posY] & (0x80u >> (posX % 8))) == 0) continue;
      ConvertUTMtoLatLonDouble(x, y, pdFindLat, pdFindLon, m_s32UtmZone);
      return true;
    }
  }
  return false;
}

// In zone 0 the outputs stay unwritten, so callers must not rely on them then.
void CFishSearch::vGetUtmPosition(double dLat, double dLong, double* pdUtmX, double* pdUtmY) {
  ConvertLatLontoUtmDouble(dLat, dLong, m_s32UtmZone, pdUtmX, pdUtmY);
}
