// Every vendorkit test leaves the kit's hook table in force.
#include "support/state_guard.h"
#include "vendorkit/vendorkit_hooks.h"

namespace {

const bool registered = test_state::add_check(test_state::Check{
    "a vendorkit hook table installed: restore it with VENDORKIT_vSetHooks(nullptr)",
    [] { return &VENDORKIT_hooks() == &VENDORKIT_defaultHooks(); }, [] { VENDORKIT_vSetHooks(nullptr); }});

}  // namespace
