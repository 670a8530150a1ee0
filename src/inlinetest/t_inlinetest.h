// The factory in-line test (INLINETESTTASK 27, entry T_INLINETEST_vMain,
// mailbox M_INLINETEST 26 published in "TTST").
//
// A test station on serial channel 2 sends '?' at the start of a line while
// nobody owns the channel: the task takes the unit over for the rest of the
// run (state STATE_INLINE_TEST, the disturbing tasks stopped, its own
// full-screen layer) and then executes one-line commands: '#', a letter, the
// argument when the command takes one, CR or LF. Every line the unit sends
// ends in CR LF.
//
// Threads: the task runs the take-over, the commands, the timer work and the
// keys; the draw function runs in the view task and reads the test state
// under RES_INLINETEST.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/h_nvram.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "sonar/sonar_types.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

// ---- The command table ----
inline constexpr U32 INLINETEST_BUFFER_BYTES = 512;
// A handler gets the 512-byte line buffer holding the argument and leaves its
// reply text there.
using TEST_FUNCTION = BOOLEAN(U8* pu8Buffer);
struct INLINETEST_COMMAND {
  TEST_FUNCTION* pFunction;
  U8 u8FunctionCode;
  BOOLEAN bHasData;
};
inline constexpr int INLINETEST_COMMAND_COUNT = 15;
// The PC link's table and receive states carry the same names: the in-line
// test's live in a namespace of their own.
namespace inlinetest {
extern const INLINETEST_COMMAND s_tLookupCommand[INLINETEST_COMMAND_COUNT];

// ---- The frame machine (pure: bytes in, calls out) ----
enum RX_STATE : U8 {
  RX_WAIT_PREFIX = 1,
  RX_WAIT_COMMAND = 2,
  RX_WAIT_DATA = 3,
  RX_WAIT_CR = 4,
};
}  // namespace inlinetest
struct INLINETEST_RX {
  inlinetest::RX_STATE eState;
  int nCommand;                           // the pending row
  U8 au8Buffer[INLINETEST_BUFFER_BYTES];  // always zero-terminated
  U32 u32Position;
};
void T_INLINETEST_vRxInit(INLINETEST_RX* pRx);
// One byte through the machine; TRUE when the row pRx->nCommand is to run
// with pRx->au8Buffer.
BOOLEAN T_INLINETEST_bRxByte(INLINETEST_RX* pRx, U8 u8Byte);

// ---- Test vocabulary ----
enum TEST_TYPE : U32 {
  WAITING_FOR_TEST = 0,
  TESTING_KEYPAD = 1,
  TESTING_DISPLAY = 2,
  TESTING_CONTRAST = 3,
  TESTING_BACK_LIGHT = 5,
  TESTING_BUZZER = 6,
  TESTING_SONAR = 7,
  TESTING_SPEED = 8,
  TESTING_TRANSDUCER_WATER_TEMPERATURE = 9,
  TESTING_SPEED_WATER_TEMPERATURE = 10,
  TESTING_BATTERY_VOLTAGE = 12,
  TESTING_NAND_MAP = 13,
  TESTING_NAND_SIM = 14,
  TESTING_INTERNAL_GPS = 15,
  TESTING_MMC = 16,
  TESTING_IF_MMC_CARD_PRESENT = 17,
  TESTING_EXTERNAL_NMEA = 18,
  TEST_SONAR_TUNING = 21,
  TESTING_TRANSDUCER_ID = 22,
  TESTING_FINISHED_PASS = 31,
  TESTING_FINISHED_FAIL = 32,
  TESTING_MFI = 46,
  TESTING_BLUETOOTH = 47,
  TESTING_WIFI = 49,
};
enum TEST_RESULT : U32 { PENDING = 1, PASS = 2, FAIL = 3 };
enum TEST_CONTROL : U32 { USER_TEST = 1, PC_DRIVEN_TEST = 2 };
// The keypad steps: a press and a release per key.
enum TESTING_KEY : U32 {
  TESTING_KEY_VIEW_DOWN = 0,
  TESTING_KEY_CURSOR_WEST_UP = 25,
  TESTING_KEY_STEPS = 26,
};

