/*
 * Supplies the three labels, unit text and metre length of a scale bar for a chart scale and the
 * current distance units. Each units choice has its own table of 18 rows, ordered from the
 * shortest bar to the longest, and the lookup turns the scale into a row index. Rows point at
 * shared arrays of unit text, and callers receive a pointer into static constant data, so nothing
 * is allocated or freed.
 */
#include "scale_bar_rows.h"

#include <array>

#include "runtime/h_database.h"

namespace chart_test {

// Position in the array decides the encoding: 22 narrow entries come first, then 5 wide ones, 27
// in all. The order of the two macros in each initialiser therefore matters.
#define NARROW22(t) t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t, t
// The wide literals put the high byte first. The written trailing \0 joins the implicit terminator
// to form a two-byte zero: "\0m\0" is stored as 00 6D 00 00.
#define WIDE5(t) t, t, t, t, t

// Wide forms: every byte of the unit text becomes a unit 0x00nn.
const ARRAY_OF_STRING_PTRS kUnitMetres = {NARROW22("m"), WIDE5("\0m\0")};
const ARRAY_OF_STRING_PTRS kUnitKilometres = {NARROW22("km"), WIDE5("\0k\0m\0")};
const ARRAY_OF_STRING_PTRS kUnitFeet = {NARROW22("ft"), WIDE5("\0f\0t\0")};
const ARRAY_OF_STRING_PTRS kUnitNauticalMiles = {NARROW22("nm"), WIDE5("\0n\0m\0")};
const ARRAY_OF_STRING_PTRS kUnitStatuteMiles = {NARROW22("sm"), WIDE5("\0s\0m\0")};

#undef NARROW22
#undef WIDE5

namespace scale_bar_tables {

using Table = std::array<SCALE_BAR_LENGTHS, 18>;
constexpr const ARRAY_OF_STRING_PTRS* M = &kUnitMetres;
constexpr const ARRAY_OF_STRING_PTRS* KM = &kUnitKilometres;
constexpr const ARRAY_OF_STRING_PTRS* FT = &kUnitFeet;
constexpr const ARRAY_OF_STRING_PTRS* NM = &kUnitNauticalMiles;
constexpr const ARRAY_OF_STRING_PTRS* SM = &kUnitStatuteMiles;

// In all four tables the second and third labels are two and three times the first, and the number
// is the first label's distance in metres. Here {"2", "4", "6", KM} has 2000.
const Table kKilometres = {{
    {"5", "10", "15", M, 5},           {"10", "20", "30", M, 10},          {"15", "30", "45", M, 15},
    {"25", "50", "75", M, 25},         {"50", "100", "150", M, 50},        {"100", "200", "300", M, 100},
    {"250", "500", "750", M, 250},     {"500", "1000", "1500", M, 500},    {"1", "2", "3", KM, 1000},
    {"2", "4", "6", KM, 2000},         {"5", "10", "15", KM, 5000},        {"10", "20", "30", KM, 10000},
    {"15", "30", "45", KM, 15000},     {"25", "50", "75", KM, 25000},      {"50", "100", "150", KM, 50000},
    {"100", "200", "300", KM, 100000}, {"250", "500", "750", KM, 250000},  {"500", "1000", "1500", KM, 500000},
}};
// Switches from metres to nautical miles at the eighth row, where a quarter mile is 0.25 * 1852 =
// 463 m.
const Table kNauticalMetres = {{
    {"5", "10", "15", M, 5},            {"10", "20", "30", M, 10},           {"15", "30", "45", M, 15},
    {"25", "50", "75", M, 25},          {"50", "100", "150", M, 50},         {"100", "200", "300", M, 100},
    {"250", "500", "750", M, 250},      {"0.25", "0.5", "0.75", NM, 463},    {"0.5", "1", "1.5", NM, 926},
    {"1", "2", "3", NM, 1852},          {"2", "4", "6", NM, 3704},           {"5", "10", "15", NM, 9260},
    {"10", "20", "30", NM, 18520},      {"15", "30", "45", NM, 27780},       {"25", "50", "75", NM, 46300},
    {"50", "100", "150", NM, 92600},    {"100", "200", "300", NM, 185200},   {"250", "500", "750", NM, 463000},
}};
// Foot lengths are rounded to whole metres: 200 ft is 60.96 m, stored as 61. From the eighth row
// on, the rows equal those of kNauticalMetres.
const Table kNauticalFeet = {{
    {"10", "20", "30", FT, 3},          {"20", "40", "60", FT, 6},           {"50", "100", "150", FT, 15},
    {"100", "200", "300", FT, 30},      {"200", "400", "600", FT, 61},       {"500", "1000", "1500", FT, 152},
    {"1000", "2000", "3000", FT, 305},  {"0.25", "0.5", "0.75", NM, 463},    {"0.5", "1", "1.5", NM, 926},
    {"1", "2", "3", NM, 1852},          {"2", "4", "6", NM, 3704},           {"5", "10", "15", NM, 9260},
    {"10", "20", "30", NM, 18520},      {"15", "30", "45", NM, 27780},       {"25", "50", "75", NM, 46300},
    {"50", "100", "150", NM, 92600},    {"100", "200", "300", NM, 185200},   {"250", "500", "750", NM, 463000},
}};
// Mile lengths are rounded too: half a mile is 804.67 m, stored as 805.
const Table kStatute = {{
    {"10", "20", "30", FT, 3},          {"20", "40", "60", FT, 6},           {"50", "100", "150", FT, 15},
    {"100", "200", "300", FT, 30},      {"200", "400", "600", FT, 61},       {"500", "1000", "1500", FT, 152},
    {"1000", "2000", "3000", FT, 305},  {"0.25", "0.5", "0.75", SM, 402},    {"0.5", "1", "1.5", SM, 805},
    {"1", "2", "3", SM, 1609},          {"2", "4", "6", SM, 3219},           {"5", "10", "15", SM, 8047},
    {"10", "20", "30", SM, 16093},      {"20", "40", "60", SM, 32187},       {"50", "100", "150", SM, 80467},
    {"100", "200", "300", SM, 160934},  {"150", "300", "450", SM, 241402},   {"250", "500", "750", SM, 402336},
}};

}  // namespace scale_bar_tables

// Reads the units on every call, so a units change shows up at the next lookup. A scale outside
// the range yields nullptr, which callers must check for.
const SCALE_BAR_LENGTHS* scale_bar_rows(S32 nChartScale) {
  if (nChartScale < CHART_SCALE_FINEST || nChartScale > CHART_SCALE_COARSEST) return nullptr;
  using namespace scale_bar_tables;
  // Statute rows serve as the fallback for any units the switch does not name.
  const Table* table = &kStatute;
  switch (H_DATABASE_CurrentUnits(D_DISTANCE)) {
    case U_KM:
      table = &kKilometres;
      break;
    case U_NAUT_MILES_M:
      table = &kNauticalMetres;
      break;
    case U_NAUT_MILES_FT:
      table = &kNauticalFeet;
      break;
    default:
      break;
  }
  // The range check above has to come first, because std::array indexing is unchecked.
  // CHART_SCALE_FINEST maps to row 0; eight steps coarser in kilometres gives row 8, the 1000 m
  // bar.
  return &(*table)[static_cast<size_t>(nChartScale - CHART_SCALE_FINEST)];
}

}  // namespace chart_test
