// Stand-in for the information window's vendor chart content while its unit
// is not in this tree: nothing is added. Remove this file when
// src/chart/t_nav_info_vendor.cpp lands.
#include "chart/t_nav_info.h"

void T_NAV_INFO_vAddChartInfo(POINT /*ptMM*/) {}
