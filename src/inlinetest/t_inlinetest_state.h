// The in-line test task's statics, shared by its three files. The test task
// writes them; the fields the draw function reads are guarded by
// RES_INLINETEST.
#pragma once

#include "inlinetest/t_inlinetest.h"
#include "runtime/l_timer.h"

namespace inlinetest_detail {

struct TASK_STATE {
  // The station and the frames (task only).
  SEMA aWaitList[7];
  INLINETEST_RX rx;
  TIMER_INFO* pUpdateTimer;
  U32 u32TakeOverStartMs;

  // Guarded by RES_INLINETEST.
  TEST_TYPE eCurrentTest;
  TEST_RESULT eTestResult;
  TEST_CONTROL eTestControl;
  BOOLEAN bInInlineTest;
  char acStartingTest[200];
  char acLastKeyAction[200];
  char acPrevKeyAction[200];
  TESTING_KEY eCurrentKey;
  U32 u32PassedTests;
  U32 u32DisplayValue;
  S32 s32DisplaySplash;
  S32 s32DisplayColor;
  S32 s32DisplayNextColor;  // the colour counter of the cycling display test
  S32 s32backlightLevelCount;
  S32 s32BacklightStepsLeft;
  U32 u32MmcSlot;
  U32 u32MmcResult;  // 1..4 of the card check

  // Sonar test (task only, read by the screen under the mutex).
  S32 s32timeBetweenPingsMs;
  S32 s32TxPower;
  S32 s32TxCycles;
  S32 s32BeamTimeoutms;
  U32 u32CurrentBeam;
  U32 u32TickCounter;
  BOOLEAN bReturnPingResults;  // the verdict line is still to be sent
  SONAR_DISPLAY_DATA sonar;
  char acSonarResult[52];

  V3_TEST_PARAMETERS params;
};

}  // namespace inlinetest_detail
