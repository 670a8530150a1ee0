/*
 * Carries out start-up steps on behalf of the start-up task, using the system database as the
 * meeting point. The early tasks are started one by one, each awaited through the item it
 * publishes; later the default transducer and the system state are written and each published
 * mailbox is told to run. That second stage needs the ping and process tasks to have been started
 * already, because it waits for their items without a timeout.
 */
#include "app/start_hooks.h"

#include "app/roster.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/s_transducer.h"

std::atomic<BOOLEAN> bStartupTaskInitialized{FALSE};

void START_vInitDatabase() { H_DATABASE_vInit(); }

void START_vSetupPlatform() {}

void START_vInitConversion() {}

bool START_bAwaitStartupTask() {
  return ROSTER_bBuilt(STARTTASK) && !task_disabled[STARTTASK - 1].load();
}

namespace {

// The tasks the start-up task starts itself, with the item each publishes
// (0: the task publishes none and is not awaited).
struct EarlyTask {
  TASK id;
  FOURCHARID mailbox_item;
};
// Array order is start order, and each wait holds up the rest: VIEWTASK is not started until
// "TDSP" is found.
constexpr EarlyTask kEarlyTasks[] = {
    {DISPTASK, FOURCC("TDSP")}, {VIEWTASK, FOURCC("TVUE")},  {ADCTASK, 0},
    {VIEWKEYTASK, FOURCC("TVKY")}, {NVRTASK, FOURCC("TNVR")}, {KBDTASK, FOURCC("TKBD")},
    {MENUTASK, FOURCC("TMNU")},
};

}  // namespace

void START_vStartupTaskStarts() {
  for (const EarlyTask& t : kEarlyTasks) {
    // ROSTER_eStart returns 0 for skipped tasks as well, so without this test the loop below would
    // wait for ever for an item nobody publishes.
    if (!ROSTER_bBuilt(t.id) || task_disabled[t.id - 1].load()) continue;
    if (ROSTER_eStart(t.id) != 0) continue;
    while (t.mailbox_item != 0 && !H_DATABASE_bFetch(t.mailbox_item, nullptr, nullptr, nullptr)) {
      svc_clock::svc_usleep(1000);
    }
  }
}

void START_vRunSystemStandIn() {
  constexpr U32 kStateNormalRun = 3;
  const struct {
    TASK id;
    FOURCHARID item;
  } awaited[] = {{PINGTASK, FOURCC("TPNG")}, {PROCESSTASK, FOURCC("TSNR")}};
  for (const auto& t : awaited) {
    if (!ROSTER_bBuilt(t.id) || task_disabled[t.id - 1].load()) continue;
    while (!H_DATABASE_bFetch(t.item, nullptr, nullptr, nullptr)) svc_clock::svc_usleep(1000);
  }
  // The first-boot default of the transducer, which the transducer detection
  // would otherwise set: the model's default, weakly owned so that a
  // persisted choice wins.
  if (!H_DATABASE_bFetch(FOURCC("SSTS"), nullptr, nullptr, nullptr)) {
    H_DATABASE_bUpdateEverythingU32(FOURCC("SSTS"), S_TRANSDUCER_u32GetDefaultTransducer(), P_DEFAULT_SETTING,
                                    D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // Written before the messages go out, so a task that handles CMD_ID_RUN_SYSTEM already finds the
  // state at 3.
  H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), kStateNormalRun, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = 'T';
  // Each item whose code begins with 'T' is taken to hold a mailbox number, so other data must not
  // be stored under such a code.
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    msg->Cmd = CMD_ID_RUN_SYSTEM;
    // Each mailbox gets its own allocation, freed here only when the send fails; after a
    // successful send the message belongs to the receiving side.
    if (L_MBOX_Send(static_cast<MBOX>(walk.data.u32Val), &msg->msghdr, NORMAL_PRIORITY, 0) != 0) H_MEMORY_vFree(msg);
  }
  log_me("system started (state %u)", kStateNormalRun);
}
