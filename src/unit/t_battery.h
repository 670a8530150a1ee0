// The battery task (BATTTASK 26, entry T_BATTERY_vMain, mailbox M_BATTERY 25
// published as "TBAT").
//
// It turns the supply input "AD05" (the analog sample shifted left by 4,
// published by the coprocessor link) into volts ("IVLT") and a charge
// percentage ("IBAT"), raises the low-battery alarm at the user's set-point
// "SLBV" (8.0 V or less: off) and the "Input Voltage High" warning from
// 18 V, and asks the keyboard task to shut the unit down when the filtered
// supply falls below 8 V. One thread; every message is released.
#pragma once

#include "runtime/lsvc.h"
#include "runtime/types.h"

// ---- The task ----
void T_BATTERY_vMain();
// Start: "TBAT", the wait for "AD05", the defaults, the wait for "TALR".
void T_BATTERY_vStart();
// Drains the mailbox (SEMA_MBOX_BATT taken).
void T_BATTERY_vHandle();

// One supply sample in volts: the work of an "AD05" notice after the
// conversion (filter, shutdown request, warnings, "IVLT" and "IBAT").
void T_BATTERY_vNewVolts(float fVolts);

// ---- Conversions (pure) ----
// Volts of a raw "AD05" value: ((raw / 64) x 227 + 7147) / 100 hundredths.
float T_BATTERY_fVolts(U32 u32Raw);
// The charge percentage of a voltage (0..100), in single precision as the
// unit computes it.
S32 T_BATTERY_s32Percentage(float fVolts);
// The percentage shown after `shown` when `computed` arrives (-1: nothing
// shown yet): a fall, 100 or a rise of more than 2 shows; smaller rises wait.
S32 T_BATTERY_s32ShownPercentage(S32 shown, S32 computed);

// ---- Reads (tests) ----
float T_BATTERY_fAverage();
BOOLEAN T_BATTERY_bShutdownRequested();
// ---- Tests ----
void T_BATTERY_vRequestStop();
void T_BATTERY_vResetForTests();
