// Driver of the unit's three serial channels (0 to 2).
//
// Each channel is opened in raw 8-bit mode; one reader thread per channel
// moves received bytes into a 256-byte ring (at most 255 held) and signals the
// channel's receive semaphore once per byte. Bytes are written straight to the
// device. The ring has one producer (the reader) and one consumer (the
// serial-port task) and needs no lock: only the reader writes `putidx`, only
// the consumer writes `getidx`.
//
// Every call with a channel above 2 does nothing and gives the answer its
// comment names for that case.
#pragma once

#include <pthread.h>

#include <atomic>

#include "runtime/lsvc.h"
#include "runtime/types.h"

struct UART_INFO {
  const char* dev_name;              // the device path of the unit
  int dev_handle;                    // open descriptor; 0 or less means closed
  SEMA receive_sema;                 // signalled for each received byte
  std::atomic<BOOLEAN> xmit_enable;  // bytes are written only while TRUE
  pthread_t uart_read_thread;        // the reader, 0 when none runs
  std::atomic<U32> getidx;           // next byte to take (consumer side)
  std::atomic<U32> putidx;           // next free slot (producer side)
  volatile U8 qbuffer[256];          // the receive ring
};

struct XLAT_BAUD {
  int baudrate;
  int baudbits;
};

inline constexpr U8 UART_CHANNELS = 3;

// Opens and configures the channel and starts its reader thread.
void DD_UART_vInit(U8 u8Port);
// The next received byte; 0xFF when the ring is empty or the channel invalid.
U8 DD_UART_u8Getch(U8 u8Port);
// TRUE when the channel is open and its ring is not empty.
BOOLEAN DD_UART_bRxCharAvail(U8 u8Port);
// Writes one byte when transmit is enabled and the channel open; else drops it.
void DD_UART_vSendByte(U8 u8Port, U8 u8Data);
// Bytes still waiting in the kernel's output queue; 0 for an invalid or closed channel.
U32 DD_UART_u32FetchTxCount(U8 u8Port);
// TRUE when the output queue is empty, and for an invalid or closed channel.
BOOLEAN DD_UART_bTxComplete(U8 u8Port);
BOOLEAN DD_UART_bIsTxShifterEmpty(U8 u8Port);
// Sets xmit_enable, then (channel open) the receiver-enable flag CREAD.
void DD_UART_vTxRxEnable(U8 u8Port, BOOLEAN bTxEnable, BOOLEAN bRxEnable);
// Input and output speed to the rate's code; an unsupported rate changes nothing.
void DD_UART_vChangeBaudRate(U8 u8Port, U32 u32BaudRate);
// Wakes and ends the reader thread, then closes the device.
void DD_UART_vKill(U8 u8Port);
// Fixed answers of this board.
BOOLEAN DD_UART_bTxBufferEmpty(U8 u8Port);
U8 DD_UART_u8GetRxStatus(U8 u8Port);
U32 DD_UART_u32ReadReceiveError(U8 u8Port);
BOOLEAN DD_UART_bIsRxIntEnabled(U8 u8Port);

// The terminal speed code of a supported rate, -1 for any other.
int DD_UART_nBaudBits(U32 u32BaudRate);

// The channel records (tests read the ring indexes).
UART_INFO* DD_UART_psInfo(U8 u8Port);
