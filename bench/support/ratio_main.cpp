// The main of every benchmark program: runs the benchmarks as
// benchmark_main does and, after the last one, prints each benchmark's time
// as a ratio to the page memcpy of the same run (BM_MemcpyPage), in every
// output mode: on the output after the table (console), or on the error
// stream so that the JSON or CSV stays whole. The time is the CPU time (the
// machine is shared: waiting for a core is not the benchmark's), the real
// time for a benchmark timed in real or manual time; the median of the
// repetitions when there is one, else the mean, else the single run. A
// filter that leaves the memcpy out has it added back.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "ratio_main.h"

// A program with nothing to prepare keeps this one.
__attribute__((weak)) void bench_support::before_run() {}

namespace {

constexpr char kYardstick[] = "BM_MemcpyPage";

double nanoseconds(const benchmark::BenchmarkReporter::Run& r) {
  const std::string name = r.run_name.str();
  const bool real = name.find("/manual_time") != std::string::npos || name.find("/real_time") != std::string::npos;
  double t = real ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
  switch (r.time_unit) {
    case benchmark::kSecond: return t * 1e9;
    case benchmark::kMillisecond: return t * 1e6;
    case benchmark::kMicrosecond: return t * 1e3;
    case benchmark::kNanosecond: return t;
  }
  return t;
}

// Forwards everything to the reporter of the chosen format and keeps the
// times for the ratios.
class RatioReporter : public benchmark::BenchmarkReporter {
 public:
  RatioReporter(std::unique_ptr<benchmark::BenchmarkReporter> inner, bool toErrorStream)
      : inner_(std::move(inner)), toErrorStream_(toErrorStream) {}

  bool ReportContext(const Context& context) override {
    inner_->SetOutputStream(&GetOutputStream());
    inner_->SetErrorStream(&GetErrorStream());
    return inner_->ReportContext(context);
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      Times& t = times_[r.run_name.str()];
      if (t.order == 0) t.order = ++count_;
      if (r.run_type == Run::RT_Iteration) {
        t.sum += nanoseconds(r);
        ++t.n;
      } else if (r.aggregate_unit == benchmark::kTime && r.aggregate_name == "median") {
        t.median = nanoseconds(r);
      } else if (r.aggregate_unit == benchmark::kTime && r.aggregate_name == "mean") {
        t.mean = nanoseconds(r);
      }
    }
    inner_->ReportRuns(runs);
  }

  void Finalize() override {
    inner_->Finalize();
    std::ostream& out = toErrorStream_ ? GetErrorStream() : GetOutputStream();
    const auto yardstick = times_.find(kYardstick);
    double base = 0.0;
    if (yardstick == times_.end() || !(yardstick->second.value(&base) && base > 0.0)) {
      out << "ratio to " << kYardstick << ": not measured in this run\n";
      return;
    }
    std::vector<std::pair<int, std::string>> order;
    size_t width = 0;
    for (const auto& [name, t] : times_) {
      order.emplace_back(t.order, name);
      width = std::max(width, name.size());
    }
    std::sort(order.begin(), order.end());
    out << "ratio to " << kYardstick << " (" << (yardstick->second.median > 0.0 ? "medians" : "means") << ", "
        << base << " ns):\n";
    for (const auto& [_, name] : order) {
      double v = 0.0;
      if (!times_[name].value(&v)) continue;
      char line[64];
      std::snprintf(line, sizeof line, "%12.2f", v / base);
      out << name << std::string(width - name.size() + 1, ' ') << line << "\n";
    }
    out.flush();
  }

 private:
  struct Times {
    int order = 0;
    double sum = 0.0;
    int n = 0;
    double median = 0.0;
    double mean = 0.0;
    bool value(double* v) const {
      if (median > 0.0) *v = median;
      else if (mean > 0.0) *v = mean;
      else if (n > 0) *v = sum / n;
      else return false;
      return true;
    }
  };
  std::unique_ptr<benchmark::BenchmarkReporter> inner_;
  bool toErrorStream_;
  std::map<std::string, Times> times_;
  int count_ = 0;
};

std::string format_of(int argc, char** argv) {
  std::string format = "console";
  for (int i = 1; i < argc; ++i) {
    const char* prefix = "--benchmark_format=";
    if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) format = argv[i] + std::strlen(prefix);
  }
  return format;
}

}  // namespace

int main(int argc, char** argv) {
  bench_support::before_run();
  const std::string format = format_of(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string filter = benchmark::GetBenchmarkFilter();
  if (!filter.empty() && filter != "all" && filter != "." && filter[0] != '-')
    benchmark::SetBenchmarkFilter("(" + filter + ")|^" + kYardstick + "$");
  std::unique_ptr<benchmark::BenchmarkReporter> inner;
  if (format == "json") {
    inner = std::make_unique<benchmark::JSONReporter>();
  } else if (format == "csv") {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    inner = std::make_unique<benchmark::CSVReporter>();
#pragma GCC diagnostic pop
  } else {
    inner = std::make_unique<benchmark::ConsoleReporter>(::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                                                 : benchmark::ConsoleReporter::OO_None);
  }
  RatioReporter reporter(std::move(inner), format != "console");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
