// The NVRAM task (NVRTASK 14, mailbox M_NVRAM, semaphore SEMA_MBOX_NVRAM):
// owner of the settings store (runtime/h_nvram.h).
//
// At start it checks the store's version, loads every stored item into the
// system database, publishes "TNVR" only then (a task that waits for it
// finds the settings loaded), keeps the unit header items written through as
// they change, saves the changed settings every 600 s, on SEMA_NVRAM_UPDATE
// and at shutdown, and serves requests to write single items, wipe the
// store, and read or write the sonar and personalisation blocks.
#pragma once

#include <string>

#include "runtime/h_nvram.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"

// The version marker stored under "NVER".
inline constexpr U32 NVR_VERSION_MARKER = 0xFFFFFFF8u;
// The period of the save timer.
inline constexpr TICKS NVR_SAVE_PERIOD_MS = 600000;

// Always saved, even in the burn-in and point-of-sale states.
inline constexpr int NVR_SAVE_ALWAYS_COUNT = 25;
extern const FOURCHARID s_4chSaveAlways[NVR_SAVE_ALWAYS_COUNT];

struct MSG_NVRAM_WRITE_TO_HEADER {  // CMD_ID_WRITE_TO_HEADER
  GENERIC_MESSAGE msg;
  FOURCHARID id;
};
struct MSG_NVRAM_WRITE_TO_NVR {  // CMD_ID_WRITE_TO_NVR
  GENERIC_MESSAGE msg;
  FOURCHARID id;
};
// CMD_ID_READ_SONAR_DATA and CMD_ID_WRITE_SONAR_DATA. Sent with an
// acknowledge semaphore (L_MBOX_SendWait): the block stays the sender's.
struct MSG_READ_SONAR_DATA {
  GENERIC_MESSAGE msg;
  SONAR_DATA_BLOCK* pSonarData;
  BOOLEAN bSuccess;
};
using MSG_WRITE_SONAR_DATA = MSG_READ_SONAR_DATA;
// CMD_ID_READ_PERSONALIZED and CMD_ID_WRITE_PERSONALIZED, likewise.
struct MSG_READ_PERSONALIZED {
  GENERIC_MESSAGE msg;
  PERSONALIZATION_DATA_BLOCK* pPersonData;
  BOOLEAN bSuccess;
};
using MSG_WRITE_PERSONALIZED = MSG_READ_PERSONALIZED;

// Reads one item of the testing aids TORVEX_NVR_SET / TORVEX_NVR_SHOW:
// "ID=value", the id four letters, digits or '_', the value decimal with an
// optional leading '-', -2147483648 to 4294967295. FALSE with the reason in
// *ppWhy otherwise (each refused item is logged in one line by the task).
BOOLEAN T_NVRAM_bReadTestItem(const std::string& item, FOURCHARID* pId, S64* pValue, const char** ppWhy);

// What the database says of an item's numbers: a signed item (its format
// DF_SIGNED32), another kind (unsigned, enumerated, float bits, pointer), or
// nothing (the item is not made yet, or made without a kind).
enum NVR_TEST_ITEM_KIND : U32 {
  NVR_TEST_ITEM_UNKNOWN = 0,
  NVR_TEST_ITEM_SIGNED = 1,
  NVR_TEST_ITEM_UNSIGNED = 2,
};
// The 32 bits a value read by T_NVRAM_bReadTestItem gives an item of the
// kind: a signed item takes -2147483648 to 2147483647, another 0 to
// 4294967295, an item of no known kind a negative value as signed and any
// other as unsigned. FALSE with the reason in *ppWhy when it does not fit.
BOOLEAN T_NVRAM_bFitTestValue(S64 s64Value, NVR_TEST_ITEM_KIND eKind, U32* pBits, const char** ppWhy);

// The testing aid TORVEX_NVR_SET, run by the start once the store is
// loaded: writes each item of the comma-separated list (owner P_NORMAL; a
// refused item is logged and skipped) and remembers the ones written.
void T_NVRAM_vSetTestItems(const char* pList);
// TRUE when the testing aid wrote the item at start. Such an item wins over
// the defaults of the first boot (the quick set-up still pending): a test's
// start point, say, is not replaced by the factory's.
BOOLEAN T_NVRAM_bGivenAtStart(FOURCHARID id);
// TRUE when a factory default of the item gives way to the value the testing
// aid wrote at start: the defaults are forced (bForced) while the quick
// set-up is pending ("SQCD" absent or FALSE: the first boot's reset), and the
// item was given. Every owner of first-boot defaults asks this per item.
BOOLEAN T_NVRAM_bGivenItemHolds(FOURCHARID id, BOOLEAN bForced);

// The task's entry: T_NVRAM_vStart, then the wait loop. Never returns.
void T_NVRAM_vMain();
// Opens the settings files again, marks a fresh store with the current
// layout marker and sets "CNVR" (the start-up's step, and the in-line test's
// after a wipe).
void T_NVRAM_vInitHardware();

// The start (everything before the loop): status item, store version,
// header and stored items into the database, "TNVR", the save timer, and
// the save that a SIGTERM or SIGINT runs before the process ends.
// Every failure is fatal.
void T_NVRAM_vStart();
// One turn of the loop for the semaphore that fired: the save for
// SEMA_NVRAM_UPDATE, the mailbox drained for SEMA_MBOX_NVRAM.
void T_NVRAM_vHandle(SEMA fired);
// The data save: changed 'F' and 'S' items (and the header items) to the
// store, then forced to storage. Nothing without "CCST".
void T_NVRAM_vHandleDataSave();

// Tests only: back to the state before the first start.
void T_NVRAM_vResetForTests();
