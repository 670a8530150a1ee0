// The sentence parser: one complete NMEA 0183 sentence of a port, from the
// receive framing, into database items (position, fix, satellites, speed,
// course, heading, rate of turn, altitude, date and time), each written with
// the port's owner priority and, for live data, a time-out of 4 s, so that
// the database arbitrates between sources. VDM sentences go to the AIS
// decoder (nmea/ais/), receiver, heading-sensor and remote-dongle sentences to their
// handlers (nmea/nmea_hooks.h).
//
// T_NMEA_vParseSentence is the pure entry point: text and port record in,
// database items out; no thread, queue or file of its own. It runs in the
// NMEA task; its averaging and arbitration state lives for the process.
#pragma once

#include "nmea/nmea_types.h"
#include "runtime/types.h"

// The sentence without its start character, ending at its last field or
// with '*' and the two checksum characters. The text is cut in place at its
// commas.
void T_NMEA_vParseSentence(char* pSentence, NMEA_PORT_INFO* pNMEAPortInfo);

// Satellites in use: slots 0 to 11 of a port's list hold the ids of the fix.
inline constexpr int NMEA_SATS_IN_USE_SLOTS = 24;
// Satellite channels per set (GPS 'ISA1'…'ISAK', GLONASS 'ISB1'…'ISBK').
inline constexpr int NMEA_SAT_CHANNELS = 20;
// The item of a satellite channel (1 to 20) of the GPS or GLONASS set.
FOURCHARID T_NMEA_fcidSatelliteItem(BOOLEAN bGlonass, int nChannel);

// The last deviation of a heading sensor's HDG and its direction ('E', 'W').
float T_NMEA_fMagDeviation();
char T_NMEA_cMagDevDirection();

// Tests: the parser's task-wide state as at load.
void T_NMEA_vResetParserForTest();
