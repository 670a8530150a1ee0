// Shared set-up of the sensor task tests (battery, water temperature, speed,
// accessories, readout offers): the unit tests' service tables on the
// virtual clock with a root of the test's own, the view, keyboard and menu
// mailboxes published, and "TALR" published on the alarm task's mailbox
// without the alarm task running, so that a test reads the alarm messages a
// sensor posts. The sensor tasks are driven from the test's thread: a
// database write sends its notice to the task's mailbox and the test drains
// it with the task's handler.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "ui/u_alarm_msg.h"
#include "ui/u_menu_msg.h"
#include "ui/u_view.h"
#include "unit_env.h"

namespace sensor_test {

// The alarm messages waiting at the alarm task's mailbox: (command, rank,
// text), taken out.
struct AlarmPost {
  U32 cmd;
  ALARM_PRIORITY rank;
  const char* text;
  TONE_SEQUENCE initial;
};
inline std::vector<AlarmPost> alarms() {
  std::vector<AlarmPost> out;
  while (MSGHEADER* msg = L_MBOX_Receive(M_ALARM)) {
    const U32 cmd = reinterpret_cast<const GENERIC_MESSAGE*>(msg)->Cmd;
    if (cmd == CMD_ID_SET_ALARM || cmd == CMD_ID_SET_EXT_ALARM) {
      const auto* m = reinterpret_cast<const ALARM_SET_MESSAGE*>(msg);
      out.push_back({cmd, m->Priority, m->pMessageString, m->InitialToneID});
    } else if (cmd == CMD_ID_CLEAR_ALARM) {
      out.push_back({cmd, reinterpret_cast<const ALARM_CLEAR_MESSAGE*>(msg)->Priority, nullptr, TONE_USE_CUSTOM});
    }
    H_MEMORY_vDumpMail(msg);
  }
  return out;
}

// The menu lines registered since the last call: their priorities.
inline std::vector<U32> menu_lines() {
  std::vector<U32> out;
  for (const unit_test::Taken& t : unit_test::take_all(M_MENU)) {
    if (t.cmd == CMD_ID_REGISTER_MENU_ITEM) out.push_back(t.as<MSG_ADD_MENU_ITEM>().descriptor.menuPriority);
  }
  return out;
}

// The layer registrations since the last call.
inline std::vector<MSG_REGISTER_LAYER> layers() {
  std::vector<MSG_REGISTER_LAYER> out;
  for (const unit_test::Taken& t : unit_test::take_all(M_VIEW)) {
    if (t.cmd == CMD_ID_REGISTER_LAYER) out.push_back(t.as<MSG_REGISTER_LAYER>());
  }
  return out;
}

inline float get_float(FOURCHARID id, float absent = -999.0f) {
  float v = absent;
  H_DATABASE_bFetchFloat(id, &v, nullptr, nullptr);
  return v;
}
inline bool exists(FOURCHARID id) { return H_DATABASE_bFetch(id, nullptr, nullptr, nullptr) != FALSE; }
inline void set_float(FOURCHARID id, float v) { H_DATABASE_bUpdateValueFloat(id, v, P_NORMAL); }
inline void set_u32(FOURCHARID id, U32 v) { H_DATABASE_bUpdateValueU32(id, v, P_NORMAL); }
// An analog input as the coprocessor link publishes it (the 12-bit reading
// shifted left by 4, a time-out of 4000 s).
inline void set_input(FOURCHARID id, U32 raw) {
  H_DATABASE_bUpdateEverythingU32(id, raw, P_NORMAL, D_UNKNOWN, nullptr, 4000);
}

class Sensors : public unit_test::UnitTasks {
 protected:
  void SetUp() override {
    unit_test::UnitTasks::SetUp();
    unit_test::publish("TALR", M_ALARM);
  }
  void TearDown() override {
    alarms();
    unit_test::UnitTasks::TearDown();
  }
};

}  // namespace sensor_test
