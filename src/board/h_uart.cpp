/*
 * Translates channel calls into driver calls for opening, rate and enables. No state is kept here,
 * so each valid mode sets both enables outright.
 */
#include "board/h_uart.h"

#include "board/dd_uart.h"

U32 H_UART_u32Setup(U8 u8Port, U32 u32Baud, BOOLEAN /*bHalfDuplex*/) {
  DD_UART_vInit(u8Port);
  if (u32Baud != 0) DD_UART_vChangeBaudRate(u8Port, u32Baud);
  // Comes last, after the rate is set; to send, the owner must switch the mode with
  // H_UART_vSetMode.
  DD_UART_vTxRxEnable(u8Port, FALSE, TRUE);
  return H_UART_u32CharTime(u32Baud);
}

U32 H_UART_u32SetBaudRate(U8 u8Port, U32 u32BaudRate) {
  if (u32BaudRate == 0) return 0;
  DD_UART_vChangeBaudRate(u8Port, u32BaudRate);
  // At 9600 baud this is 960 characters a second, 1000000 / 960 = 1041 microseconds, rounded down.
  return H_UART_u32CharTime(u32BaudRate);
}

void H_UART_vSetMode(U8 u8Port, UART_MODE mode) {
  switch (mode) {
    case UART_OFF:
      DD_UART_vTxRxEnable(u8Port, FALSE, FALSE);
      break;
    case UART_HALF_DUPLEX_RECEIVE:
      DD_UART_vTxRxEnable(u8Port, FALSE, TRUE);
      break;
    case UART_HALF_DUPLEX_TRANSMIT:
      DD_UART_vTxRxEnable(u8Port, TRUE, FALSE);
      break;
    case UART_FULL_DUPLEX:
      DD_UART_vTxRxEnable(u8Port, TRUE, TRUE);
      break;
    default:
      break;
  }
}

void H_UART_vPutChar(U8 u8Port, BYTE c) {
  // The board's transmit buffer is never full; the wait is kept for boards whose is.
  while (DD_UART_bTxBufferEmpty(u8Port) == FALSE) {
  }
  DD_UART_vSendByte(u8Port, c);
}

U16 H_UART_u16FetchRx(U8 u8Port) { return DD_UART_u8Getch(u8Port); }

void H_UART_vShutdown(U8 u8Port) { DD_UART_vKill(u8Port); }
