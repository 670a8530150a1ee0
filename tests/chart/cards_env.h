// What the chart card tests share: a card in slot 0 and the flash of the
// test's own root, chart and port files written there, the real chart
// sources (our builder's lake card, the chart writer's basemap), the chart
// hooks through a double, and the chart statics and sources back at their
// start values around every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "chart/chart_hooks.h"
#include "chart/t_chart_cards.h"
#include "chart/t_chart_readb.h"
#include "chart/t_chart_state.h"
#include "chart_env.h"
#include "runtime/h_database.h"
#include "support/chart_hook_double.h"
#include "support/port_section.h"
#include "support/temp_root.h"
#include "vc2_writer.h"

namespace cards_test {

// The chart task's statics.
using namespace t_chart;

using ChartHookDouble = test_support::ChartHookDouble;
using VendorKitHookDouble = test_support::HookDouble<VENDORKIT_HOOKS, VENDORKIT_defaultHooks, VENDORKIT_vSetHooks>;

// A site of a port section, and the section's writer.
using Site = test_support::PortSite;
using test_support::port_section;
// A chart of one map at best step `bestStep` (4 x 4 native pixels at
// `left`), with texts in the given languages and, when `ports` is not empty,
// a port section of its own.
std::vector<std::uint8_t> chart_bytes(int bestStep, const std::vector<std::string>& languages = {"EN"},
                                      const std::vector<std::uint8_t>& ports = {}, std::int32_t left = 0);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
// A file of `size` zero bytes (folders made as needed).
void write_empty(const std::string& path, std::size_t size = 0);

// What the card set-up did that the tests look for besides the chart
// statics: "reset" (the layer choice reset, noted by reset_seen()).
struct CALLS {
  std::vector<std::string> log;
  bool has(const std::string& call) const;
};
CALLS& calls();

// The chart writer's basemap in the flash ("/usr/torvex/Tovrine/"), which the
// map-data check then finds: the in-house engine has map data.
void flash_basemap(const test_support::TempRoot& root);
// The in-house engine's view released (the source's close): only a new
// request for its map data lets it draw again.
void release_engine();
// The in-house engine asked for its map data since its view was released:
// a small pane over the basemap's land is drawn.
bool engine_asked();
// The lake-chart source open on layer entry `index`: its instance is open and
// the current path name is the entry's cache id.
bool lake_open_on(U32 index);
// Our builder's lake card copied into the host folder `folder`.
void copy_lake_card(const std::string& folder);

// The layer choice was reset since the last look: its pane alpha is back at
// 255 (the look sets it to 7). Logs "reset" once.
bool reset_seen();
// The satellite option of the pane (bRight) was set for an aerial base and a
// 2-D overlay: the option is 1.
bool satellite_set(BOOLEAN bRight);
// The map-source selector was registered with the menu task since the last
// look (its messages are taken).
bool map_source_registered();
// The source switch's mode, with its item "IPCS" set to a value no mode has,
// so that vendor_chosen() sees whether the vendor source was set since.
void source_mode(U_CHART_GENERIC_CHART_SOURCE_MODE mode);
bool vendor_chosen();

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
  // The chart layer list made of these whole cards (kind, slot), in order;
  // their folders hold our builder's lake card.
  void whole_cards(std::initializer_list<std::pair<SC_MAP_CARD_TYPE, U32>> cards);
  // The chart layer list rebuilt from these downloadable layers (a JSON array
  // of layer objects, chart_test::layer_json) written into slot 0, each
  // layer's folder holding our builder's lake card.
  void lakes(const std::string& layersJson);
  // Runs the body in the chart task (whose jump buffer the loading arms).
  void in_chart_task(const std::function<void()>& body) { run_in(CHARTTASK, body); }

  ChartHookDouble hooks_;
  // The kit reads chart files through the cache, as the unit's wiring has it.
  VendorKitHookDouble kit_;
};

// Every chart static this Part writes, back at its start value.
void reset_chart_state();

}  // namespace cards_test