// ---- The test-parameter record (264 bytes at the start of the sonar block) ----
struct V3_BEAM_DATA {
  S16 s16TransmitFrequency;
  S16 s16RecieverNumber;
  S16 s16Bandwidth;
  S16 s16MinSignalLevel;
  S16 s16MaxSignalLevel;
  S16 s16MinDepth;
  S16 s16MaxDepth;
  S16 s16NoiseFloor;
  S16 s16BeamReserve[6];
};
static_assert(sizeof(V3_BEAM_DATA) == 28);
inline constexpr int V3_BEAMS = 8;
struct V3_TEST_PARAMETERS {
  U32 u32Version_X10;
  S16 s16MaxSpeed;
  S16 s16MinSpeed;
  S16 s16MaxTransducerTemp;
  S16 s16MinTransducerTemp;
  S16 s16MaxPaddleWheelTemp;
  S16 s16MinPaddleWheelTemp;
  S16 s16MaxVoltage;
  S16 s16MinVoltage;
  S16 s16SatelliteNo;
  S16 s16MinCNOvalue;
  S16 s16MaxCNOvalue;
  U8 u8NumberMMC_Slots;
  U8 u8NumberSonarBeams;
  S16 s16Reserve[6];
  V3_BEAM_DATA aBeamData[V3_BEAMS];
};
static_assert(sizeof(V3_TEST_PARAMETERS) == 264);
inline constexpr U32 V3_RECORD_BYTES = 264;
inline constexpr U32 SONAR_BLOCK_BYTES = 508;
inline constexpr U32 V1_RECORD_BYTES = 304;
inline constexpr U32 V2_RECORD_BYTES = 476;

// The record in its stored form (little-endian, field by field) and back.
void U_INLINETEST_vPackV3(const V3_TEST_PARAMETERS* pParams, U8 au8Out[V3_RECORD_BYTES]);
void U_INLINETEST_vUnpackV3(const U8 au8In[V3_RECORD_BYTES], V3_TEST_PARAMETERS* pParams);
// The record found in a sonar data block, converted to version 3 (pure): a
// first word above 9 is a version 3 record; else the last non-zero byte at
// offset 300 or below makes it version 1, above 300 version 2. TRUE when the
// block held an older record (it was converted).
BOOLEAN U_INLINETEST_bRecordFromBlock(const U8 au8Block[SONAR_BLOCK_BYTES], V3_TEST_PARAMETERS* pParams);

// ---- The sonar beam table ----
struct BEAM_ORDER {
  BEAM sonarBeamEnum;
  const char* freqString;
  const char* beamDisplayNumber;
  U8 u8Reciever;
};
inline constexpr int BEAM_ORDER_COUNT = 6;
extern const BEAM_ORDER aBeamOrder[BEAM_ORDER_COUNT];

struct SONAR_DISPLAY_DATA {
  U16 u16Depth;
  BOOLEAN bDepthPass;
  U16 u16Signal;
  BOOLEAN bSignalPass;
  U16 u16Noise;
  BOOLEAN bNoisePass;
};

// ---- Argument fields ----
inline constexpr int SCAN_FIELDS = 16;
// Splits the text at its commas (replaced by zeros) into at most 16 fields;
// each a decimal number, a field beginning with 'F' counting as 1. The count.
int scan_ints(char* pcText, S32 as32Out[SCAN_FIELDS]);
// The same, keeping the fields as texts (pointers into pcText).
int scan_strs(char* pcText, char* apcOut[SCAN_FIELDS]);

// ---- The task ----
void T_INLINETEST_vMain();
// Task start and one wake-up of the main loop (tests drive these).
void T_INLINETEST_vStart();
void T_INLINETEST_vHandle(SEMA fired);
const SEMA* T_INLINETEST_pWaitList();
// The take-over (steps 1 to 12).
void T_INLINETEST_vTakeOver();
void T_INLINETEST_vShutDownConflictingTasks();
// Runs the frame machine over queue 6.
void T_INLINETEST_bHandleRX();
void T_INLINETEST_bProcessCommand(int nCommand, U8* pu8Buffer);
// The text, then CR LF, into channel 2's transmit queue.
void T_INLINETEST_vSendString(const char* pcText);
void T_INLINETEST_vSendBytes(const char* pcBytes, U32 u32Count);
void T_INLINETEST_vGrabRecieveQueue();
void T_INLINETEST_vReleaseRecieveQueue();
// The mailbox's messages (keys, run-system).
void T_INLINETEST_vHandleMailbox();
// The timer work and the key work of the running test.
void T_INLINETEST_vTimerWork();
void T_INLINETEST_vHandleTestKey(const MSG_KEY_CHANGE* pKey);

