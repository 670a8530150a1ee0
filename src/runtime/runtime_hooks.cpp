/*
 * Holds the hook table in force behind one atomic pointer, which a lookup dereferences and an
 * install swaps.
 */
#include "runtime/runtime_hooks.h"

#include <atomic>

namespace {

void nothing() {}
void no_backlight(U32) {}

constexpr RUNTIME_HOOKS kDefaults = {
    .vDumpServiceTables = nothing,
    .vSetupBacklight = no_backlight,
};

// Constant-initialized, so static constructors in other files already find the defaults here.
std::atomic<const RUNTIME_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const RUNTIME_HOOKS& RUNTIME_hooks() { return *s_hooks.load(); }
void RUNTIME_vSetHooks(const RUNTIME_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const RUNTIME_HOOKS& RUNTIME_defaultHooks() { return kDefaults; }
