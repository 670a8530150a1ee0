// The accessory task (ACCTASK 24, entry T_ACC_vMain, mailbox M_ACCESSORY 23
// published as "TAUX") and the ADC task (ADCTASK 7, entry T_ADC_vMain).
//
// The accessory task powers the accessory port and keeps a name-sorted
// inventory of the sensors and accessories the unit can have: five built-in
// rows (temperature, speed, GPS and the two remote-control parts) and one
// row for every database item whose id begins with 'X' and that has a text
// (its name). It draws the inventory as the "Accessory Test" view
// (DIAGNOSTIC_ACCESSORY_CATALOG 153), one of the views System Status steps
// through, each row "CONNECTED" or "UNCONNECTED" by the rules of
// T_ACC_vUpdateConnectionStatus.
//
// The list is built in the accessory task and read by the view thread
// without a lock: nodes are only added, never removed, and a node is linked
// in only once it is complete, so a reader always sees a valid chain.
//
// The ADC task only keeps its mailbox empty.
#pragma once

#include <atomic>

#include "runtime/bitmap.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// The accessory-bus unit of an 'X' item: a unit record per id.
inline constexpr U32 T_ACC_UNITS = 31;

enum UNIT_CONNECT : U32 {
  CONNECT_STARTUP_OFFLINE = 1,
  CONNECT_STARTUP_ONLINE_NO_DRIVER = 2,
  CONNECT_NO_DRIVER = 3,
  CONNECT_ONLINE = 4,
  CONNECT_OFFLINE = 5,
  CONNECT_GATEWAY = 6,
};

struct UNIT_STATUS {
  U32 mailbox;
  U32 address;
  UNIT_CONNECT unitStatus;
  U32 unittype;
  U32 versionHardware;
  U32 versionSoftware;
  char nameASCII[12];
  U32 u32OfflineCount;
  U32 u32NoDriverCount;
};

struct supportedAccessory {
  // The view thread reads name and id while the task renames a GPS row.
  std::atomic<const ARRAY_OF_STRING_PTRS*> pAccessoryName;
  std::atomic<BOOLEAN> bConnected;
  std::atomic<FOURCHARID> FourCharId;
  U8 unitID;  // 0: decided by its item
  std::atomic<supportedAccessory*> next;
  BOOLEAN bShowVer;
};
using SUPPORTED_ACCESSORY = supportedAccessory;

// ---- The tasks ----
void T_ACC_vMain();
void T_ACC_vStart();
// Drains the mailbox (SEMA_MBOX_ACC taken).
void T_ACC_vHandle();
void T_ADC_vMain();

// ---- The inventory ----
void T_ACC_vInitSupportedAccessories();
void T_ACC_vFindAllSupportedAccessories();
void T_ACC_vUpdateConnectionStatus(SUPPORTED_ACCESSORY* accList);
void T_ACC_vUpdateAccessoryStatus();
SUPPORTED_ACCESSORY* T_ACC_pGetAccoryList();
// The bus unit of an 'X' item's id: the decimal number of its third and
// fourth characters when both are digits and it is below T_ACC_UNITS, else 0
// (no bus unit: its own item decides).
U8 T_ACC_u8UnitOfItem(FOURCHARID id);
// The bus unit table (nothing in this system fills it; tests do).
UNIT_STATUS* T_ACC_psUnitStatus(U32 u32Unit);

// Draw function of view 153.
void T_ACC_vDrawInventoryView(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);

// ---- Tests ----
// Every row the view draws is reported: its name and state texts (the
// language's form), the row's baseline and the state text's colour.
using T_ACC_ROW_PROBE = void (*)(const char* pName, const char* pState, S32 nY, COLOR color);
void T_ACC_vSetRowProbeForTests(T_ACC_ROW_PROBE probe);
void T_ACC_vRequestStop();
void T_ADC_vRequestStop();
void T_ACC_vResetForTests();