// ---- Handlers ----
BOOLEAN T_INLINETEST_bWriteDatabaseItem(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bReadDatabaseItem(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bClearUserInfo(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bReturnSoftwareVersion(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bResetGps(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bHandleScratchNVR(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bStopPing(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bExitTest(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bDisplayMsg(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bRunTest(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bChecksumMaps(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bLinuxCommand(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bLinuxGPUCheck(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bCustomScreen(U8* pu8Buffer);
BOOLEAN T_INLINETEST_bReadEfuse(U8* pu8Buffer);

// The boot loader's banner in the bytes of "/dev/mtd1" (pure): at each "U-"
// up to 57 characters until a zero byte; the first that holds "U-Boot" and a
// '('. Empty when there is none.
void T_INLINETEST_vFindBootBanner(const U8* pu8Data, U32 u32Size, char acOut[58]);

// ---- The test runner ----
void T_INLINETEST_vRunTestsPassed(U8* pu8Buffer);
void T_INLINETEST_vRunTestsFailed(U8* pu8Buffer);
void T_INLINETEST_vRunNandMapTest(U8* pu8Buffer, const char* pcTitle);
// One test ping on the beam; FALSE (nothing sent) for a beam the request
// builder does not take.
BOOLEAN T_INLINETEST_bPingForSonarTestData(BEAM beam);
// The station's report of a pod test (1..5); other values send nothing.
void T_INLINETEST_vReportPodTest(U32 u32Result, U32 u32Position);

// ---- Screen and helpers ----
void T_INLINETEST_vDrawTestLayer(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
void T_INLINETEST_vDisplayMMC_TestResults(BITMAP* pBitmap);
void U_INLINETEST_vDrawStatusMessage(BITMAP* pBitmap, const char* pcText);
void U_INLINETEST_vDrawKeyMessage(BITMAP* pBitmap, const char* pcPrompt, const char* pcLast, const char* pcPrevious);
void U_INLINETEST_vDrawSonarData(BITMAP* pBitmap, const char* pcText, U32 u32Line);
// The keypad check on one key event: the expected step and the two texts
// (200 characters each).
void H_INLINETEST_vHandleKeypadTest(const MSG_KEY_CHANGE* pKey, TESTING_KEY* peExpected, char* pcLast,
                                    char* pcPrevious);
// The prompt of a keypad step ("Press VIEW Key.").
const char* U_INLINETEST_pcKeyPrompt(U32 u32Step);

TEST_RESULT H_INLINETEST_eTestSpeed(U32* pu32Display, S32 s32Min, S32 s32Max);
TEST_RESULT H_INLINETEST_eTestTransducerWaterTemperatue(U32* pu32Display, S32 s32Min, S32 s32Max);
TEST_RESULT H_INLINETEST_eTestSpeedWaterTemperatue(U32* pu32Display, S32 s32Min, S32 s32Max);
TEST_RESULT H_INLINETEST_eBatteryVoltage(U32* pu32Display, U32 u32Max, U32 u32Min);
TEST_RESULT H_INLINETEST_eTestGPS(U32* pu32Display, U32 u32Max, U32 u32Min, U32 u32Satellite);
TEST_RESULT H_INLINETEST_eAccessoryPort();
// 1 no card, 2 pass, 3 write failure, 4 read failure.
U32 H_INLINETEST_eTestMMC(U32 u32Slot);
TEST_RESULT H_INLINETEST_eTestMMCCardPresent(U32 u32Slot);
TEST_RESULT H_INLINETEST_eCheckNand(const char* pcPath1, const char* pcPath2, BOOLEAN bBoth);
TEST_RESULT H_INLINETEST_eTestBackLight();
BOOLEAN H_INLINETEST_bVerifyMapChecksums(const char* pcFile);
BOOLEAN U_INLINETEST_bWriteSonarData(SONAR_DATA_BLOCK* pBlock);
void U_INLINETEST_vLoadTestParametersUserTest(V3_TEST_PARAMETERS* pParams);

// ---- State (tests, the screen) ----
struct INLINETEST_STATE {
  TEST_TYPE eCurrentTest;
  TEST_RESULT eTestResult;
  TEST_CONTROL eTestControl;
  BOOLEAN bInInlineTest;
  TESTING_KEY eCurrentKey;
  U32 u32DisplayValue;
  S32 s32DisplayColor;
  S32 s32DisplaySplash;
  S32 s32BacklightLevel;  // the last level of the backlight steps
  S32 s32BacklightStepsLeft;
  U32 u32ColourCounter;
  char acStartingTest[200];
  char acLastKeyAction[200];
  char acPrevKeyAction[200];
};
INLINETEST_STATE T_INLINETEST_sState();
const V3_TEST_PARAMETERS* T_INLINETEST_pTestParams();
SONAR_DISPLAY_DATA T_INLINETEST_sSonarData();
// Tests: every static back to its program-start value.
void T_INLINETEST_vResetForTests();
// Tests: the state the take-over leaves (taken over, driven by the station).
void T_INLINETEST_vSetTakenOverForTests();

// ---- Shared between the task's files (the task's thread) ----
namespace inlinetest_detail {
struct TASK_STATE;
TASK_STATE& state();
void redraw();
void set_status(const char* pcText);
void stop_timer();
void start_timer(U32 u32FirstMs, U32 u32PeriodMs);
}  // namespace inlinetest_detail
