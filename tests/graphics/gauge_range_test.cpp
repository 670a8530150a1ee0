// The gauge scale table: the cases a dial gauge asks for, the table's shape,
// and the outputs left alone when no scale exists.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "graphics/g_gauge_range.h"

namespace {

// Three tests approach the scale lookup from different sides. Known pairs of item and unit must
// give fixed limits, pairs without a scale must return FALSE, and a walk over sGaugeRange feeds
// each row's own pair back through bGetRange, so that table and lookup are held against each
// other.
TEST(GaugeRange, GivesTheScaleOfAnItemInAUnit) {
  const struct {
    DATA_ID id;
    int unit;
    S32 lo;
    S32 hi;
  } cases[] = {
      {DI_TRUE_WIND_SPEED, U_KNOTS, 0, 60},
      {DI_TRUE_WIND_SPEED, U_KPH, 0, 100},
      {DI_AIR_TEMPERATURE_OUTSIDE, U_CELSIUS, -30, 50},
      {DI_AIR_TEMPERATURE_OUTSIDE, U_FAHRENHEIT, -20, 120},
      {DI_SEA_TEMPERATURE, U_FAHRENHEIT, 30, 110},
      {DI_SPEED_OVER_GROUND_AVERAGE, U_KPH, 0, 200},
      {DI_SPEED_THROUGH_WATER, U_MPH, 0, 120},
      {DI_BAROMETRIC_PRESSURE, U_KPA, 950, 1050},
      {DI_BAROMETRIC_PRESSURE, U_PSI, 28, 32},
      {DI_ENGINE1_OIL_PRESSURE, U_KPA, 0, 500},
      {DI_ENGINE0_TEMPERATURE, U_FAHRENHEIT, 50, 250},
      {DI_FUEL_RATE_GAL_PER_HR, U_USGALLONS, 0, 20},
      {DI_FUEL_RATE_GAL_PER_HR1, U_LITRES, 0, 80},
      {DI_FUEL_RATE_GAL_PER_HR2, U_USGALLONS, 0, 20},
  };
  for (const auto& c : cases) {
    // No case has 12345 as a limit, so an output that bGetRange leaves unwritten fails the
    // comparisons below.
    S32 lo = 12345, hi = 12345;
    EXPECT_EQ(bGetRange(c.id, c.unit, &lo, &hi), TRUE) << c.id << " in " << c.unit;
    EXPECT_EQ(lo, c.lo) << c.id << " in " << c.unit;
    EXPECT_EQ(hi, c.hi) << c.id << " in " << c.unit;
  }
}

TEST(GaugeRange, NoScaleLeavesTheOutputsAlone) {
  const struct {
    DATA_ID id;
    int unit;
  } cases[] = {
      {DI_FUEL_RATE_GAL_PER_HR1, U_USGALLONS},  // the one unit of that item is litres
      {DI_FUEL_RATE_GAL_PER_HR2, U_LITRES},
      {DI_SEA_TEMPERATURE, U_KNOTS},  // a unit of another kind
      {DI_SPEED_THROUGH_WATER, U_CELSIUS},
      {static_cast<DATA_ID>(4), U_KNOTS},  // no item of that number
      {DI_TRUE_WIND_SPEED, -1},
  };
  for (const auto& c : cases) {
    // The two start values differ and neither is zero, so a failed lookup that clears the outputs
    // or swaps them is noticed.
    S32 lo = -777, hi = 777;
    EXPECT_EQ(bGetRange(c.id, c.unit, &lo, &hi), FALSE) << c.id << " in " << c.unit;
    EXPECT_EQ(lo, -777);
    EXPECT_EQ(hi, 777);
  }
}

TEST(GaugeRange, TheTableHoldsEachItemsRowsTogetherOncePerUnit) {
  std::set<std::pair<int, int>> seen;
  std::set<int> finished;
  int rows_of_item = 0;
  for (int i = 0; i < GAUGE_RANGE_ROWS; ++i) {
    const T_GAUGE_RANGE& r = sGaugeRange[i];
    EXPECT_TRUE(seen.insert({r.dataId, r.unit}).second) << "row " << i << " repeats a pair";
    // A change of item closes the previous one. With rows A, A, B, A, item A is closed at the
    // third row, and the fourth fails the count check below.
    if (i > 0 && sGaugeRange[i - 1].dataId != r.dataId) {
      finished.insert(sGaugeRange[i - 1].dataId);
      rows_of_item = 0;
    }
    EXPECT_EQ(finished.count(r.dataId), 0u) << "row " << i << ": the item's rows are apart";
    ++rows_of_item;
    EXPECT_LT(r.minV, r.maxV) << "row " << i;
    // Every row is the one its pair finds.
    S32 lo = 0, hi = 0;
    ASSERT_EQ(bGetRange(r.dataId, r.unit, &lo, &hi), TRUE) << "row " << i;
    EXPECT_EQ(lo, static_cast<S32>(r.minV));
    EXPECT_EQ(hi, static_cast<S32>(r.maxV));
  }
  // The set drops repeats, so 48 counts distinct pairs. With no repeats it is also the row count,
  // which makes index 47 the last row; adding a row means changing both numbers.
  EXPECT_EQ(seen.size(), 48u);
  EXPECT_EQ(sGaugeRange[0].dataId, DI_SPEED_OVER_GROUND_AVERAGE);
  EXPECT_EQ(sGaugeRange[47].dataId, DI_FUEL_RATE_GAL_PER_HR2);
  EXPECT_EQ(sGaugeRange[47].unit, U_USGALLONS);
}

}  // namespace
