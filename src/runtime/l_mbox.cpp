#include "runtime/l_mbox.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"

namespace {

// The acknowledgement state of a queued or received message
// (MsgHeader::u32AckState). A send sets ACK_SIGNAL. A sender whose timed wait
// for the acknowledgement fails moves it to ACK_ABANDONED; the acknowledger
// moves it to ACK_DONE. Whichever of the two comes second learns what the
// other did: a late acknowledger frees the abandoned block and signals
// nothing, a sender that finds ACK_DONE knows the signal is on its way and
// takes it, so it cannot satisfy a later wait.
enum ACK_STATE : U32 {
  ACK_SIGNAL = 0,     // the acknowledger signals the semaphore and hands the block back
  ACK_ABANDONED = 1,  // the sender stopped waiting: the acknowledger frees the block
  ACK_DONE = 2,       // acknowledged: the block is the sender's again
};

std::atomic_ref<U32> ack_state(MsgHeader* msg) { return std::atomic_ref<U32>(msg->u32AckState); }

std::array<MBOX_INFO, nmboxes> s_mboxes{};
std::atomic<bool> s_bMboxInitialized{false};
std::mutex s_initMutex;

MBOX_INFO* mbox_info(MBOX mbox) {
  if (!s_bMboxInitialized.load(std::memory_order_acquire)) return nullptr;
  if (mbox < 1 || mbox > static_cast<MBOX>(nmboxes)) return nullptr;
  return &s_mboxes[static_cast<size_t>(mbox - 1)];
}

int lock_word(const pthread_mutex_t& m) { return m.__data.__lock; }

// Takes the head; MboxMutex held.
MSGHEADER* take_head(MBOX_INFO& info) {
  MsgHeader* msg = info.MboxHeadPtr;
  if (msg != nullptr) {
    info.MboxHeadPtr = msg->MsgNext;
    msg->MsgNext = nullptr;
  }
  return msg;
}

// Receive with an optional absolute deadline.
MSGHEADER* receive_wait(MBOX mbox, bool timed, U64 deadline_ns) {
  MBOX_INFO* info = mbox_info(mbox);
  if (info == nullptr) return nullptr;
  pthread_mutex_lock(&info->MboxMutex);
  MSGHEADER* msg = take_head(*info);
  while (msg == nullptr) {
    // A task asked to end leaves at its waits of the service layer.
    if (TASK_bTerminateRequested()) {
      pthread_mutex_unlock(&info->MboxMutex);
      TASK_vExitSelf();
    }
    L_TASK_Deactivate();
    bool woken = true;
    if (timed) {
      woken = svc_clock::wait_until(&info->MboxCond, &info->MboxMutex, deadline_ns);
    } else {
      svc_clock::wait(&info->MboxCond, &info->MboxMutex);
    }
    L_TASK_Activate();
    msg = take_head(*info);
    if (!woken) break;
  }
  pthread_mutex_unlock(&info->MboxMutex);
  return msg;
}

enum class AckWait { Forever, Ticks, Seconds };

// The common path of the waiting sends: clear a stale signal, send, wait.
ERC send_wait(MBOX mbox, MSGHEADER* msg, PRIORITY priority, SEMA ack, AckWait how, U32 limit) {
  L_SEMA_SetPending(ack);
  ERC rc = L_MBOX_Send(mbox, msg, priority, ack);
  if (rc != 0) return rc;
  switch (how) {
    case AckWait::Forever:
      rc = L_SEMA_Wait(ack);
      break;
    case AckWait::Ticks:
      rc = L_SEMA_WaitTicks(ack, limit);
      break;
    case AckWait::Seconds:
      rc = L_SEMA_WaitSeconds(ack, static_cast<S32>(std::min<U32>(limit, 0x7FFFFFFF)));
      break;
  }
  if (rc == 0) return 0;
  // No acknowledgement seen: give the message up to the receiver, unless its
  // acknowledgement is already committed.
  U32 expected = ACK_SIGNAL;
  if (ack_state(msg).compare_exchange_strong(expected, ACK_ABANDONED)) return rc;
  // The receiver acknowledged between the time-out and now: its signal is on
  // the way (or there). Take it, so that it cannot end a later wait, and
  // report the acknowledgement.
  L_SEMA_Wait(ack);
  return 0;
}

}  // namespace

void MBOX_Init() {
  std::lock_guard<std::mutex> guard(s_initMutex);
  if (s_bMboxInitialized.load(std::memory_order_acquire)) {
    // Again (a test program running many tests): empty and unbind them all.
    // Messages still queued are dropped as they are; their blocks stay taken.
    for (MBOX_INFO& info : s_mboxes) {
      pthread_mutex_lock(&info.MboxMutex);
      info.MboxHeadPtr = nullptr;
      info.MboxSemaphore = 0;
      pthread_mutex_unlock(&info.MboxMutex);
    }
    return;
  }
  for (MBOX_INFO& info : s_mboxes) {
    info.MboxHeadPtr = nullptr;
    info.MboxSemaphore = 0;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&info.MboxMutex, &attr);
    pthread_mutexattr_destroy(&attr);
    svc_clock::cond_init(&info.MboxCond);
  }
  s_bMboxInitialized.store(true, std::memory_order_release);
}

