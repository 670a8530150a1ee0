// Unit conversion: every physical value of the system database is held in
// one internal unit per data type (metres, metres per second, degrees
// Celsius...); readouts, menus and alarms convert between it and the unit the
// user chose.
//
// A value v in unit u is v * fMultiplier(u) + fOffset(u) in the unit's base.
// The factors are single-precision floats and the arithmetic is done in
// double from them. Main fills the tables once at start-up, before any task
// converts; afterwards they are read-only and any thread may convert.
#pragma once

#include "runtime/h_database.h"
#include "runtime/types.h"

inline constexpr U32 NUMBER_OF_UNIT_TYPES = 43;
// Data types 0..41 have an entry; any other maps to U_NONE.
inline constexpr U32 NUMBER_OF_CONVERTED_DATA_TYPES = 42;

struct CONVERT_FACTOR {
  float fMultiplier;
  float fOffset;
};

// Fills the factor table and the internal unit of each data type.
void U_CONVERT_vInitialiseConversionUtility();

// From the type's internal unit to `units`; the value untouched when they are
// the same unit.
double dConvertFromInternal(double value, DATA_TYPE type, UNIT_TYPE units);
// From `units` to the type's internal unit; the value untouched when they are
// the same unit.
double dConvertToInternal(double value, DATA_TYPE type, UNIT_TYPE units);
// Between any two units.
double dGenericConvert(double value, UNIT_TYPE from, UNIT_TYPE to);

// Knots to the internal speed unit (the paddle-wheel speed's converter).
double U_CONVERT_dKnotsToInternalSpeed(double knots);

// The tables in force (tests).
CONVERT_FACTOR U_CONVERT_factor(UNIT_TYPE unit);
UNIT_TYPE U_CONVERT_internalUnit(DATA_TYPE type);
