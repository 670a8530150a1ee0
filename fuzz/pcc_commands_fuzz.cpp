// The PC link's command handlers through their dispatch: the input is the
// serial line of channel 2, put into its receive queue a frame at a time
// (and at most a queue's room at a time) and taken by T_PCC_vHandleRX, which
// runs the receive machine and calls the handlers. The unit's settings are a
// fresh database of a few items of each kind, the platform paths a root of
// the run's own.
//
// Four commands are left to other targets or cannot run here, and the
// harness turns their letter into 'C' (the store-version query): the
// software download ('B', 'd'; pcc_update), the navigation transfers
// ('E', 'g', 'e'; nav_stream) and a wipe that names
// what to wipe ("W" with "ALL", "NVR" or "NAV"), which resets the unit.
//
// The property: a frame writes no setting but those its write groups name,
// each with the value its last group gives ('f' only items that exist), and
// the mode's own items when the link ends (the system state, "SVPC").
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "card/t_pcc.h"
#include "fuzz_env.h"
#include "runtime/h_database.h"
#include "runtime/system_states.h"

namespace {

constexpr size_t kQueueRoom = 256;  // Q_RECEIVE_UART2

using Items = std::map<FOURCHARID, U32>;

Items snapshot() {
  Items items;
  for (char c = 'A'; c <= 'Z'; ++c) {
    MULTI_FETCH_CONTROL_STRUCTURE walk{};
    walk.cMatch = c;
    while (H_DATABASE_bFetchNextBeginningWith(&walk) != FALSE) items[walk.id] = walk.data.u32Val;
  }
  return items;
}

void seed_database() {
  H_DATABASE_vInit();
  struct Item {
    const char* id;
    U32 value;
  };
  static const Item kItems[] = {{"SMDL", 594},  {"SLNG", 0},    {"SUDP", 1},  {"SBAK", 7},     {"SEDB", 0x12},
                                {"SEDU", 0x34}, {"SENB", 9},    {"FMAP", 1},  {"FSID", 0},     {"FNAV", 3},
                                {"AX01", 1},    {"SX02", 1},    {"XX07", 1},  {"CCST", STATE_PC_CONNECT}};
  for (const Item& i : kItems) {
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(i.id[0], i.id[1], i.id[2], i.id[3]), i.value, P_NORMAL, D_UNKNOWN,
                                    nullptr, DB_NEVER_EXPIRES);
  }
}

bool excluded(const PCC_RX& rx) {
  const U8 code = s_tLookupCommand[rx.nCommand].u8FunctionCode;
  if (code == 'B' || code == 'd' || code == 'E' || code == 'g' || code == 'e') return true;
  if (code != 'W') return false;
  return std::strcmp(rx.acArgument, "ALL") == 0 || std::strcmp(rx.acArgument, "NVR") == 0 ||
         std::strcmp(rx.acArgument, "NAV") == 0;
}

// One piece of the line: its end, and the command it completes (-1: none).
struct Piece {
  size_t end;
  int command;
  std::vector<PCC_GROUP> groups;
};

// Splits the line at each completed frame and at the queue's room, turning
// the letters of excluded commands into 'C' as it goes.
std::vector<Piece> split(std::vector<U8>* line) {
  for (;;) {
    std::vector<Piece> pieces;
    PCC_RX rx{};
    T_PCC_vRxInit(&rx);
    size_t letter = 0;
    size_t start = 0;
    bool redo = false;
    for (size_t i = 0; i < line->size() && !redo; ++i) {
      const RX_STATE was = rx.eState;
      const PCC_RX_ACTION a = T_PCC_eRxByte(&rx, (*line)[i]);
      if (was == RX_WAIT_COMMAND) letter = i;
      if (a == PCC_RX_CALL || a == PCC_RX_CALL_ARG) {
        if (excluded(rx)) {
          (*line)[letter] = 'C';
          redo = true;
          break;
        }
        Piece p{i + 1, rx.nCommand, {}};
        const U8 code = s_tLookupCommand[rx.nCommand].u8FunctionCode;
        const size_t n = std::strlen(rx.acArgument);
        if (a == PCC_RX_CALL_ARG && (code == 'f' || (code == 's' && n != 0 && n != 4))) {
          const char* q = rx.acArgument;
          PCC_GROUP g{};
          while (*q != '\0' && T_PCC_bReadGroup(&q, &g) != FALSE) p.groups.push_back(g);
        }
        pieces.push_back(p);
        start = i + 1;
      } else if (i + 1 - start == kQueueRoom) {
        pieces.push_back(Piece{i + 1, -1, {}});
        start = i + 1;
      }
    }
    if (redo) continue;
    if (start < line->size()) pieces.push_back(Piece{line->size(), -1, {}});
    return pieces;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  fuzz_env::use_temp_root({"/tmp", "/usr", "/usr/torvex"}, {});
  // Replies go out through channel 2's transmit queue; a line peer takes them.
  fuzz_env::start_line_peer();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<U8> line(data, data + size);
  const std::vector<Piece> pieces = split(&line);
  seed_database();
  T_PCC_vResetForTests();
  L_QUEUE_Purge(Q_RECEIVE_UART2);
  size_t at = 0;
  for (const Piece& p : pieces) {
    const Items before = snapshot();
    const U8 code = p.command >= 0 ? s_tLookupCommand[p.command].u8FunctionCode : 0;
    // What the groups of this frame may write: the last value each names.
    std::map<FOURCHARID, U32> named;
    for (const PCC_GROUP& g : p.groups) {
      U32 old = 0;
      if (code == 'f' && H_DATABASE_bFetchU32(g.id, &old, nullptr, nullptr) == FALSE) break;  // 'f' stops there
      named[g.id] = g.u32Value;
    }
    for (; at < p.end; ++at) {
      const U16 element = line[at];
      FUZZ_CHECK(L_QUEUE_Put(Q_RECEIVE_UART2, &element) == 0);
    }
    T_PCC_vHandleRX();
    FUZZ_CHECK(L_QUEUE_Inquire(Q_RECEIVE_UART2) == 0);
    const Items after = snapshot();
    for (const auto& [id, value] : after) {
      const auto old = before.find(id);
      if (old != before.end() && old->second == value) continue;
      if (id == FOURCC("CCST") || id == FOURCC("SVPC")) continue;
      const auto it = named.find(id);
      FUZZ_CHECK(it != named.end() && it->second == value);
    }
    for (const auto& [id, value] : before) FUZZ_CHECK(after.count(id) == 1);
  }
  fuzz_env::drain_mailboxes();
  return 0;
}
