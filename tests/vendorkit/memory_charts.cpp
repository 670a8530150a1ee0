/*
 * Answers the kit's block reads from a list of byte vectors while a Scope is alive. A chart id is
 * the file's index in that list; a read copies from the file and moves the context's address on by
 * the same amount. A read that does not fit leaves by longjmp to the thread's armed buffer, or
 * aborts when there is none.
 */
#include "memory_charts.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace memory_charts {

thread_local std::jmp_buf* t_armed = nullptr;

namespace {

std::mutex s_mutex;  // guards s_files
std::vector<std::vector<std::uint8_t>> s_files;
std::atomic<std::size_t> s_reads{0};
VENDORKIT_HOOKS s_table;

[[noreturn]] void fail() {
  if (t_armed == nullptr) {
    ADD_FAILURE() << "a chart read failed with no jump buffer armed";
    std::abort();
  }
  std::longjmp(*t_armed, 1);
}

void read_block(UCHAR* buffer, SINT n, CHARTCONTEXT2* ctx) {
  ++s_reads;
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    if (ctx->ChartId >= 0 && static_cast<std::size_t>(ctx->ChartId) < s_files.size() && n >= 0) {
      const auto& f = s_files[static_cast<std::size_t>(ctx->ChartId)];
      // Added in 64 bits, since a 32-bit sum could wrap round and pass the check.
      if (std::uint64_t{ctx->Address} + static_cast<std::uint64_t>(n) <= f.size()) {
        std::memcpy(buffer, f.data() + ctx->Address, static_cast<std::size_t>(n));
        ctx->Address += static_cast<UINT32>(n);
        return;
      }
    }
  }
  // Reached after the lock's block has closed: longjmp runs no destructors, so a jump from inside
  // it would leave s_mutex locked.
  fail();
}

}  // namespace

std::jmp_buf* armed() { return t_armed; }

Scope::Scope() {
  s_table = VENDORKIT_defaultHooks();
  s_table.ch2_ReadBlock = read_block;
  VENDORKIT_vSetHooks(&s_table);
}

Scope::~Scope() {
  VENDORKIT_vSetHooks(nullptr);
  std::lock_guard<std::mutex> lock(s_mutex);
  s_files.clear();
  s_reads = 0;
}

int Scope::add(std::vector<std::uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_files.push_back(std::move(bytes));
  return static_cast<int>(s_files.size()) - 1;
}

std::size_t Scope::reads() const { return s_reads.load(); }

}  // namespace memory_charts
