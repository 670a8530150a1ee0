// Every in-line test leaves the product's hook table in force.
#include "inlinetest/inlinetest_hooks.h"
#include "support/state_guard.h"

namespace {

const bool registered = test_state::add_check(test_state::Check{
    "an in-line test hook table installed: restore it with INLINETEST_vSetHooks(nullptr)",
    [] { return &INLINETEST_hooks() == &INLINETEST_defaultHooks(); }, [] { INLINETEST_vSetHooks(nullptr); }});

}  // namespace
