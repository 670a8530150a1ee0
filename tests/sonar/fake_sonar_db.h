// A stand-in for the system database as the sonar sees it (SONAR_DB_OPS):
// items with a value, an owner priority and a valid flag; a write by a weaker
// owner than the holder of a valid value is refused. Every write and
// subscription is recorded so tests can check what the code under test did.
//
// Header-only: the sonar's test program installs it with install().
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "runtime/types.h"
#include "sonar/sonar_services.h"

// Keeps items in a map and serves them to the sonar through a table of plain functions. Those
// functions carry no context pointer, so they reach the state through the single instance, which
// makes it shared by all tests in the program. A test installs the table, seeds items, runs the
// code under test and then reads back items and records. One mutex guards the containers, and
// readers get copies, so the sonar may call from other threads meanwhile.
class FakeSonarDb {
 public:
  struct Item {
    U32 value = 0;
    // A lower number is a stronger owner.
    U32 priority = 16;
    bool valid = true;
    U32 type = 0;
    std::string text;  // the English entry of its text table
    U32 timeout = 0;   // seconds, as last given to a full write (0: never given)
  };
  // Holds what was attempted, so a refused write appears here with a value the item never took.
  struct Write {
    FOURCHARID id;
    U32 value;
    U32 priority;
  };

  static FakeSonarDb& instance() {
    static FakeSonarDb db;
    return db;
  }

  void install() {
    // Clearing before the table is set keeps items and records of an earlier test out of reach of
    // the sonar.
    clear();
    sonar_svc::set_db_ops(&kOps);
  }
  // Items and records stay readable until the next clear.
  void uninstall() { sonar_svc::set_db_ops(nullptr); }
  void clear() {
    std::lock_guard<std::mutex> l(m);
    items.clear();
    writes.clear();
    subscriptions.clear();
    sendAllCalls = 0;
    removals.clear();
  }

  // Bypasses the priority rule and is not recorded as a write. With the default priority 2, later
  // writes at 3 or above are refused while the item is valid.
  void set(FOURCHARID id, U32 value, U32 priority = 2) {
    std::lock_guard<std::mutex> l(m);
    Item& it = items[id];
    it.value = value;
    it.priority = priority;
    it.valid = true;
  }
  void set_float(FOURCHARID id, float value, U32 priority = 2) { set(id, sonar_svc::float_bits(value), priority); }
  void set_valid(FOURCHARID id, bool valid) {
    std::lock_guard<std::mutex> l(m);
    // Creates a missing item, with value 0 and priority 16.
    items[id].valid = valid;
  }
  void erase(FOURCHARID id) {
    std::lock_guard<std::mutex> l(m);
    items.erase(id);
  }
  bool has(FOURCHARID id) {
    std::lock_guard<std::mutex> l(m);
    return items.count(id) != 0;
  }
  U32 get(FOURCHARID id) {
    std::lock_guard<std::mutex> l(m);
    auto it = items.find(id);
    // A missing item yields this marker rather than a failure.
    return it != items.end() ? it->second.value : 0xDEADBEEFu;
  }
  float get_float(FOURCHARID id) { return sonar_svc::bits_float(get(id)); }
  Item item(FOURCHARID id) {
    std::lock_guard<std::mutex> l(m);
    auto it = items.find(id);
    // The default item counts as valid, so only has() tells a missing item from a real one.
    return it != items.end() ? it->second : Item{};
  }
  std::vector<Write> writes_of(FOURCHARID id) {
    std::lock_guard<std::mutex> l(m);
    std::vector<Write> out;
    for (const Write& w : writes) {
      if (w.id == id) out.push_back(w);
    }
    return out;
  }
  bool subscribed(FOURCHARID id) {
    std::lock_guard<std::mutex> l(m);
    return subscriptions.count(id) != 0;
  }
  std::vector<FOURCHARID> removed() {
    std::lock_guard<std::mutex> l(m);
    return removals;
  }
  int send_all_calls() {
    std::lock_guard<std::mutex> l(m);
    return sendAllCalls;
  }