ERC L_MBOX_DefineSema(MBOX mbox, SEMA sema) {
  MBOX_INFO* info = mbox_info(mbox);
  if (info == nullptr) return -lsMBOX_INVALID;
  if (sema < 0 || sema > static_cast<SEMA>(nsemas)) return -lsSEMA_INVALID;
  pthread_mutex_lock(&info->MboxMutex);
  info->MboxSemaphore = sema;
  pthread_mutex_unlock(&info->MboxMutex);
  return 0;
}

ERC L_MBOX_Send(MBOX mbox, MSGHEADER* msg, PRIORITY priority, SEMA ack) {
  MBOX_INFO* info = mbox_info(mbox);
  if (info == nullptr || msg == nullptr) return -lsMBOX_INVALID;
  msg->sema = ack;
  msg->MsgPriority = priority;
  msg->task = L_TASK_GetID(0);
  ack_state(msg).store(ACK_SIGNAL, std::memory_order_relaxed);  // published by the mutex

  pthread_mutex_lock(&info->MboxMutex);
  MsgHeader* head = info->MboxHeadPtr;
  if (head == nullptr) {
    // Empty to non-empty: the only change that wakes the owner.
    msg->MsgNext = nullptr;
    info->MboxHeadPtr = msg;
    if (info->MboxSemaphore != 0) L_SEMA_Signal(info->MboxSemaphore);
    svc_clock::notify(&info->MboxCond);
  } else if (priority < head->MsgPriority) {
    msg->MsgNext = head;
    info->MboxHeadPtr = msg;
  } else {
    // After the last message of the same or a more urgent priority: arrival
    // order holds among equals.
    MsgHeader* at = head;
    while (at->MsgNext != nullptr && at->MsgNext->MsgPriority <= priority) at = at->MsgNext;
    msg->MsgNext = at->MsgNext;
    at->MsgNext = msg;
  }
  pthread_mutex_unlock(&info->MboxMutex);
  return 0;
}

ERC L_MBOX_SendWait(MBOX mbox, MSGHEADER* msg, PRIORITY priority, SEMA ack) {
  return send_wait(mbox, msg, priority, ack, AckWait::Forever, 0);
}

ERC L_MBOX_SendWaitTicks(MBOX mbox, MSGHEADER* msg, PRIORITY priority, SEMA ack, TICKS ticks) {
  return send_wait(mbox, msg, priority, ack, AckWait::Ticks, ticks);
}

ERC L_MBOX_SendWaitSeconds(MBOX mbox, MSGHEADER* msg, PRIORITY priority, SEMA ack, U32 seconds) {
  return send_wait(mbox, msg, priority, ack, AckWait::Seconds, seconds);
}

MSGHEADER* L_MBOX_Receive(MBOX mbox) {
  MBOX_INFO* info = mbox_info(mbox);
  if (info == nullptr) return nullptr;
  pthread_mutex_lock(&info->MboxMutex);
  MSGHEADER* msg = take_head(*info);
  pthread_mutex_unlock(&info->MboxMutex);
  return msg;
}

MSGHEADER* L_MBOX_ReceiveWait(MBOX mbox) { return receive_wait(mbox, false, 0); }

MSGHEADER* L_MBOX_ReceiveWaitTicks(MBOX mbox, TICKS ticks) {
  return receive_wait(mbox, true, svc_clock::mono_ns() + static_cast<U64>(ticks) * 1000000u);
}

MSGHEADER* L_MBOX_ReceiveWaitSeconds(MBOX mbox, U32 seconds) {
  return receive_wait(mbox, true, svc_clock::mono_ns() + static_cast<U64>(seconds) * 1000000000u);
}

ERC L_MBOX_AckMessage(MSGHEADER* msg) {
  if (msg == nullptr) return -lsSEMA_INVALID;
  // Read before the hand-over: from then on the block is the sender's.
  const SEMA sema = msg->sema;
  if (ack_state(msg).exchange(ACK_DONE) == ACK_ABANDONED) {
    H_MEMORY_vFree(msg);
    return 0;
  }
  return L_SEMA_Signal(sema);
}

void L_MBOX_Debug() {
  log_me("mbox information (%d total)", static_cast<int>(nmboxes));
  if (!s_bMboxInitialized.load(std::memory_order_acquire)) return;
  for (size_t i = 0; i < s_mboxes.size(); ++i) {
    MBOX_INFO& info = s_mboxes[i];
    const int lock = lock_word(info.MboxMutex);  // as found, before the dump takes it
    pthread_mutex_lock(&info.MboxMutex);
    const SEMA sema = info.MboxSemaphore;
    log_me("  %02d %s: sema #%d (%s) mutex.lock %d", static_cast<int>(i + 1), get_mailbox_name(static_cast<U32>(i + 1)),
           sema, get_semaphore_name(static_cast<U32>(sema)), lock);
    int position = 1;
    for (const MsgHeader* msg = info.MboxHeadPtr; msg != nullptr; msg = msg->MsgNext, ++position) {
      log_me("    msg #%d: sema %d (%s) priority %d task %d (%s)", position, msg->sema,
             get_semaphore_name(static_cast<U32>(msg->sema)), msg->MsgPriority, msg->task,
             get_task_name(static_cast<U32>(msg->task)));
    }
    pthread_mutex_unlock(&info.MboxMutex);
  }
}
