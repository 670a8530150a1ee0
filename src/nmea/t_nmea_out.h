// NMEA 0183 output on the external serial channel (channel 2): the unit's
// position, time, speed, course, heading, depth, water temperature and
// active navigation, once a second from the NMEA task's tick.
#pragma once

#include <cstddef>

#include "runtime/types.h"

// One snapshot of the values a round sends, filled at the start of the round.
struct NMEA_OUT_DATA {
  BOOLEAN bNMEAOutEnabled;
  BOOLEAN bGPSOutEnabled;
  BOOLEAN bGPSValid;
  char sPosition[26];
  char sTime[8];
  char sDate[8];
  U32 nFixIndicator;
  float fHeading;
  float fMagneticVariation;
  float fSpeed;
  S32 nLocalTimeZone;
  BOOLEAN bNavOutEnabled;
  BOOLEAN bNavValid;
  BOOLEAN bACE;
  BOOLEAN bPPD;
  char sOrigName[12];
  char sDestName[12];
  char sDestPosition[26];
  float fTRK;
  float fBRG;
  float fXTE;
  float fDTG;
  float fDCV;
  BOOLEAN bDepthValid;
  float fDepth;
  float fDepthOffset;
  BOOLEAN bTempValid;
  float fTemp;
  float fHeadingTrue;
  float fMagneticSensorHeading;
};

// Room of one formatted sentence, checksum and CR LF included.
inline constexpr size_t NMEA_OUT_SENTENCE_BYTES = 100;

// One output round: the snapshot, the fixed sentences and the rotating group.
void T_NMEA_vHandleTransmit();
void T_NMEA_vFetchData(NMEA_OUT_DATA* pData);

// Appends "XX\r\n" (the XOR of the characters between '$' and '*') to a
// sentence ending with '*'. When it is not such a sentence or the result
// would not fit in nSize bytes the text is emptied (nothing to send).
void T_NMEA_vAppendChecksum(char* pSentence, size_t nSize);

void T_NMEA_vTransmitDPT(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitHDG(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitHDT(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitGLL(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitVTG(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitMTW(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitRMC(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitGGA(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitZDA(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitBWR(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitAPB(NMEA_OUT_DATA* pData);
void T_NMEA_vTransmitRMB(NMEA_OUT_DATA* pData);

// The rotating group of the next round (0 to 3).
int T_NMEA_nOutputState();
void T_NMEA_vResetOutputForTest();
