// The fixed frames the NMEA task sends to receivers, and the checksum rules
// they follow: the NMEA 0183 XOR sum of text sentences, the 8-bit Fletcher
// sum of u-blox UBX frames and the 15-bit sum of SiRF binary frames. The
// frames are computed at compile time from their payloads.
#pragma once

#include <array>
#include <cstddef>

#include "runtime/types.h"

// UBX checksum over class, id, length and payload: A += byte, B += A.
constexpr void NMEA_vUbxChecksum(const U8* pBytes, size_t uCount, U8* pA, U8* pB) {
  U8 a = 0, b = 0;
  for (size_t i = 0; i < uCount; ++i) {
    a = static_cast<U8>(a + pBytes[i]);
    b = static_cast<U8>(b + a);
  }
  *pA = a;
  *pB = b;
}

// SiRF checksum: the payload's byte sum modulo 2^15.
constexpr U16 NMEA_u16SirfChecksum(const U8* pPayload, size_t uCount) {
  U32 sum = 0;
  for (size_t i = 0; i < uCount; ++i) sum += pPayload[i];
  return static_cast<U16>(sum & 0x7FFF);
}

// A UBX frame: sync, class, id, little-endian length, payload, checksum.
template <size_t N>
constexpr std::array<U8, N + 8> NMEA_aUbxFrame(U8 cls, U8 id, const std::array<U8, N>& payload) {
  std::array<U8, N + 8> f{};
  f[0] = 0xB5;
  f[1] = 0x62;
  f[2] = cls;
  f[3] = id;
  f[4] = static_cast<U8>(N & 0xFF);
  f[5] = static_cast<U8>(N >> 8);
  for (size_t i = 0; i < N; ++i) f[6 + i] = payload[i];
  U8 a = 0, b = 0;
  NMEA_vUbxChecksum(f.data() + 2, N + 4, &a, &b);
  f[N + 6] = a;
  f[N + 7] = b;
  return f;
}

// A SiRF frame: A0 A2, big-endian length, payload, checksum, B0 B3.
template <size_t N>
constexpr std::array<U8, N + 8> NMEA_aSirfFrame(const std::array<U8, N>& payload) {
  std::array<U8, N + 8> f{};
  f[0] = 0xA0;
  f[1] = 0xA2;
  f[2] = static_cast<U8>(N >> 8);
  f[3] = static_cast<U8>(N & 0xFF);
  for (size_t i = 0; i < N; ++i) f[4 + i] = payload[i];
  const U16 sum = NMEA_u16SirfChecksum(payload.data(), N);
  f[N + 4] = static_cast<U8>(sum >> 8);
  f[N + 5] = static_cast<U8>(sum & 0xFF);
  f[N + 6] = 0xB0;
  f[N + 7] = 0xB3;
  return f;
}

// UBX-CFG-GNSS: GPS and SBAS on, BeiDou and QZSS off, GLONASS as asked.
constexpr std::array<U8, 52> NMEA_aGnssConfig(BOOLEAN bGlonass) {
  const U8 g = bGlonass != FALSE ? 1 : 0;
  const std::array<U8, 44> payload = {
      0x00, 0x20, 0x20, 0x05,                          // version, channels, used, blocks
      0x00, 0x08, 0x10, 0x00, 0x01, 0x00, 0x01, 0x01,  // GPS on
      0x01, 0x01, 0x03, 0x00, 0x01, 0x00, 0x01, 0x01,  // SBAS on
      0x03, 0x08, 0x10, 0x00, 0x00, 0x00, 0x00, 0x01,  // BeiDou off
      0x05, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01,  // QZSS off
      0x06, 0x08, 0x0E, 0x00, g,    0x00, g,    0x01,  // GLONASS
  };
  return NMEA_aUbxFrame(0x06, 0x3E, payload);
}

// SiRF message 129, switch to NMEA: GGA, GLL, GSA, GSV, RMC once a second at 38400 baud.
inline constexpr std::array<U8, 32> kNMEA_SirfSwitchToNmea = NMEA_aSirfFrame(std::array<U8, 24>{
    0x81, 0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x96, 0x00});
// SiRF message 133, DGPS source: SBAS.
inline constexpr std::array<U8, 15> kNMEA_SirfDgpsSource =
    NMEA_aSirfFrame(std::array<U8, 7>{0x85, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
// UBX class 06 id 41: program the receiver's one-time configuration.
inline constexpr std::array<U8, 20> kNMEA_UbxProgramOtp = NMEA_aUbxFrame(
    0x06, 0x41, std::array<U8, 12>{0x00, 0x00, 0x03, 0x1F, 0xC6, 0xFF, 0xB0, 0xDD, 0xFF, 0x76, 0xF2, 0xFF});
// UBX-CFG-RST: hardware reset.
inline constexpr std::array<U8, 12> kNMEA_UbxReset =
    NMEA_aUbxFrame(0x06, 0x04, std::array<U8, 4>{0x00, 0x00, 0x00, 0x00});

static_assert(NMEA_aGnssConfig(FALSE)[50] == 0x1A && NMEA_aGnssConfig(FALSE)[51] == 0x6F);
static_assert(NMEA_aGnssConfig(TRUE)[50] == 0x1C && NMEA_aGnssConfig(TRUE)[51] == 0x75);
static_assert(kNMEA_SirfSwitchToNmea[28] == 0x01 && kNMEA_SirfSwitchToNmea[29] == 0x27);
static_assert(kNMEA_UbxProgramOtp[18] == 0x2D && kNMEA_UbxProgramOtp[19] == 0xE7);
static_assert(kNMEA_UbxReset[10] == 0x0E && kNMEA_UbxReset[11] == 0x64);

// Fills the checksum of a text sentence in place: XOR of the characters
// after the first '$' up to the first '*', written as two upper-case hex
// digits after the '*', then CR, LF and NUL. The buffer must hold the
// sentence up to its '*' and five more bytes. Returns the checksum, or -1
// (nothing written) when the text has no '$' or no '*' after it.
int NMEA_nFillChecksum(char* pcSentence);
