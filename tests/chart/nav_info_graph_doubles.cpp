// Stand-ins for the information window's tide and current graph producers
// while their unit is not in this tree: no graph can be drawn without a
// graph bitmap, and none is drawn with one. Remove this file when
// src/chart/t_nav_info_graph.cpp lands.
#include "chart/t_nav_info.h"
#include "chart/t_nav_info_state.h"

BOOLEAN T_NAV_INFO_bDrawGraph() { return FALSE; }

BOOLEAN T_NAV_INFO_bDrawTovrineGraph() { return FALSE; }
