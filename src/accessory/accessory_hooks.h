// The accessory area's calls into parts of the system that are not built yet:
// the chart task and its chart sources, which the wireless remote asks about
// the active chart and whose declutter it starts.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from ACCESSORY_defaultHooks() and restore the
// defaults (ACCESSORY_vSetHooks(nullptr)) when they end.
#pragma once

#include "runtime/types.h"

struct ACCESSORY_HOOKS {
  // U_CHART_GENERIC_bIsChartShoalcraft: the active chart source ('SCPI') is
  // the lake card. Default: FALSE (the vendor charts).
  BOOLEAN (*isChartShoalcraft)();
  // U_CHART_GENERIC_bIsChartTovrine: the active chart source is the in-house
  // vector chart. Default: FALSE (the vendor charts).
  BOOLEAN (*isChartTovrine)();
  // T_CHART_vChartDeclutter: starts the chart's declutter period. Default:
  // one log line (no chart task to declutter).
  void (*chartDeclutter)();
};

const ACCESSORY_HOOKS& ACCESSORY_hooks();
void ACCESSORY_vSetHooks(const ACCESSORY_HOOKS* pHooks);
const ACCESSORY_HOOKS& ACCESSORY_defaultHooks();

// The calls through the table that the remote's tables use. Named for this
// area: the chart side defines U_CHART_GENERIC_bIsChartShoalcraft,
// U_CHART_GENERIC_bIsChartTovrine and T_CHART_vChartDeclutter themselves.
BOOLEAN ACCESSORY_bIsChartShoalcraft();
BOOLEAN ACCESSORY_bIsChartTovrine();
void ACCESSORY_vChartDeclutter();
