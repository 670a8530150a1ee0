/*
 * Frames the bytes of a serial port into text sentences, UBX messages and SiRF messages, and acts
 * on the finished ones. T_NMEA_vHandleReceive takes elements from the receive queue, feeds them
 * one by one to the state machine and passes a completed frame on by its event: text to the
 * sentence parser, binary frames to small decoders whose results go to the port record and the
 * database. All framing progress lives in the port's RX_PARSE_INFO, so a frame may be spread over
 * several calls. The next frame reuses the same buffer, so a handler must finish with a frame
 * before another element is fed.
 */
#include "nmea/t_nmea_rx.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "nmea/nmea_hooks.h"
#include "nmea/t_nmea.h"
#include "nmea/t_nmea_parse.h"
#include "nmea/u_uart.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_queue.h"
#include "runtime/system_states.h"

namespace {

constexpr int kUbxHeader = 6;   // B5 62 class id length(2)
constexpr int kSirfHeader = 4;  // A0 A2 length(2)

// Accepts upper case only, so callers pass the character through upper() first; hex_value in turn
// relies on this check having succeeded.
bool is_hex(U8 c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
U8 hex_value(U8 c) { return static_cast<U8>(c <= '9' ? c - '0' : c - 'A' + 10); }
U8 upper(U8 c) { return (c >= 'a' && c <= 'z') ? static_cast<U8>(c - 'a' + 'A') : c; }

// Has no bounds check of its own: the guard at the top of NMEA_RX_eFeed keeps nCharCount within 0
// to RX_SENTENCE_BYTES - 1 before a byte gets here.
void store(RX_PARSE_INFO* p, U8 c) { p->sSentence[p->nCharCount++] = static_cast<char>(c); }

// The second sum adds up the successive values of the first, which makes it sensitive to byte
// order: 01 02 gives A = 3 and B = 4, while 02 01 gives A = 3 and B = 5.
void ubx_add(RX_PARSE_INFO* p, U8 c) {
  p->cRunningChecksumA = static_cast<U8>(p->cRunningChecksumA + c);
  p->cRunningChecksumB = static_cast<U8>(p->cRunningChecksumB + p->cRunningChecksumA);
}

// The start character is neither stored nor summed, so the text begins with the character after
// it.
void start_text(RX_PARSE_INFO* p) {
  p->cRunningChecksum = 0;
  p->nCharCount = 0;
  p->eReceiveState = WAITING_STAR;
}

// Bytes that start no frame are dropped here, among them the line feed that follows the CR of a
// text sentence.
NMEA_RX_EVENT waiting_dollar(RX_PARSE_INFO* p, U8 c) {
  if (c == '$' || c == '!') {
    start_text(p);
  } else if (c == 0xB5) {
    p->nCharCount = 0;
    store(p, c);
    p->cRunningChecksumA = p->cRunningChecksumB = 0;
    p->eReceiveState = WAITING_SCHAR2;
  } else if (c == 0xA0) {
    p->nCharCount = 0;
    store(p, c);
    p->u16Length = p->u16RunningChecksum = p->u16GivenChecksum = 0;
    p->eReceiveState = WAITING_NM_SCHAR2;
  }
  return NMEA_RX_NONE;
}

// The bytes are read as unsigned, since a plain char of 0x80 or more could be sign-extended and
// spoil the upper bits. 10 27 00 00 gives 10000 here, as 00 00 27 10 does in be32.
U32 le32(const char* s) {
  const auto* b = reinterpret_cast<const U8*>(s);
  return static_cast<U32>(b[0]) | (static_cast<U32>(b[1]) << 8) | (static_cast<U32>(b[2]) << 16) |
         (static_cast<U32>(b[3]) << 24);
}
U32 be32(const char* s) {
  const auto* b = reinterpret_cast<const U8*>(s);
  return (static_cast<U32>(b[0]) << 24) | (static_cast<U32>(b[1]) << 16) | (static_cast<U32>(b[2]) << 8) |
         static_cast<U32>(b[3]);
}

}  // namespace

void NMEA_RX_vReset(RX_PARSE_INFO* pInfo) {
  if (pInfo != nullptr) *pInfo = RX_PARSE_INFO{};
}

NMEA_RX_EVENT NMEA_RX_eFeed(RX_PARSE_INFO* p, U16 u16Element) {
  // An element with an error flag is dropped together with the frame it falls in; hunting resumes
  // with the next element.
  if ((u16Element & 0x0F00u) != 0) {
    p->eReceiveState = WAITING_DOLLAR;
    return NMEA_RX_NONE;
  }
  const U8 c = static_cast<U8>(u16Element & 0xFFu);
  // This bounds the binary frames, whose length field can announce more than the buffer holds. The
  // current byte still goes through the switch below, so it can itself start a new frame.
  if (p->nCharCount > RX_SENTENCE_BYTES - 1 || p->nCharCount < 0) {
    p->nCharCount = 0;
    p->eReceiveState = WAITING_DOLLAR;
  }
  switch (p->eReceiveState) {
    case WAITING_DOLLAR:
      return waiting_dollar(p, c);
    case WAITING_STAR:
      // The guard above leaves room for the NUL. A CR straight after the start character yields an
      // empty sentence, still reported as plain text.
      if (c == 13) {
        p->sSentence[p->nCharCount] = '\0';
        p->eReceiveState = WAITING_DOLLAR;
        return NMEA_RX_TEXT_PLAIN;
      }
      if (c == '*') {
        // The '*', two digits and the terminator must fit behind the text.
        if (p->nCharCount > NMEA_RX_MAX_CHECKED_TEXT) {
          p->eReceiveState = WAITING_DOLLAR;
          return NMEA_RX_NONE;
        }
        // The '*' is kept in the text but left out of the running checksum.
        store(p, c);
        p->eReceiveState = WAITING_CHECKSUM1;
        return NMEA_RX_NONE;
      }
      // A start character inside a sentence means the earlier one lost its end; the new one is
      // followed instead.
      if (c == '$' || c == '!') {
        start_text(p);
        return NMEA_RX_NONE;
      }
      // The last buffer byte stays free for the NUL. A control character, a byte above 0x7E or a
      // full buffer drops the sentence.
      if (c >= 0x20 && c <= 0x7E && p->nCharCount < RX_SENTENCE_BYTES - 1) {
        store(p, c);
        p->cRunningChecksum ^= c;
        return NMEA_RX_NONE;
      }
      p->eReceiveState = WAITING_DOLLAR;
      return NMEA_RX_NONE;
    case WAITING_CHECKSUM1: {
      store(p, c);
      const U8 u = upper(c);
      if (is_hex(u)) {
        // The first digit is the high half: "4B" gives 64 here and 64 + 11 = 75 after the second
        // digit.
        p->cGivenChecksum = static_cast<U8>(hex_value(u) * 16);
        p->eReceiveState = WAITING_CHECKSUM2;
      } else {
        p->eReceiveState = WAITING_DOLLAR;
      }
      return NMEA_RX_NONE;
    }
    case WAITING_CHECKSUM2: {
      store(p, c);
      p->sSentence[p->nCharCount] = '\0';
      p->eReceiveState = WAITING_DOLLAR;
      const U8 u = upper(c);
      // A second character that is not hexadecimal ends the sentence without an event, so unlike a
      // wrong checksum it does not count against the per-call limit.
      if (!is_hex(u)) return NMEA_RX_NONE;
      p->cGivenChecksum = static_cast<U8>(p->cGivenChecksum + hex_value(u));
      return p->cGivenChecksum == p->cRunningChecksum ? NMEA_RX_TEXT_CHECKED : NMEA_RX_TEXT_BAD_SUM;
    }
    case WAITING_SCHAR2:
      if (c == 0x62) {
        store(p, c);
        p->cRunningChecksumA = p->cRunningChecksumB = 0;
        p->eReceiveState = WAITING_CLASS;
      } else {
        p->eReceiveState = WAITING_DOLLAR;
      }
      return NMEA_RX_NONE;
    case WAITING_CLASS:
      // Only the classes listed here and the ids listed in the next state get through. Another
      // message needs its values added here as well as a case in handle_ubx.
      if (c == 0x01 || c == 0x0A || c == 0x06) {
        store(p, c);
        // The UBX sums start with the class byte and run to the end of the payload; the two sync
        // bytes are left out.
        ubx_add(p, c);
        p->eReceiveState = WAITING_ID;
      } else {
        p->eReceiveState = WAITING_DOLLAR;
      }
      return NMEA_RX_NONE;
    case WAITING_ID:
      if (c == 0x02 || c == 0x12 || c == 0x0D || c == 0x41) {
        store(p, c);
        ubx_add(p, c);
        p->u32LengthLSW = p->u32Length = 0;
        p->eReceiveState = WAITING_LENGTH1;
      } else {
        p->eReceiveState = WAITING_DOLLAR;
      }
      return NMEA_RX_NONE;
    case WAITING_LENGTH1:
      store(p, c);
      ubx_add(p, c);
      p->u32LengthLSW = c;
      p->eReceiveState = WAITING_LENGTH2;
      return NMEA_RX_NONE;
    case WAITING_LENGTH2:
      store(p, c);
      ubx_add(p, c);
      // The low byte comes first: 10 01 means 16 + 256 = 272 payload bytes.
      p->u32Length = p->u32LengthLSW + static_cast<U32>(c) * 256u;
      // An empty payload goes straight to its checksum (it would otherwise
      // wait for a payload byte that never comes).
      p->eReceiveState = p->u32Length == 0 ? WAITING_CHECKSUMA : WAITING_PAYLOAD;
      return NMEA_RX_NONE;
    case WAITING_PAYLOAD:
      store(p, c);
      ubx_add(p, c);
      // nCharCount includes the six header bytes, so a 28-byte payload is complete at 34.
      if (static_cast<U32>(p->nCharCount) == p->u32Length + kUbxHeader) p->eReceiveState = WAITING_CHECKSUMA;
      return NMEA_RX_NONE;
    case WAITING_CHECKSUMA:
      store(p, c);
      p->cGivenChecksumA = c;
      // A wrong first checksum byte drops the frame at once; a UBX mismatch produces no event at
      // all.
      p->eReceiveState = c == p->cRunningChecksumA ? WAITING_CHECKSUMB : WAITING_DOLLAR;
      return NMEA_RX_NONE;
    case WAITING_CHECKSUMB:
      store(p, c);
      p->cGivenChecksumB = c;
      p->eReceiveState = WAITING_DOLLAR;
      return c == p->cRunningChecksumB ? NMEA_RX_UBX : NMEA_RX_NONE;
    case WAITING_NM_SCHAR2:
      if (c == 0xA2) {
        store(p, c);
        p->eReceiveState = WAITING_NM_LENGTH1;
      } else {
        p->eReceiveState = WAITING_DOLLAR;
      }
      return NMEA_RX_NONE;
    case WAITING_NM_LENGTH1:
      store(p, c);
      // SiRF sends the high byte first, the reverse of UBX: 01 10 means 272.
      p->u16Length = static_cast<U16>(c * 256u);
      p->eReceiveState = WAITING_NM_LENGTH2;
      return NMEA_RX_NONE;
    case WAITING_NM_LENGTH2:
      store(p, c);
      p->u16Length = static_cast<U16>(p->u16Length + c);
      p->eReceiveState = WAITING_NM_PAYLOAD;
      return NMEA_RX_NONE;
    case WAITING_NM_PAYLOAD:
      // True only for a length of zero, where the four header bytes already exceed 0 + 3; such a
      // frame is dropped. Otherwise the state changes below before the count gets this far.
      if (p->nCharCount > p->u16Length + 3) {
        p->eReceiveState = WAITING_DOLLAR;
        return NMEA_RX_NONE;
      }
      store(p, c);
      p->u16RunningChecksum = static_cast<U16>(p->u16RunningChecksum + c);
      if (p->nCharCount == p->u16Length + kSirfHeader) {
        // The SiRF checksum has 15 bits. Masking once at the end is enough, because wrapping at 16
        // bits leaves the lower 15 correct: a sum of 0x8123 becomes 0x0123.
        p->u16RunningChecksum &= 0x7FFF;
        p->eReceiveState = WAITING_NM_CHECKSUM1;
      }
      return NMEA_RX_NONE;
    case WAITING_NM_CHECKSUM1:
      store(p, c);
      p->u16GivenChecksum = static_cast<U16>(c * 256u);
      p->eReceiveState = WAITING_NM_CHECKSUM2;
      return NMEA_RX_NONE;
    case WAITING_NM_CHECKSUM2:
      store(p, c);
      p->u16GivenChecksum = static_cast<U16>(p->u16GivenChecksum + c);
      p->eReceiveState = WAITING_DOLLAR;
      return p->u16GivenChecksum == p->u16RunningChecksum ? NMEA_RX_SIRF : NMEA_RX_SIRF_BAD_SUM;
  }
  // Reached only when the state holds a value without a case above; the record then goes back to
  // hunting.
  p->eReceiveState = WAITING_DOLLAR;
  return NMEA_RX_NONE;
}

U8 NMEA_RX_u8UbxId(const RX_PARSE_INFO* pInfo) { return static_cast<U8>(pInfo->sSentence[3]); }
U8 NMEA_RX_u8SirfId(const RX_PARSE_INFO* pInfo) { return static_cast<U8>(pInfo->sSentence[4]); }

// Counts the header and the two checksum bytes too, so a UBX frame with 28 payload bytes gives 36.
int NMEA_RX_nFrameBytes(const RX_PARSE_INFO* pInfo) { return pInfo->nCharCount; }

BOOLEAN NMEA_RX_bUbxHorizontalAccuracy(const RX_PARSE_INFO* pInfo, float* pfMetres) {
  // The field occupies payload bytes 20 to 23, hence the minimum of 24. It is in millimetres: 2500
  // gives 2.5.
  if (pInfo->u32Length < 24) return FALSE;
  *pfMetres = static_cast<float>(le32(pInfo->sSentence + kUbxHeader + 20) * 0.001);
  return TRUE;
}

BOOLEAN NMEA_RX_bUbxVelocity(const RX_PARSE_INFO* pInfo, S32* ps32North, S32* ps32East, S32* ps32CourseAcc) {
  // The last field read starts at byte 32 and takes four, hence 36. The casts below restore the
  // sign, so FF FF FF FF reads as -1.
  if (pInfo->u32Length < 36) return FALSE;
  const char* payload = pInfo->sSentence + kUbxHeader;
  *ps32North = static_cast<S32>(le32(payload + 4));
  *ps32East = static_cast<S32>(le32(payload + 8));
  *ps32CourseAcc = static_cast<S32>(le32(payload + 32));
  return TRUE;
}

BOOLEAN NMEA_RX_bSirfPositionError(const RX_PARSE_INFO* pInfo, float* pfMetres) {
  // The field occupies payload bytes 50 to 53 and is in hundredths of a metre: 1234 gives 12.34.
  if (pInfo->u16Length < 54) return FALSE;
  *pfMetres = static_cast<float>(be32(pInfo->sSentence + kSirfHeader + 50) * 0.01);
  return TRUE;
}

float NMEA_RX_fSmoothCourse(float fLastCOG, S32 s32North, S32 s32East, S32 s32CourseAcc, BOOLEAN* pbKeepHeading) {
  const double n = s32North * 0.01;
  const double e = s32East * 0.01;
  const double s2 = n * n + e * e;
  float last = fLastCOG;
  // s2 is the squared speed in m/s. At 0.01 m/s or less the direction means nothing, so the last
  // course is returned unchanged.
  if (s2 > 0.0001) {
    // East comes first so that the angle runs clockwise from north: pure east gives 90.
    double course = std::atan2(e, n) * 57.29577951308232;
    if (course < 0) course += 360.0;
    int w = 0;
    // The slower the boat, the heavier the smoothing: below 0.1 m/s a new course counts 1/32,
    // below 1 m/s 1/16, and at higher speed with a poor accuracy 1/8. A weight of 0 takes the
    // course as it is.
    if (s2 < 0.01) {
      w = 32;
    } else if (s2 < 1.0) {
      w = 16;
    } else if (s32CourseAcc > 36000000) {  // above 360 degrees, compared in the field's own unit
      w = 8;
    }
    if (w == 0) {
      last = static_cast<float>(course);
    } else {
      // Moves the new course to within half a turn of the last, so that the average takes the
      // short way round. With last 350, new 10 and weight 16, the course becomes 370 and the
      // result (370 + 15 * 350) / 16 = 351.25, not a value swung back through south.
      if (last - course > 180.0) course += 360.0;
      if (last - course < -180.0) course -= 360.0;
      double smoothed = (course + (w - 1) * static_cast<double>(last)) / w;
      if (smoothed < 0) smoothed += 360.0;
      if (smoothed >= 360.0) smoothed -= 360.0;
      last = static_cast<float>(smoothed);
    }
  }
  *pbKeepHeading = s2 < 0.0625 ? TRUE : FALSE;
  return last;
}

void NMEA_RX_vHexDump(const RX_PARSE_INFO* pInfo, char* pcOut, size_t uCapacity) {
  if (uCapacity == 0) return;
  size_t used = 0;
  pcOut[0] = '\0';
  const int n = pInfo->nCharCount;
  // A group needs three characters and the NUL behind it: a 10-byte buffer takes three groups. The
  // dump covers the whole frame, sync and checksum bytes included.
  for (int i = 0; i < n && used + 3 < uCapacity; ++i) {
    std::snprintf(pcOut + used, uCapacity - used, "%02x ", static_cast<U8>(pInfo->sSentence[i]));
    used += 3;
  }
}

namespace {

void hand_over_text(NMEA_PORT_INFO* port, RX_PARSE_INFO* p, bool checked) {
  const U32 state = T_NMEA_u32SystemState();
  const bool count_only = state == STATE_SIMULATION || (!checked && state == STATE_POINT_OF_SALE);
  // In simulation no received sentence is parsed, and at point of sale only those with a checksum
  // are; the rest merely mark the port as receiving.
  if (count_only) {
    port->bSentenceReceived = TRUE;
    return;
  }
  T_NMEA_vParseSentence(p->sSentence, port);
}

void publish_position_error(NMEA_PORT_INFO* port, float metres) {
  port->fPositionError = metres;
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IEPE"), metres, port->GPSWritePriority, D_DISTANCE, nullptr, 4);
}

void course_from_velocity(NMEA_PORT_INFO* port, const RX_PARSE_INFO* p) {
  S32 n = 0, e = 0, acc = 0;
  if (NMEA_RX_bUbxVelocity(p, &n, &e, &acc) == FALSE) return;
  port->bReceivedVELNED = TRUE;
  BOOLEAN keep = FALSE;
  // The smoothed course is carried on even while the published heading is held, so it is current
  // when the boat speeds up again.
  port->fLastCOG = NMEA_RX_fSmoothCourse(port->fLastCOG, n, e, acc, &keep);
  float heading = port->fLastCOG;
  // Writing the present heading back renews its 4-second life while the boat is nearly still. When
  // 'IHDG' cannot be read, the smoothed course is published instead.
  if (keep != FALSE) {
    float present = 0;
    if (H_DATABASE_bFetchFloat(FOURCC("IHDG"), &present, nullptr, nullptr) != FALSE) heading = present;
  }
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), heading, static_cast<U32>(port->eSourceID), D_HEADING, nullptr, 4);
}

