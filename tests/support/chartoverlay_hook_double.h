// The double of the navigation overlay's hooks: the defaults, changed entry
// by entry by a test, back in force when the double ends.
#pragma once

#include "chartoverlay/chartoverlay_hooks.h"
#include "support/hook_double.h"

namespace test_support {

using ChartoverlayHookDouble = HookDouble<CHARTOVERLAY_HOOKS, CHARTOVERLAY_defaultHooks, CHARTOVERLAY_vSetHooks>;

}  // namespace test_support
