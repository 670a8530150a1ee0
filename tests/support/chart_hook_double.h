// The double of the chart area's hooks: the defaults, changed entry by
// entry by a test, back in force when the double ends.
#pragma once

#include "chart/chart_hooks.h"
#include "support/hook_double.h"

namespace test_support {

using ChartHookDouble = HookDouble<CHART_HOOKS, CHART_defaultHooks, CHART_vSetHooks>;

}  // namespace test_support
