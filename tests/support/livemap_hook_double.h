// The double of the live depth map's hooks: the defaults, changed entry by
// entry by a test, back in force when the double ends.
#pragma once

#include "livemap/livemap_hooks.h"
#include "support/hook_double.h"

namespace test_support {

using LivemapHookDouble = HookDouble<LIVEMAP_HOOKS, LIVEMAP_defaultHooks, LIVEMAP_vSetHooks>;

}  // namespace test_support