 private:
  static BOOLEAN fetch(FOURCHARID id, U32* value, BOOLEAN* valid) {
    FakeSonarDb& db = instance();
    std::lock_guard<std::mutex> l(db.m);
    auto it = db.items.find(id);
    if (it == db.items.end()) {
      if (valid != nullptr) *valid = FALSE;
      // The caller's value is left untouched for a missing item. An invalid item, by contrast,
      // still returns TRUE with its value, and only the flag shows its state.
      return FALSE;
    }
    *value = it->second.value;
    if (valid != nullptr) *valid = it->second.valid ? TRUE : FALSE;
    return TRUE;
  }
  static BOOLEAN write(FOURCHARID id, U32 value, U32 priority, const U32* type, const char* text, U32 timeout = 0) {
    FakeSonarDb& db = instance();
    std::lock_guard<std::mutex> l(db.m);
    db.writes.push_back({id, value, priority});
    auto found = db.items.find(id);
    // A new item already has the writer's priority, so the refusal test below cannot apply to it.
    if (found == db.items.end()) found = db.items.emplace(id, Item{value, priority, true, 0, {}, 0}).first;
    Item& it = found->second;
    // Type, text and timeout are taken even if the value is then refused.
    if (type != nullptr) it.type = *type;
    if (text != nullptr) it.text = text;
    if (timeout != 0) it.timeout = timeout;
    // TRUE means refused with a differing value. If priority 2 holds 5, writing 7 at 16 returns
    // TRUE and 5 stays; writing 5 at 16 returns FALSE. Equal priority overwrites.
    if (it.valid && it.priority < priority) return it.value != value ? TRUE : FALSE;
    it.value = value;
    it.priority = priority;
    it.valid = true;
    return FALSE;
  }
  static BOOLEAN update(FOURCHARID id, U32 value, U32 priority) { return write(id, value, priority, nullptr, nullptr); }
  static BOOLEAN update_everything(FOURCHARID id, U32 value, U32 priority, U32 type, const char* const* texts,
                                   U32 timeout) {
    return write(id, value, priority, &type, texts != nullptr ? texts[0] : nullptr, timeout);
  }
  static void read_or_set_default(FOURCHARID id, U32* value, U32 priority, U32 type) {
    FakeSonarDb& db = instance();
    {
      // The lock must end with this block: write() takes the same mutex, which is not recursive.
      std::lock_guard<std::mutex> l(db.m);
      auto it = db.items.find(id);
      if (it != db.items.end()) {
        *value = it->second.value;
        it->second.type = type;
        return;
      }
    }
    write(id, *value, priority, &type, nullptr);
  }
  static BOOLEAN subscribe(FOURCHARID id, U32, BOOLEAN, BOOLEAN, BOOLEAN) {
    FakeSonarDb& db = instance();
    std::lock_guard<std::mutex> l(db.m);
    // Accepts ids that have no item; repeated subscriptions collapse into one entry.
    db.subscriptions.insert(id);
    return TRUE;
  }
  static void send_all(U32) {
    FakeSonarDb& db = instance();
    std::lock_guard<std::mutex> l(db.m);
    ++db.sendAllCalls;
  }

  static void remove(FOURCHARID id) {
    FakeSonarDb& db = instance();
    std::lock_guard<std::mutex> l(db.m);
    db.items.erase(id);
    // Recorded even if no such item existed, unlike the test's own erase().
    db.removals.push_back(id);
  }

  // The entries are positional and must follow the member order of SONAR_DB_OPS.
  static constexpr SONAR_DB_OPS kOps = {fetch,    update, update_everything, read_or_set_default, subscribe,
                                        send_all, remove};

  std::mutex m;
  std::map<FOURCHARID, Item> items;
  std::vector<Write> writes;
  std::set<FOURCHARID> subscriptions;
  int sendAllCalls = 0;
  std::vector<FOURCHARID> removals;
};
