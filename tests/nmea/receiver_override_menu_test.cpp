// The receiver-override selector keeps its lists: the menu task reads the
// titles and values after the registration returned, so they must outlive
// the call (they were once arrays on the caller's stack, which the menu then
// read as garbage and crashed on).
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "nmea/nmea_types.h"
#include "nmea/t_nmea.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "support/svc_fixture.h"
#include "ui/u_menu_msg.h"

namespace {

class ReceiverOverrideMenu : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  }
  // Overwrites the stack the registration used.
  static void __attribute__((noinline)) scribble() {
    volatile unsigned char junk[16384];
    for (unsigned char& b : const_cast<unsigned char(&)[16384]>(junk)) b = 0xA5;
  }
  // The selector the registration posted (its lists read now, after the call).
  static bool selector(M_SELECTION_BOX_PARAMETERS* out) {
    bool found = false;
    while (MsgHeader* h = L_MBOX_Receive(M_MENU)) {
      const auto* g = reinterpret_cast<GENERIC_MESSAGE*>(h);
      if (g->Cmd == CMD_ID_REGISTER_MENU_ITEM) {
        const auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(h);
        if (m->descriptor.parameters.selector.FourCharId == FOURCC("SGPP")) {
          *out = m->descriptor.parameters.selector;
          found = true;
        }
      }
      H_MEMORY_vDumpMail(h);
    }
    return found;
  }
};

TEST_F(ReceiverOverrideMenu, TheListsOutliveTheRegistration) {
  struct Case {
    bool external, internal;
    std::vector<std::string> titles;
    std::vector<U32> values;
  };
  const Case cases[] = {
      {false, false, {"Auto"}, {ID_AUTO_SELECT}},
      {true, false, {"Auto", "External GPS"}, {ID_AUTO_SELECT, ID_EXTERNAL_GPS}},
      {false, true, {"Auto", "Internal GPS"}, {ID_AUTO_SELECT, ID_INTERNAL_GPS}},
      {true, true, {"Auto", "External GPS", "Internal GPS"}, {ID_AUTO_SELECT, ID_EXTERNAL_GPS, ID_INTERNAL_GPS}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titles.size());
    H_DATABASE_bUpdateEverythingU32(FOURCC("GPSE"), c.external ? 1 : 0, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("GPSI"), c.internal ? 2 : 0, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
    T_NMEA_vRebuildReceiverOverride();
    scribble();
    M_SELECTION_BOX_PARAMETERS s{};
    ASSERT_TRUE(selector(&s));
    ASSERT_EQ(s.numberSelections, c.titles.size());
    ASSERT_NE(s.pSelectionList, nullptr);
    ASSERT_NE(s.pSelectionValueArray, nullptr);
    for (size_t i = 0; i < c.titles.size(); ++i) {
      EXPECT_STREQ((*s.pSelectionList[i])[0], c.titles[i].c_str());
      EXPECT_EQ(s.pSelectionValueArray[i], c.values[i]);
    }
  }
}

}  // namespace
