// The serial-port facade: set-up sequence, half-duplex modes and the
// character time of a channel, over the driver of board/dd_uart.h.
#pragma once

#include "runtime/types.h"

enum UART_MODE : U8 {
  UART_OFF = 1,                   // transmit off, receive off
  UART_HALF_DUPLEX_RECEIVE = 2,   // transmit off, receive on
  UART_HALF_DUPLEX_TRANSMIT = 3,  // transmit on, receive off
  UART_FULL_DUPLEX = 4,           // both on
};

// Opens the channel, sets the rate (when not 0) and leaves it in half-duplex
// receive. Returns the character time in microseconds, 0 for rate 0.
// `bHalfDuplex` is not used: the owner of a full-duplex channel sets the mode.
U32 H_UART_u32Setup(U8 u8Port, U32 u32Baud, BOOLEAN bHalfDuplex);
// Changes the rate (when not 0); returns the character time, 0 for rate 0.
U32 H_UART_u32SetBaudRate(U8 u8Port, U32 u32BaudRate);
// Transmit and receive enables of the mode; any other value does nothing.
void H_UART_vSetMode(U8 u8Port, UART_MODE mode);
// Sends one byte.
void H_UART_vPutChar(U8 u8Port, BYTE c);
// The next received byte, widened (0xFF when none).
U16 H_UART_u16FetchRx(U8 u8Port);
// Closes the channel.
void H_UART_vShutdown(U8 u8Port);

// Microseconds per character at `u32Baud` (ten bit times), 0 for rate 0.
constexpr U32 H_UART_u32CharTime(U32 u32Baud) { return (u32Baud / 10) == 0 ? 0 : 1000000u / (u32Baud / 10); }
