// The scale ends of the dial gauges: for each data item a gauge can show
// (speeds, wind, temperatures, pressures, fuel rate) the lower and upper end
// of its scale in each display unit. The table is the gauges' single source.
#pragma once

#include "runtime/h_database.h"
#include "runtime/types.h"

// The data items of the readouts, by the numbers the gauges know them by.
enum DATA_ID : S32 {
  DI_SPEED_THROUGH_WATER = 1,
  DI_SPEED_OVER_GROUND_GPS_SPEED = 2,
  DI_SPEED_OVER_GROUND_AVERAGE = 3,
  DI_SPEED_THROUGH_WATER_AVERAGE = 5,
  DI_FUEL_RATE_GAL_PER_HR = 60,
  DI_FUEL_RATE_GAL_PER_HR1 = 61,
  DI_FUEL_RATE_GAL_PER_HR2 = 62,
  DI_ENGINE0_OIL_PRESSURE = 71,
  DI_ENGINE1_OIL_PRESSURE = 72,
  DI_ENGINE0_OIL_TEMPERATURE = 75,
  DI_ENGINE1_OIL_TEMPERATURE = 76,
  DI_COOLANT_PRESSURE = 87,
  DI_COOLANT_PRESSURE1 = 88,
  DI_BOOST_PRESSURE = 91,
  DI_BOOST_PRESSURE1 = 92,
  DI_ENGINE0_TEMPERATURE = 95,
  DI_ENGINE1_TEMPERATURE = 96,
  DI_SEA_TEMPERATURE = 154,
  DI_AIR_TEMPERATURE_OUTSIDE = 155,
  DI_BAROMETRIC_PRESSURE = 158,
  DI_APPARENT_WIND_SPEED = 161,
  DI_TRUE_WIND_SPEED = 163,
};

// One scale: its ends in one unit (a UNIT_TYPE value) for one data item.
struct T_GAUGE_RANGE {
  float minV;
  float maxV;
  int unit;
  DATA_ID dataId;
};

inline constexpr int GAUGE_RANGE_ROWS = 48;
// The rows of one data item are consecutive, its units in a fixed order.
extern const T_GAUGE_RANGE sGaugeRange[GAUGE_RANGE_ROWS];

// The first row whose data item and unit both match gives the scale's ends,
// each truncated toward zero: TRUE. No such row: FALSE, and neither output
// is written.
BOOLEAN bGetRange(DATA_ID dataId, int unit, S32* minV, S32* maxV);
