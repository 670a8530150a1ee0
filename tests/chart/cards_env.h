// What the chart card tests share: a card in slot 0 and the flash of the
// test's own root, chart and port files written there, the chart hooks
// through a double that records the calls of the card set-up, and the chart
// statics back at their start values around every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "chart/chart_hooks.h"
#include "chart/t_chart_cards.h"
#include "chart/t_chart_readb.h"
#include "chart/t_chart_state.h"
#include "chart_env.h"
#include "runtime/h_database.h"
#include "support/chart_hook_double.h"
#include "vc2_writer.h"

namespace cards_test {

// The chart task's statics.
using namespace t_chart;

using ChartHookDouble = test_support::ChartHookDouble;
using VendorKitHookDouble = test_support::HookDouble<VENDORKIT_HOOKS, VENDORKIT_defaultHooks, VENDORKIT_vSetHooks>;

struct Site {
  std::int32_t x, y;
  std::uint16_t code;
  std::uint8_t kind;
  const char* name;
};

// A port section of the kit's format.
std::vector<std::uint8_t> port_section(const std::vector<Site>& sites, std::uint16_t languages = 0x2);
// A chart of one map at best step `bestStep` (4 x 4 native pixels at
// `left`), with texts in the given languages and, when `ports` is not empty,
// a port section of its own.
std::vector<std::uint8_t> chart_bytes(int bestStep, const std::vector<std::string>& languages = {"EN"},
                                      const std::vector<std::uint8_t>& ports = {}, std::int32_t left = 0);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
// A file of `size` zero bytes (folders made as needed).
void write_empty(const std::string& path, std::size_t size = 0);

// What the doubles were asked.
struct CALLS {
  std::vector<std::string> log;  // "vendor", "tovrine 3", "shoalcraft 1", "close", "reset", "register",
                                 // "satellite 1 0 0", "lake"
  std::string probedPath;        // the last path the in-house probes were given
  BOOLEAN tovrineBasemap = FALSE;
  BOOLEAN tovrineMap = FALSE;
  BOOLEAN tovrineData = FALSE;
  U_CHART_GENERIC_CHART_SOURCE_MODE mode = CSM_TOVRINEBASEMAP;
  U32 records = 0;
  S32 kind = UNKNOWN;
  const char* cacheId = nullptr;
  U32 groups = 0;
  U32 firstOfType = 0;
  U32 lakeBase = 0;
  S32 lakeOverlay = -1;
  ERRORCODE view = CHART_NO_VIEW;
  S32 viewChartId = -1;
  S32 overzoomAsked = -1;
  S32 scaleAsked = -1;
  bool has(const std::string& call) const;
};
CALLS& calls();

class CardsTest : public chart_test::ChartCacheTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Host paths of slot 0's card and of the flash.
  std::string card(const std::string& rel) const { return root_.host("/mnt/mmc0/" + rel); }
  std::string card1(const std::string& rel) const { return root_.host("/mnt/mmc1/" + rel); }
  std::string flash(const std::string& rel) const { return root_.host("/usr/torvex/" + rel); }
  // Card slot `slot` present ('CSD0', 'CSD1').
  static void card_present(U32 slot, BOOLEAN present = TRUE);
  // Runs the body in the chart task (whose jump buffer the loading arms).
  void in_chart_task(const std::function<void()>& body) { run_in(CHARTTASK, body); }

  ChartHookDouble hooks_;
  // The kit reads chart files through the cache, as the unit's wiring has it.
  VendorKitHookDouble kit_;
};

// Every chart static this Part writes, back at its start value.
void reset_chart_state();

}  // namespace cards_test
