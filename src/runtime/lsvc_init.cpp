/*
 * Runs the six table initialisers in a fixed order; a new one belongs after those it needs.
 */
#include "runtime/lsvc_init.h"

#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"

void LSVC_vInitServiceTables() {
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  TIMER_Init();
  MBOX_Init();
  QUEUE_Init();
}
