// A test that reads the unit's screens against texts drawn here by the text
// engine: the service tables on the host clock, the database, the colour
// table and the engine fresh for each test, and put back after it.
#pragma once

#include <gtest/gtest.h>

#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "support/svc_fixture.h"

namespace test_support {

class TextScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    init_service_tables(nullptr, Clock::AsIs);
    H_DATABASE_vInit();
    COLOR_vResetForTests();
    G_TRUETYPE_vResetForTests();
    ASSERT_TRUE(G_TRUETYPE_bInit());
  }
  void TearDown() override {
    G_TRUETYPE_vResetForTests();
    COLOR_vResetForTests();
    end_virtual_clock();
  }
};

}  // namespace test_support
