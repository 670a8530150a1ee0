/*
 * Completes a text sentence in place by one scan from '$' to '*', so a template's "XX" gives way
 * to the real checksum.
 */
#include "nmea/t_nmea_frames.h"

int NMEA_nFillChecksum(char* pcSentence) {
  if (pcSentence == nullptr) return -1;
  char* p = pcSentence;
  while (*p != '\0' && *p != '$') ++p;
  if (*p != '$') return -1;
  ++p;
  U8 sum = 0;
  while (*p != '\0' && *p != '*') sum ^= static_cast<U8>(*p++);
  if (*p != '*') return -1;
  static const char kHex[] = "0123456789ABCDEF";
  p[1] = kHex[sum >> 4];
  p[2] = kHex[sum & 0x0F];
  p[3] = '\r';
  p[4] = '\n';
  p[5] = '\0';
  return sum;
}
