// The navigation view predicates over every view and pane, and the two pane
// lists of the hot menus.
#include <map>
#include <set>

#include "cursor_env.h"

namespace nav_test {
namespace {

// The tests check the view predicates and the pane lists against tables written out here by hand.
// The predicates read the current view and pane from the database when they get no explicit ones,
// so the tests set or remove those entries before asking.
class NavViews : public CursorTest {};

constexpr S32 A = 0;  // any pane
constexpr S32 L = SPLIT_LEFT_WINDOW;
constexpr S32 R = SPLIT_RIGHT_WINDOW;

// Every predicate's true view and pane combinations.
struct PREDICATE {
  // Printed with a failure, since the same loop runs over all the predicates.
  const char* name;
  // One signature for every predicate. Those that take only a view are wrapped in lambdas that
  // leave the pane out; they can still depend on it, because they then go by the current pane.
  BOOLEAN (*test)(LAYER_ID, SPLIT_WINDOW_TYPE);
  // A view that is not in the map is expected to be false in every pane. A view that is in it
  // holds either for all panes (A) or for exactly one.
  std::map<LAYER_ID, S32> truth;
};

const std::vector<PREDICATE>& predicates() {
  // The same view may have different panes in different rows: CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY
  // is any pane for IsMyView, the right one for IsMyChartCursorView and the left one for
  // IsMyBirdsEyeCursorView. A new view must be added to every row where it holds, or the sweep
  // below fails for it.
  static const std::vector<PREDICATE> table = {
      {"IsMyView", T_NAV_bIsMyView,
       {{CHART_VIEW_PRIORITY, A}, {CHART_ICE_VIEW_PRIORITY, A}, {BIRDS_EYE_VIEW_PRIORITY, A},
        {CHART_PLUS_CHART_VIEW_PRIORITY, A}, {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, A},
        {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, A}, {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, A},
        {CHART_INSTRUMENT_VIEW_PRIORITY, A}, {CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY, R},
        {CHART_PLUS_2D_VIEW_PRIORITY, R}, {CHART_PLUS_2D_ICE_VIEW_PRIORITY, R},
        {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, L}, {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, L}}},
      {"IsMyChartView", [](LAYER_ID v, SPLIT_WINDOW_TYPE) { return T_NAV_bIsMyChartView(v); },
       {{CHART_VIEW_PRIORITY, A}, {CHART_ICE_VIEW_PRIORITY, A}, {CHART_PLUS_2D_VIEW_PRIORITY, A},
        {CHART_PLUS_2D_ICE_VIEW_PRIORITY, A}, {CHART_PLUS_CHART_VIEW_PRIORITY, A},
        {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, A}, {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, A},
        {CHART_INSTRUMENT_VIEW_PRIORITY, A}, {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, A},
        {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, A}, {CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY, R},
        {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, L}}},
      {"IsMyChartCursorView", T_NAV_bIsMyChartCursorView,
       {{CHART_VIEW_PRIORITY, A}, {CHART_ICE_VIEW_PRIORITY, A}, {CHART_PLUS_CHART_VIEW_PRIORITY, A},
        {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, A}, {CHART_INSTRUMENT_VIEW_PRIORITY, A},
        {CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY, R}, {CHART_PLUS_2D_VIEW_PRIORITY, R},
        {CHART_PLUS_2D_ICE_VIEW_PRIORITY, R}, {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, R},
        {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, R}, {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, L},
        {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, L}}},
      {"IsMyChartMainView", T_NAV_bIsMyChartMainView,
       {{CHART_VIEW_PRIORITY, A}, {CHART_ICE_VIEW_PRIORITY, A}, {CHART_INSTRUMENT_VIEW_PRIORITY, A},
        {CHART_PLUS_2D_VIEW_PRIORITY, R}, {CHART_PLUS_2D_ICE_VIEW_PRIORITY, R},
        {CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY, R}, {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, R},
        {CHART_PLUS_CHART_VIEW_PRIORITY, R}, {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, R},
        {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, R}, {CHART_PLUS_PILOT_BOOK_VIEW_PRIORITY, L}}},
      {"IsMyBirdsEyeView", [](LAYER_ID v, SPLIT_WINDOW_TYPE) { return T_NAV_bIsMyBirdsEyeView(v); },
       {{BIRDS_EYE_VIEW_PRIORITY, A}, {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, A},
        {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, L}}},
      {"IsMyBirdsEyeCursorView", T_NAV_bIsMyBirdsEyeCursorView,
       {{BIRDS_EYE_VIEW_PRIORITY, A}, {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, L},
        {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, L}}},
      {"IsMyChartPlusChartView", [](LAYER_ID v, SPLIT_WINDOW_TYPE) { return T_NAV_bIsMyChartPlusChartView(v); },
       {{CHART_PLUS_CHART_VIEW_PRIORITY, A}, {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, A},
        {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, A}}},
      {"IsMyChartPlusChartLeftView", T_NAV_bIsMyChartPlusChartLeftView,
       {{CHART_PLUS_CHART_VIEW_PRIORITY, L}, {CHART_PLUS_CHART_ICE_VIEW_PRIORITY, L},
        {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, L}}},
      {"IsMyInstrumentView", [](LAYER_ID v, SPLIT_WINDOW_TYPE) { return T_NAV_bIsMyInstrumentView(v); },
       {{CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, A}, {CHART_INSTRUMENT_VIEW_PRIORITY, A}}},
  };
  return table;
}

// Every view 0..91 in every pane, asked with explicit arguments and as the
// current view and pane.
TEST_F(NavViews, PredicatesAgreeWithTheirTablesForEveryViewAndPane) {
  for (const PREDICATE& p : predicates()) {
    SCOPED_TRACE(p.name);
    // 92 views in three panes make 276 combinations, each asked twice of every predicate. Values
    // that belong to no navigation view are part of the sweep and must give false.
    for (S32 v = 0; v <= 91; ++v) {
      for (S32 split : {SPLIT_FULL_WINDOW, SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW}) {
        const auto view = static_cast<LAYER_ID>(v);
        const auto it = p.truth.find(view);
        // For example IsMyView with CHART_PLUS_2D_VIEW_PRIORITY has R in its table, so the full
        // and the left pane are expected to be false and the right one true.
        const bool expected = it != p.truth.end() && (it->second == A || it->second == split);
        set_view(view, static_cast<SPLIT_WINDOW_TYPE>(split));
        // The two UNKNOWN arguments make the predicate take the view and pane just set as current.
        const BOOLEAN current = p.test(UNKNOWN_VIEW, UNKNOWN_SPLIT);
        EXPECT_EQ(current != FALSE, expected) << "current view " << v << " pane " << split;
        // A view given outright is judged by itself; the pane by the current one
        // where the predicate takes none.
        set_view(CHART_PLUS_2D_VIEW_PRIORITY, static_cast<SPLIT_WINDOW_TYPE>(split));
        // The current view is now CHART_PLUS_2D_VIEW_PRIORITY whatever `view` is, so a predicate
        // that looked at the current view instead of its argument would give the wrong answer. The
        // current pane stays at `split`, which the predicates without a pane argument need.
        EXPECT_EQ(p.test(view, static_cast<SPLIT_WINDOW_TYPE>(split)) != FALSE, expected)
            << "view " << v << " pane " << split;
        // The task's notices of the view changes.
        drain(M_NAV);
      }
    }
  }
}

TEST_F(NavViews, NoViewIsNoNavigationView) {
  // With both entries gone there is no current view or pane to fall back on, and every predicate
  // must then say no rather than match by chance.
  remove("CVEW");
  remove("CVAS");
  for (const PREDICATE& p : predicates()) EXPECT_FALSE(p.test(UNKNOWN_VIEW, UNKNOWN_SPLIT)) << p.name;
}

TEST_F(NavViews, PaneListsHoldTheirPairsOnce) {
  // A set drops repeated pairs, so its size counts the distinct ones: 17 navigation panes here and
  // 14 chart panes below.
  std::set<std::pair<S32, S32>> nav;
  for (U32 i = 0; i < NAV_VIEW_PANES; ++i) nav.insert({T_NAV_pNavViews()[i].view, T_NAV_pNavViews()[i].split});
  EXPECT_EQ(nav.size(), 17u);
  std::set<std::pair<S32, S32>> chart;
  for (U32 i = 0; i < NAV_CHART_PANES; ++i) chart.insert({T_NAV_pChartViews()[i].view, T_NAV_pChartViews()[i].split});
  EXPECT_EQ(chart.size(), 14u);
  // The chart panes are the navigation panes without the three bird's-eye
  // panes.
  std::set<std::pair<S32, S32>> birdsEye;
  for (const auto& n : nav) {
    // Collects the navigation panes that are missing from the chart list.
    if (chart.count(n) == 0) birdsEye.insert(n);
  }
  EXPECT_EQ(birdsEye, (std::set<std::pair<S32, S32>>{{BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
                                                      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, L},
                                                      {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, L}}));
  // 17 less 3 is 14. As exactly 14 navigation panes were found in the chart list, this equality
  // also proves that the chart list has no pane outside the navigation list.
  EXPECT_EQ(nav.size() - birdsEye.size(), chart.size());
  for (const auto& [view, split] : nav) {
    // Checks one direction only: every listed pane is accepted by T_NAV_bIsMyView. Its full truth
    // table is covered by the sweep over all the views.
    EXPECT_TRUE(T_NAV_bIsMyView(static_cast<LAYER_ID>(view), static_cast<SPLIT_WINDOW_TYPE>(split)))
        << view << "/" << split;
  }
  // The chart list in its order: the first three full screen, the two
  // chart-plus-chart views on both sides.
  EXPECT_EQ(T_NAV_pChartViews()[0].view, CHART_VIEW_PRIORITY);
  // The chart-plus-bird's-eye instrument view is in both lists with different sides: the right
  // pane here, and at index 4 of the navigation list the left one, which is a bird's-eye pane.
  EXPECT_EQ(T_NAV_pChartViews()[3].view, CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY);
  EXPECT_EQ(T_NAV_pChartViews()[3].split, SPLIT_RIGHT_WINDOW);
  // Index 13 is the last of the 14 chart panes, as index 16 is the last of the 17 navigation
  // panes; both lists end with the same view.
  EXPECT_EQ(T_NAV_pChartViews()[13].view, CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY);
  EXPECT_EQ(T_NAV_pNavViews()[4].view, CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY);
  EXPECT_EQ(T_NAV_pNavViews()[4].split, SPLIT_LEFT_WINDOW);
  EXPECT_EQ(T_NAV_pNavViews()[16].view, CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY);
}

}  // namespace
}  // namespace nav_test
