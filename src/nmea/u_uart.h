// The client side of the serial-port task (nmea/t_uart.h), callable from any
// task. The requests are posted to the task's mailbox ("TURT") and carried
// out later in mailbox order; their callers do not learn about refusals.
#pragma once

#include "runtime/lsvc.h"
#include "runtime/types.h"

// Owns the channel if it is free. FALSE above channel 2 or when the
// serial-port task is not running.
BOOLEAN U_UART_bAllocateChannel(U8 u8Port);
// A conditional claim by trigger character signalling `semaphore`, or with
// semaphore -1 a take of the channel whatever its state.
BOOLEAN U_UART_bRegisterForChannel(U8 u8Port, BYTE byteMatchChar, SEMA semaphore);
// Gives the channel up; it returns to 4800 baud (bForce4800) or its initial rate.
BOOLEAN U_UART_bReleaseChannel(U8 u8Port, BOOLEAN bForce4800);
BOOLEAN U_UART_bChangeBaudRate(U8 u8Port, U32 u32BaudRate);
// Queues nSize bytes in order, waiting for room while the queue is full (no
// time limit; the serial-port task drains it). FALSE only above channel 2;
// TRUE for nSize <= 0, which queues nothing.
BOOLEAN U_UART_bTransmitData(U8 u8Port, const char* pcData, int nSize);
