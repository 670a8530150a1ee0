#include "board/dd_uart.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "board/sim_serial.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"

namespace {

UART_INFO uart_info[UART_CHANNELS] = {
    {"/dev/ttyO4", 0, SEMA_RECEIVE_RDY_UART0, TRUE, 0, 0, 0, {}},
    {"/dev/ttyO5", 0, SEMA_RECEIVE_RDY_UART1, TRUE, 0, 0, 0, {}},
    {"/dev/ttyO3", 0, SEMA_RECEIVE_RDY_UART2, TRUE, 0, 0, 0, {}},
};

const XLAT_BAUD xbtable[] = {
    {300, B300},     {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// What the reader of a channel needs to be stopped: the channel's record in
// uart_info says nothing of it. Guarded by s_reader_mutex.
struct READER_CONTROL {
  int wake_fd = -1;      // eventfd that wakes the reader out of its wait
  bool stop = false;     // the reader must end
  bool running = false;  // a reader thread is alive
  int fd = -1;           // the descriptor the reader reads
};
pthread_mutex_t s_reader_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t s_reader_ended = PTHREAD_COND_INITIALIZER;
READER_CONTROL s_reader[UART_CHANNELS];

bool valid(U8 u8Port) { return u8Port < UART_CHANNELS; }

bool stop_requested(U8 port) {
  pthread_mutex_lock(&s_reader_mutex);
  const bool stop = s_reader[port].stop;
  pthread_mutex_unlock(&s_reader_mutex);
  return stop;
}

// The reader of one channel: one byte at a time into the ring.
void* DD_UART_ReadThread(void* arg) {
  UART_INFO* info = static_cast<UART_INFO*>(arg);
  const U8 port = static_cast<U8>(info - uart_info);
  pthread_mutex_lock(&s_reader_mutex);
  const int fd = s_reader[port].fd;
  const int wake_fd = s_reader[port].wake_fd;
  pthread_mutex_unlock(&s_reader_mutex);

  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    if (svc_clock::poll_until(fds, 2, svc_clock::kNever) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((fds[1].revents & POLLIN) || stop_requested(port)) break;
    const U32 put = info->putidx.load(std::memory_order_relaxed);
    U8 byte = 0;
    const ssize_t got = read(fd, &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    info->qbuffer[put] = byte;
    const U32 next = (put + 1) % 256;
    // Ring full: wait for the consumer, so that no byte is dropped or overwritten.
    bool stopped = false;
    while (next == info->getidx.load(std::memory_order_acquire)) {
      if (stop_requested(port)) {
        stopped = true;
        break;
      }
      svc_clock::svc_usleep(1);
    }
    if (stopped) break;
    info->putidx.store(next, std::memory_order_release);
    L_SEMA_Signal(info->receive_sema);
  }

  pthread_mutex_lock(&s_reader_mutex);
  info->uart_read_thread = 0;
  s_reader[port].running = false;
  svc_clock::notify(&s_reader_ended);
  pthread_mutex_unlock(&s_reader_mutex);
  return nullptr;
}

// Applies `t` to an open channel and lets the simulated board follow.
bool apply(U8 u8Port, const termios& t) {
  if (tcsetattr(uart_info[u8Port].dev_handle, TCSANOW, &t) != 0) return false;
  sim_serial::line_changed(u8Port);
  return true;
}

}  // namespace

int DD_UART_nBaudBits(U32 u32BaudRate) {
  for (const XLAT_BAUD& row : xbtable) {
    if (static_cast<U32>(row.baudrate) == u32BaudRate) return row.baudbits;
  }
  return -1;
}

UART_INFO* DD_UART_psInfo(U8 u8Port) { return valid(u8Port) ? &uart_info[u8Port] : nullptr; }

void DD_UART_vInit(U8 u8Port) {
  if (!valid(u8Port)) return;
  UART_INFO* info = &uart_info[u8Port];
  if (info->dev_handle <= 0) {
    std::string path = path_map::map(info->dev_name);
    if (sim_serial::needs_line(u8Port, path)) sim_serial::provide(u8Port, info->dev_name);
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd <= 0) {
      // A descriptor of 0 would read as "closed": keep the channel closed.
      if (fd == 0) close(fd);
      info->dev_handle = fd == 0 ? -1 : fd;
      log_me("uart %d: open %s failed, %s", u8Port, path.c_str(), strerror(errno));
      return;
    }
    info->dev_handle = fd;
  }

  termios t{};
  if (tcgetattr(info->dev_handle, &t) != 0) return;
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag &= (CBAUD | CBAUDEX);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  apply(u8Port, t);

  pthread_mutex_lock(&s_reader_mutex);
  READER_CONTROL& rc = s_reader[u8Port];
  const bool start = !rc.running;
  if (start) {
    if (rc.wake_fd < 0) rc.wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    U64 drained = 0;
    while (read(rc.wake_fd, &drained, sizeof drained) > 0) {
    }
    rc.stop = false;
    rc.fd = info->dev_handle;
    rc.running = true;
  }
  pthread_mutex_unlock(&s_reader_mutex);
  if (start) {
    // The handle is stored under the reader lock, which the reader takes to
    // clear it when it ends: a reader that ends at once cannot be overtaken
    // by the store of its own handle.
    pthread_mutex_lock(&s_reader_mutex);
    info->uart_read_thread = L_UTILS_threadCreateSimpleThread("uart", DD_UART_ReadThread, info);
    if (info->uart_read_thread == 0) rc.running = false;
    pthread_mutex_unlock(&s_reader_mutex);
  }
}

U8 DD_UART_u8Getch(U8 u8Port) {
  if (!valid(u8Port)) return 0xFF;
  UART_INFO* info = &uart_info[u8Port];
  const U32 get = info->getidx.load(std::memory_order_relaxed);
  if (get == info->putidx.load(std::memory_order_acquire)) return 0xFF;
  const U8 byte = info->qbuffer[get];
  // The slot is free again only once the byte has been copied.
  info->getidx.store((get + 1) % 256, std::memory_order_release);
  return byte;
}

BOOLEAN DD_UART_bRxCharAvail(U8 u8Port) {
  if (!valid(u8Port)) return FALSE;
  const UART_INFO* info = &uart_info[u8Port];
  if (info->dev_handle <= 0) return FALSE;
  const U32 held = (info->putidx.load(std::memory_order_acquire) - info->getidx.load()) & 0xFF;
  return held != 0 ? TRUE : FALSE;
}

void DD_UART_vSendByte(U8 u8Port, U8 u8Data) {
  if (!valid(u8Port)) return;
  UART_INFO* info = &uart_info[u8Port];
  if (info->xmit_enable.load() != TRUE || info->dev_handle <= 0) return;
  sim_serial::unit_sending(u8Port);
  ssize_t w = 0;
  while ((w = write(info->dev_handle, &u8Data, 1)) < 0 && errno == EINTR) {
  }
  if (w != 1) sim_serial::unit_not_sent(u8Port);
}

U32 DD_UART_u32FetchTxCount(U8 u8Port) {
  if (!valid(u8Port) || uart_info[u8Port].dev_handle <= 0) return 0;
  int pending = 0;
  if (ioctl(uart_info[u8Port].dev_handle, TIOCOUTQ, &pending) != 0 || pending < 0) return 0;
  return static_cast<U32>(pending);
}

BOOLEAN DD_UART_bTxComplete(U8 u8Port) { return DD_UART_u32FetchTxCount(u8Port) == 0 ? TRUE : FALSE; }

BOOLEAN DD_UART_bIsTxShifterEmpty(U8 u8Port) { return DD_UART_bTxComplete(u8Port); }

void DD_UART_vTxRxEnable(U8 u8Port, BOOLEAN bTxEnable, BOOLEAN bRxEnable) {
  if (!valid(u8Port)) return;
  UART_INFO* info = &uart_info[u8Port];
  info->xmit_enable.store(bTxEnable);
  if (info->dev_handle <= 0) return;
  termios t{};
  if (tcgetattr(info->dev_handle, &t) != 0) return;
  if (bRxEnable) {
    t.c_cflag |= CREAD;
  } else {
    t.c_cflag &= ~static_cast<tcflag_t>(CREAD);
  }
  apply(u8Port, t);
}

void DD_UART_vChangeBaudRate(U8 u8Port, U32 u32BaudRate) {
  if (!valid(u8Port) || uart_info[u8Port].dev_handle <= 0) return;
  const int bits = DD_UART_nBaudBits(u32BaudRate);
  if (bits < 0) return;
  termios t{};
  if (tcgetattr(uart_info[u8Port].dev_handle, &t) != 0) return;
  cfsetispeed(&t, static_cast<speed_t>(bits));
  cfsetospeed(&t, static_cast<speed_t>(bits));
  apply(u8Port, t);
}

void DD_UART_vKill(U8 u8Port) {
  if (!valid(u8Port)) return;
  UART_INFO* info = &uart_info[u8Port];
  // Wake the reader and wait for its end before the descriptor goes: a read
  // blocked on a closed descriptor would never return, and a reused number
  // would feed another file into this ring.
  pthread_mutex_lock(&s_reader_mutex);
  READER_CONTROL& rc = s_reader[u8Port];
  if (rc.running) {
    rc.stop = true;
    const U64 one = 1;
    if (write(rc.wake_fd, &one, sizeof one) < 0) {
    }
    while (rc.running) svc_clock::wait(&s_reader_ended, &s_reader_mutex);
  }
  rc.fd = -1;
  pthread_mutex_unlock(&s_reader_mutex);
  if (info->dev_handle > 0) close(info->dev_handle);
  info->dev_handle = 0;
}

BOOLEAN DD_UART_bTxBufferEmpty(U8) { return TRUE; }
U8 DD_UART_u8GetRxStatus(U8) { return 0; }
U32 DD_UART_u32ReadReceiveError(U8) { return 0; }
BOOLEAN DD_UART_bIsRxIntEnabled(U8) { return TRUE; }
