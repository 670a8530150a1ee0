// Receive framing of the NMEA task's serial ports: one byte-by-byte state
// machine per port that recognises NMEA 0183 text sentences ('$' or '!'),
// u-blox UBX binary messages (B5 62) and SiRF binary messages (A0 A2).
//
// The pure part (NMEA_RX_…) takes one queue element at a time and reports a
// completed frame; the decoders read the few binary messages the unit uses.
// T_NMEA_vHandleReceive is the task's plumbing around them: it reads the
// port's receive queue, hands sentences to the parser and publishes what the
// binary messages carry.
#pragma once

#include <cstddef>

#include "nmea/nmea_types.h"
#include "runtime/types.h"

// What one element completed.
enum NMEA_RX_EVENT : U32 {
  NMEA_RX_NONE = 0,
  NMEA_RX_TEXT_CHECKED,  // a text sentence whose checksum matched
  NMEA_RX_TEXT_BAD_SUM,  // a text sentence with two hex digits that did not match
  NMEA_RX_TEXT_PLAIN,    // a text sentence without checksum, ended by CR
  NMEA_RX_UBX,           // a UBX frame whose two checksum bytes matched
  NMEA_RX_SIRF,          // a SiRF frame whose checksum matched
  NMEA_RX_SIRF_BAD_SUM,  // a complete SiRF frame whose checksum did not match
};

// Frames that count against the per-call limit: checksummed text sentences
// and SiRF frames, accepted or not.
constexpr bool NMEA_RX_bCounts(NMEA_RX_EVENT e) {
  return e == NMEA_RX_TEXT_CHECKED || e == NMEA_RX_TEXT_BAD_SUM || e == NMEA_RX_SIRF || e == NMEA_RX_SIRF_BAD_SUM;
}
// At most this many counted frames are completed in one call.
inline constexpr int NMEA_RX_FRAMES_PER_CALL = 12;
// The longest checksummed sentence, in characters between the start
// character and '*' (the '*', two digits and the terminator must still fit).
inline constexpr int NMEA_RX_MAX_CHECKED_TEXT = RX_SENTENCE_BYTES - 4;

// Puts a framing record in its initial state.
void NMEA_RX_vReset(RX_PARSE_INFO* pInfo);
// Takes one receive-queue element (low byte the character, bits 8 to 11 the
// driver's error flags). After a text event sSentence holds the sentence
// (without its start character, with "*hh" when checksummed) ending in NUL;
// after a binary event it holds the frame from its first sync byte.
NMEA_RX_EVENT NMEA_RX_eFeed(RX_PARSE_INFO* pInfo, U16 u16Element);

// The message id of the frame just completed (UBX byte 3, SiRF byte 4).
U8 NMEA_RX_u8UbxId(const RX_PARSE_INFO* pInfo);
U8 NMEA_RX_u8SirfId(const RX_PARSE_INFO* pInfo);
// NAV-POSLLH horizontal accuracy in metres; FALSE when the payload is too short.
BOOLEAN NMEA_RX_bUbxHorizontalAccuracy(const RX_PARSE_INFO* pInfo, float* pfMetres);
// NAV-VELNED north and east velocity (cm/s) and course accuracy (1e-5
// degrees); FALSE when the payload is too short.
BOOLEAN NMEA_RX_bUbxVelocity(const RX_PARSE_INFO* pInfo, S32* ps32North, S32* ps32East, S32* ps32CourseAcc);
// SiRF Geodetic Navigation Data: the horizontal position error in metres;
// FALSE when the payload is too short.
BOOLEAN NMEA_RX_bSirfPositionError(const RX_PARSE_INFO* pInfo, float* pfMetres);

// One step of the course smoothing from a velocity: returns the new smoothed
// course; *pbKeepHeading is set when the speed is below 0.25 m/s (the
// published heading then stays as it is).
float NMEA_RX_fSmoothCourse(float fLastCOG, S32 s32North, S32 s32East, S32 s32CourseAcc, BOOLEAN* pbKeepHeading);

// The frame as "%02x " groups into pcOut (uCapacity bytes with the NUL);
// groups that do not fit are left out.
void NMEA_RX_vHexDump(const RX_PARSE_INFO* pInfo, char* pcOut, size_t uCapacity);
// Bytes of the binary frame just completed.
int NMEA_RX_nFrameBytes(const RX_PARSE_INFO* pInfo);

// The task's plumbing: reads the port's receive queue (see the file comment).
void T_NMEA_vHandleReceive(BOOLEAN bIgnoreInput, NMEA_PORT_INFO* pNMEAPortInfo);
