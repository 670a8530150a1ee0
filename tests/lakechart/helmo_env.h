// What the contour-track tests share: the builder's lake of circular
// contours (written at build time with its oracle), the module's globals put
// back at the end, and the card set up with the records a test makes
// cleared when it ends.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lakecard_tiles_env.h"
#include "lakechart/cl_helmo.h"
#include "lakechart/cl_walk.h"

namespace helmo_test {

inline std::string circles_slot() { return std::string(TORVEX_BINARY_DIR) + "/lakecard_circles/"; }
inline std::string circles_folder() { return circles_slot() + "ScMaster/"; }

// The builder's circles: zone, centre, radius and depth of each contour,
// the finest metres a pixel, and the boat ramp beside the big contour.
struct Circles {
  int zone = 0;
  double e0 = 0, n0 = 0;
  double bigR = 0;
  int bigFeet = 0;
  double smallR = 0;
  int smallFeet = 0;
  double mpp = 0;
  int rampE = 0, rampN = 0, rampSymbol = 0;
};

inline bool read_circles(Circles* c) {
  std::ifstream in(circles_slot() + "oracle/circles.txt");
  return static_cast<bool>(in >> c->zone >> c->e0 >> c->n0 >> c->bigR >> c->bigFeet >> c->smallR >> c->smallFeet >>
                           c->mpp >> c->rampE >> c->rampN >> c->rampSymbol);
}

// The module's globals, put back at the end.
class HelmoGlobals {
 public:
  HelmoGlobals()
      : selection_(iHelmoCreateSelectionImage), active_(numActiveiHelmos), last_(iHelmoLastCommand) {
    std::memcpy(list_, activeiHelmos, sizeof list_);
    std::memcpy(timers_, iHelmoDebugTimers, sizeof timers_);
  }
  ~HelmoGlobals() {
    iHelmoCreateSelectionImage = selection_;
    numActiveiHelmos = active_;
    iHelmoLastCommand = last_;
    std::memcpy(activeiHelmos, list_, sizeof list_);
    std::memcpy(iHelmoDebugTimers, timers_, sizeof timers_);
  }
  HelmoGlobals(const HelmoGlobals&) = delete;
  HelmoGlobals& operator=(const HelmoGlobals&) = delete;

 private:
  IHELMOCONTOUR* selection_;
  int active_;
  int last_;
  IHELMOCONTOUR* list_[IHELMO_MAX_ACTIVE];
  std::uint32_t timers_[IHELMO_DEBUG_TIMERS];
};

// What SCFiHelmoInit hands out besides the record.
struct PickOut {
  char text[IHELMO_PICK_TEXT] = {};
  int depth = -1;
  int azimuth[2] = {};
  int deeper[2] = {};
  int user[2] = {};
};

// The circles card set up, the globals guarded; every record kept is
// cleared at the end.
class CirclesCard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.installed());
    ASSERT_TRUE(read_circles(&c_)) << "the circles card is missing: build the lakecard_circles target";
    inst_ = lakecard_tiles_test::make_instance(circles_folder(), 0);
    ASSERT_NE(inst_, nullptr);
    char name[13];
    ASSERT_EQ(SCFToQVInit(inst_, name), c_.zone);
    inst_->iZone = c_.zone;
  }
  void TearDown() override {
    for (IHELMOCONTOUR* r : kept_) SCFiHelmoClear(r);
    kept_.clear();
    GetSCFImageTerminate();
    CleariHelmoTileBuffer();
    EmptySCFTileBuffer();
    lakecard_tiles_test::drop_instance(inst_);
  }
  IHELMOCONTOUR* keep(IHELMOCONTOUR* r) {
    if (r != nullptr) kept_.push_back(r);
    return r;
  }
  IHELMOCONTOUR* pick(double e, double n, PickOut* out = nullptr, int maxPoints = 100, double spacing = 10.0,
                      double radius = 20.0) {
    PickOut ignored;
    PickOut* o = out != nullptr ? out : &ignored;
    return keep(SCFiHelmoInit(e, n, radius, maxPoints, spacing, o->text, &o->depth, o->azimuth, o->deeper, o->user));
  }
  IHELMOCONTOUR* request(IHELMOCONTOUR* src, int option, double offset = 0.0, int wantDepths = 0, double lon = 0.0,
                         double lat = 0.0) {
    return keep(SCFiHelmoRequestTrack(src, option, lon, lat, 0.0, 0.0, offset, 0, 0, wantDepths));
  }
  // Distance of a UTM point from the circles' centre.
  double radius_of(double e, double n) const { return std::hypot(e - c_.e0, n - c_.n0); }

  lakechart_test::InstalledHeap heap_{16u << 20};
  lakechart_test::FileLayerState files_;
  lakecard_tiles_test::CardGlobals globals_;
  HelmoGlobals helmo_;
  Circles c_;
  ClInstance* inst_ = nullptr;
  std::vector<IHELMOCONTOUR*> kept_;
};

}  // namespace helmo_test
