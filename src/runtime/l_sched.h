// Real-time priorities of the unit's threads, on the board and on a desktop.
//
// On the real board (the platform paths' root is "/") a thread asks for the
// FIFO policy at its priority, as the system is designed. On the simulated
// board the unit shares the machine with other programs, often other units:
// FIFO threads run by root would lock them out of their cores. There every
// thread keeps the ordinary policy and its priority becomes a nice value in
// the same order (a higher priority, a lower nice value), so the unit's own
// threads keep their order without starving anyone.
#pragma once

#include <pthread.h>

struct SCHED_CHOICE {
  int nPolicy;    // SCHED_FIFO or SCHED_OTHER
  int nPriority;  // the FIFO priority, 0 with SCHED_OTHER
  int nNice;      // the thread's nice value, 0 with SCHED_FIFO
};

// The choice for a priority (0 ordinary, 1 to 99 real-time; outside that
// range clamped) on the real board or the simulated one. Pure: the tests'
// mapping.
SCHED_CHOICE L_SCHED_choose(int nPriority, bool bRealBoard);

// True when the platform paths' root is "/": the unit runs on its board.
bool L_SCHED_bRealBoard();

// Applies the choice for nPriority to the calling thread: 0, or the errno of
// the system's refusal (no privilege), after which the thread runs with the
// ordinary policy (the caller logs it).
int L_SCHED_nApplySelf(int nPriority);

// The same for another thread. A nice value belongs to a kernel thread id,
// which another thread's handle does not give: on the simulated board the
// other thread gets the ordinary policy and keeps its nice value.
int L_SCHED_nApply(pthread_t thread, int nPriority);

// Fills a new thread's attributes for a real-time priority: TRUE when they
// now carry an explicit policy (the real board). On the simulated board they
// are left to inherit and the new thread applies its nice value itself.
bool L_SCHED_bSetAttributes(pthread_attr_t* pAttr, int nPriority);
