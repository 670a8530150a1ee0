// The speed task (SPEEDTASK 9, entry T_SPEED_vMain, mailbox M_SPEED 11
// published as "TSPD").
//
// Once a second it reads the paddle-wheel sensor, applies the user's
// calibration "SCAS" and publishes the water speed "ISTW" (from the second
// consecutive valid reading on), and keeps the trip log (distance "STLD",
// time "STLT", average "ITLS") from the best speed available: the GPS speed
// over ground "ISOG" when valid, else the paddle wheel ("ISPD" is that
// speed). In the store demonstration it invents a plausible speed. The speed
// readouts, the trip-log data box "BTLX" and the unit menus appear the first
// time a speed is seen. One thread; the trip-log renderer runs in the view
// task's thread and reads only database items.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "unit/t_info.h"

// ---- The task ----
void T_SPEED_vMain();
void T_SPEED_vStart();
// One wake-up of the loop by `fired` (the signal already taken).
void T_SPEED_vHandle(SEMA fired);
extern const SEMA g_T_SPEED_waitList[3];

// One sensor step (the poll timer's work).
void T_SPEED_vPollSensor();
// Menu action "Triplog Reset".
void T_SPEED_vResetTripLog();

// The trip-log data box (an INFO_BOX_RENDERING_FUNCTION), 158 x 94 at the
// corner: time on top, distance and average speed below.
void IBRF_vRenderTripLogInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION eDirection, U32 nLang);
// The trip distance as the box shows it: its value in the distance unit,
// switched to the small unit below 0.1 (below 1 for kilometres).
double IBRF_dTripLogShownDistance(double dMetres, UNIT_TYPE eUnits);

// ---- Reads and tests ----
float T_SPEED_fDemoSpeed();
float T_SPEED_fTripDistance();
U32 T_SPEED_u32TripSeconds();
U32 T_SPEED_u32ExcessTicks();
void T_SPEED_vRequestStop();
void T_SPEED_vResetForTests();
