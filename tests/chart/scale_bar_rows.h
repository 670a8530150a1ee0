// A double of the navigation overlay's scale-bar rows (the chart hook
// T_NAV_pGetScaleBarLengths): the four tables of bar lengths by the user's
// distance unit ("SUDS"), rows for the scale steps 8 to 25, each with its
// label, twice and three times the label, the unit's phrase table and the
// length in true metres. Outside 8 to 25 it gives no row.
#pragma once

#include "chart/chart_types.h"
#include "runtime/types.h"

namespace chart_test {

const SCALE_BAR_LENGTHS* scale_bar_rows(S32 nChartScale);

// The unit phrase tables the rows carry: narrow in the narrow languages,
// wide (big-endian units) in the five Unicode ones.
extern const ARRAY_OF_STRING_PTRS kUnitMetres;
extern const ARRAY_OF_STRING_PTRS kUnitKilometres;
extern const ARRAY_OF_STRING_PTRS kUnitFeet;
extern const ARRAY_OF_STRING_PTRS kUnitNauticalMiles;
extern const ARRAY_OF_STRING_PTRS kUnitStatuteMiles;

}  // namespace chart_test
