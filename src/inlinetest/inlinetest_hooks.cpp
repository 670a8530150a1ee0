/*
 * Holds the table of calls in force behind one atomic pointer, which starts out at constant
 * defaults that only log, so a lookup made before any installation still finds functions to call.
 */
#include "inlinetest/inlinetest_hooks.h"

#include <atomic>

#include "runtime/l_utils.h"

namespace {

void no_chart_task() { log_me("in-line test: no chart task to stop"); }
void no_live_map() { log_me("in-line test: no live map to stop"); }

const INLINETEST_HOOKS kDefaults = {
    .stopChartTask = no_chart_task,
    .stopLiveMap = no_live_map,
};

std::atomic<const INLINETEST_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const INLINETEST_HOOKS& INLINETEST_hooks() { return *s_hooks.load(); }
void INLINETEST_vSetHooks(const INLINETEST_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const INLINETEST_HOOKS& INLINETEST_defaultHooks() { return kDefaults; }
