#include "runtime/l_sched.h"

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/path_map.h"

SCHED_CHOICE L_SCHED_choose(int nPriority, bool bRealBoard) {
  if (nPriority <= 0) return {SCHED_OTHER, 0, 0};
  if (nPriority > 99) nPriority = 99;
  if (bRealBoard) return {SCHED_FIFO, nPriority, 0};
  // 1 to 99 onto nice -1 to -10: the order kept, nothing near the top of the
  // machine's range.
  return {SCHED_OTHER, 0, -1 - (nPriority - 1) * 9 / 98};
}

bool L_SCHED_bRealBoard() { return path_map::root() == "/"; }

int L_SCHED_nApplySelf(int nPriority) {
  const SCHED_CHOICE c = L_SCHED_choose(nPriority, L_SCHED_bRealBoard());
  sched_param sp{};
  sp.sched_priority = c.nPriority;
  int rc = pthread_setschedparam(pthread_self(), c.nPolicy, &sp);
  // Priority 0 leaves the nice value the thread inherited (a unit started
  // under "nice" stays there).
  if (rc == 0 && c.nNice != 0) {
    // PRIO_PROCESS with a thread id sets that one thread's nice value.
    const id_t tid = static_cast<id_t>(syscall(SYS_gettid));
    if (setpriority(PRIO_PROCESS, tid, c.nNice) != 0) rc = errno;
  }
  if (rc != 0 && nPriority > 0) {
    sched_param ordinary{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &ordinary);
  }
  return rc;
}

int L_SCHED_nApply(pthread_t thread, int nPriority) {
  if (pthread_equal(thread, pthread_self()) != 0) return L_SCHED_nApplySelf(nPriority);
  const SCHED_CHOICE c = L_SCHED_choose(nPriority, L_SCHED_bRealBoard());
  sched_param sp{};
  sp.sched_priority = c.nPriority;
  return pthread_setschedparam(thread, c.nPolicy, &sp);
}

bool L_SCHED_bSetAttributes(pthread_attr_t* pAttr, int nPriority) {
  const SCHED_CHOICE c = L_SCHED_choose(nPriority, L_SCHED_bRealBoard());
  if (c.nPolicy != SCHED_FIFO) return false;
  sched_param sp{};
  sp.sched_priority = c.nPriority;
  pthread_attr_setinheritsched(pAttr, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(pAttr, SCHED_FIFO);
  pthread_attr_setschedparam(pAttr, &sp);
  return true;
}