void handle_ubx(NMEA_PORT_INFO* port, const RX_PARSE_INFO* p) {
  if (T_NMEA_u32SystemState() == STATE_SIMULATION) {
    port->bSentenceReceived = TRUE;
    return;
  }
  switch (NMEA_RX_u8UbxId(p)) {
    case 0x02: {
      float metres = 0;
      if (NMEA_RX_bUbxHorizontalAccuracy(p, &metres) != FALSE) publish_position_error(port, metres);
      break;
    }
    case 0x12:
      if (port->bCalculateCOG != FALSE) course_from_velocity(port, p);
      break;
    case 0x41:
      NMEA_RX_vHexDump(p, T_NMEA_pcEfuseOtpString(), NMEA_EFUSE_OTP_BYTES);
      break;
    case 0x0D:
      NMEA_RX_vHexDump(p, T_NMEA_pcEfuseLlcString(), NMEA_EFUSE_LLC_BYTES);
      break;
    default:
      break;
  }
  // Reported for each UBX frame that gets past the simulation check, even if its payload was too
  // short to decode.
  NMEA_hooks().gpsDetected(port);
}

void handle_sirf(NMEA_PORT_INFO* port, const RX_PARSE_INFO* p) {
  port->bBinaryMsgReceived = TRUE;
  // Message 41 is decoded; each frame with another id sends the switch request again, so it
  // repeats for as long as such frames arrive.
  if (NMEA_RX_u8SirfId(p) == 41) {
    float metres = 0;
    if (NMEA_RX_bSirfPositionError(p, &metres) != FALSE) publish_position_error(port, metres);
  } else if (port->pSerialInfo != nullptr) {
    T_NMEA_vSendSirfSwitchToNmea(port->pSerialInfo->u8Port);
  }
  NMEA_hooks().gpsDetected(port);
}

}  // namespace

