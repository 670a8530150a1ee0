// Every navdata test leaves the store's hook table in force.
#include "navdata/navdata_hooks.h"
#include "support/state_guard.h"

namespace {

const bool registered = test_state::add_check(
    test_state::Check{"a navdata hook table installed: restore it with NAVDATA_vSetHooks(nullptr)",
                      [] { return &NAVDATA_hooks() == &NAVDATA_defaultHooks(); }, [] { NAVDATA_vSetHooks(nullptr); }});

}  // namespace
