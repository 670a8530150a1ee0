// The serial-port task: the one owner of the unit's three serial channels.
//
// It moves received bytes from the driver into each channel's receive queue
// and bytes of the transmit queues out to the driver, and decides which task
// may use a channel: a client owns a channel outright, or registers a claim
// by a trigger character and is handed the channel when a line on it begins
// with that character (the NMEA task, the PC link and the factory test share
// the external channel so). Clients use the calls of nmea/u_uart.h.
//
// All channel state is written by the task's thread only (requests arrive
// through its mailbox); the flags other tasks read are atomic.
#pragma once

#include "runtime/l_mbox.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"

inline constexpr U8 UART_CHANNEL_COUNT = 3;
inline constexpr TICKS UART_DISCARD_PERIOD_MS = 800;

// One conditional claim of a channel (a singly linked list per channel,
// newest first; entries are freed only at shutdown).
struct CONDITIONAL_CHANNEL_LOCK {
  BYTE cTriggerCharacter;  // first character of a line that hands over the channel
  SEMA semaNotify;         // signalled when the claim fires
  TASK taskOwner;          // the claimant
  CONDITIONAL_CHANNEL_LOCK* pNext;
};

// Requests of the clients. The answer flag is written into the request
// before it is released.
struct MSG_CHANGE_BAUD_RATE {
  GENERIC_MESSAGE header;
  U32 baud_rate;
  U8 uart;
  BOOLEAN flag;  // answer: TRUE accepted
};
struct MSG_DISCONNECT {
  GENERIC_MESSAGE header;
  U8 channel;
  BOOLEAN flag;  // request: TRUE = back to 4800 baud, FALSE = the initial rate
};
struct MSG_CAPTURE_CHANNEL {
  GENERIC_MESSAGE header;
  U8 uart;
  BYTE byteMatchCharacter;  // trigger of a conditional claim
  SEMA semaphore;           // 0 allocate, -1 take, else a conditional claim signalling it
  BOOLEAN flag;             // answer: TRUE accepted
};

// Task entry; never returns.
void T_UART_vMain();

// The start-up steps before the event loop: publishes "TURT" (fatal when
// refused), sets the three channels up and starts the discard period.
void T_UART_vStart();
// Waits for one event and serves it.
void T_UART_vServeOneEvent();

// Drains the driver's receive ring of one channel into its receive queue.
void T_UART_vHandleReceive(U8 u8Port);
// Drains one channel's transmit queue to the driver.
void T_UART_vHandleTransmit(U8 u8Port);
// The half-duplex turnaround callback of the fine timers.
void T_UART_vHandleLineTurnAround(U8 u8Port);
// Serves one request of the mailbox (the sender is the header's task) and
// releases it.
void T_UART_vServeMessage(GENERIC_MESSAGE* pMessage);

// The channel's transmit (bTxNotRx TRUE) or receive queue; -1 above channel 2.
QUEUE T_UART_nGetQueue(U8 u8Channel, BOOLEAN bTxNotRx);
// TRUE when the channel has an owner (a snapshot).
BOOLEAN T_UART_bChannelIsOwned(U8 u8Channel);

// What tests read of a channel.
struct UART_CHANNEL_VIEW {
  TASK taskOwner;
  U32 u32CurrentBaudrate;
  U32 u32CharacterTime;
  U32 u32Claims;  // conditional claims registered
  BOOLEAN bFindInitialCR;
  BOOLEAN bLastCharCR;
};
UART_CHANNEL_VIEW T_UART_sChannelView(U8 u8Channel);
// TRUE while the start-up discard period runs.
BOOLEAN T_UART_bInDiscardPeriod();
// TRUE once the shutdown request has closed the ports.
BOOLEAN T_UART_bShutDown();
// Puts the task's state back as at load (tests; the task must not run and
// the ports must be closed).
void T_UART_vResetForTest();
// Asks the running task to leave its loop after the event it serves
// (tests: the unit's task never ends); whether the loop runs (its start
// steps done).
void T_UART_vRequestStop();
bool T_UART_bRunning();
