#include "unit/unit_hooks.h"

#include <atomic>

#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "sonar/h_coproc.h"

namespace {

// ---- Start-up ----
ERC start_task(TASK id) {
  if (id < 1 || id > ntasks || task_disabled[static_cast<size_t>(id - 1)].load() != FALSE) return 0;
  return L_TASK_Start(id);
}
BOOLEAN transducer_connected() {
  if (opt_fake_transducer.load() != FALSE) return FALSE;
  H_COPROC_vInitialize();
  return H_COPROC_bCoprocessorReady();
}
ERC no_adc_task(TASK) { return 0; }
const char* flash_blank() { return "MoviNAND Blank"; }
const char* no_chart_number() { return "----"; }
U32 no_chart_version() { return 0; }
BOOLEAN no_readouts() { return FALSE; }

const UNIT_HOOKS kDefaults = {
    .startTask = start_task,
    .startAdcTask = no_adc_task,
    .transducerConnected = transducer_connected,
    .coprocInitialize = H_COPROC_vInitialize,
    .flashStateText = flash_blank,
    .chartDataNumber = no_chart_number,
    .chartDataVersion = no_chart_version,
    .registerSelfTestReadouts = no_readouts,
};

std::atomic<const UNIT_HOOKS*> s_pHooks{&kDefaults};

}  // namespace

const UNIT_HOOKS& UNIT_hooks() { return *s_pHooks.load(); }

void UNIT_vSetHooks(const UNIT_HOOKS* pHooks) { s_pHooks.store(pHooks != nullptr ? pHooks : &kDefaults); }

const UNIT_HOOKS& UNIT_defaultHooks() { return kDefaults; }