void T_NMEA_vHandleReceive(BOOLEAN bIgnoreInput, NMEA_PORT_INFO* pNMEAPortInfo) {
  if (pNMEAPortInfo == nullptr || pNMEAPortInfo->pSerialInfo == nullptr) return;
  const QUEUE q = pNMEAPortInfo->pSerialInfo->RxDataQueue;
  U16 element = 0;
  if (bIgnoreInput != FALSE && T_NMEA_u32SystemState() != STATE_SIMULATION) {
    // Emptying the queue keeps old bytes from being parsed once input is accepted again.
    // Simulation overrides the ignore flag, because its sentences are only counted.
    while (L_QUEUE_Get(q, &element) == 0) {
    }
    return;
  }
  if (pNMEAPortInfo->pRxParseInfo == nullptr) {
    // Allocated on first use and kept with the port, since a partial frame must survive until the
    // next call.
    pNMEAPortInfo->pRxParseInfo = static_cast<RX_PARSE_INFO*>(H_MEMORY_pvCalloc(1, sizeof(RX_PARSE_INFO)));
  }
  RX_PARSE_INFO* p = pNMEAPortInfo->pRxParseInfo;
  pNMEAPortInfo->bDataReceived = TRUE;
  int frames = 0;
  while (L_QUEUE_Get(q, &element) == 0) {
    // The echo happens before framing, so it also carries noise and broken frames; only the error
    // flags are stripped.
    if (T_NMEA_bEchoReceivedData() != FALSE && pNMEAPortInfo->eSourceID == ID_INTERNAL_GPS) {
      const char c = static_cast<char>(element & 0xFF);
      U_UART_bTransmitData(2, &c, 1);
    }
    const NMEA_RX_EVENT ev = NMEA_RX_eFeed(p, element);
    switch (ev) {
      case NMEA_RX_TEXT_CHECKED: hand_over_text(pNMEAPortInfo, p, true); break;
      case NMEA_RX_TEXT_PLAIN: hand_over_text(pNMEAPortInfo, p, false); break;
      case NMEA_RX_UBX: handle_ubx(pNMEAPortInfo, p); break;
      case NMEA_RX_SIRF: handle_sirf(pNMEAPortInfo, p); break;
      default: break;
    }
    if (NMEA_RX_bCounts(ev)) {
      // The test runs before the count goes up, so with a limit of 12 the return comes on the
      // twelfth counted frame. Elements not yet read stay in the queue for a later call.
      if (frames > NMEA_RX_FRAMES_PER_CALL - 2) return;
      ++frames;
    }
  }
}
