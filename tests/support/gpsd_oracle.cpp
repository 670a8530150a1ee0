#include "support/gpsd_oracle.h"
#include "support/test_paths.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>

namespace test_support {

namespace {

double json_number(const std::string& line, const char* key) {
  const std::string k = std::string("\"") + key + "\":";
  const size_t at = line.find(k);
  if (at == std::string::npos) return std::nan("");
  return std::strtod(line.c_str() + at + k.size(), nullptr);
}
std::string json_text(const std::string& line, const char* key) {
  const std::string k = std::string("\"") + key + "\":\"";
  const size_t at = line.find(k);
  if (at == std::string::npos) return "";
  const size_t end = line.find('"', at + k.size());
  return end == std::string::npos ? "" : line.substr(at + k.size(), end - at - k.size());
}

void real_sleep_ms(int ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0) {
  }
}

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// Everything that arrives within `wait_ms` milliseconds (real time: gpsd
// runs on the host's clock).
std::string read_for(int fd, int wait_ms) {
  std::string out;
  const long long end = now_ms() + wait_ms;
  for (long long left = wait_ms; left > 0; left = end - now_ms()) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

// Times `what` stands in the complete lines of `stream`.
size_t lines_with(const std::string& stream, const std::string& what) {
  const size_t complete = stream.rfind('\n');
  size_t n = 0;
  if (complete == std::string::npos) return n;
  for (size_t at = stream.find(what); at != std::string::npos && at < complete; at = stream.find(what, at + 1)) ++n;
  return n;
}

// Reads into `stream` until it holds more complete lines with `what` than
// it held before, or `limit_ms` passed. gpsd answers within milliseconds on a
// quiet machine; a loaded one can take a second, and what it has not read
// when the next epoch comes it reads as one burst.
void read_until_more(int fd, std::string* stream, const std::string& what, int limit_ms) {
  const size_t had = lines_with(*stream, what);
  const long long end = now_ms() + limit_ms;
  for (long long left = limit_ms; left > 0 && lines_with(*stream, what) <= had; left = end - now_ms()) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    stream->append(buf, static_cast<size_t>(n));
  }
}

}  // namespace

std::vector<std::string> generate_track(const std::string& args) {
  const std::string cmd =
      std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tools/nmea/gen_nmea_track.py " + args;
  std::vector<std::string> epochs;
  FILE* f = popen(cmd.c_str(), "r");
  if (f == nullptr) return epochs;
  std::string all;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
  if (pclose(f) != 0) return {};
  size_t start = 0;
  for (size_t at = all.find("\n\n"); at != std::string::npos; at = all.find("\n\n", start)) {
    epochs.push_back(all.substr(start, at + 1 - start));
    start = at + 2;
  }
  return epochs;
}

bool run_gpsd(const std::vector<std::string>& epochs, std::vector<GPSD_FIX>* fixes, std::string* why) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    *why = "no pseudo-terminal";
    return false;
  }
  const std::string slave = ptsname(master);
  {
    // Raw on the slave side, so that gpsd sees the bytes as written.
    const int s = open(slave.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    tcgetattr(s, &t);
    cfmakeraw(&t);
    tcsetattr(s, TCSANOW, &t);
    close(s);
  }
  const int port = 20000 + static_cast<int>(getpid() % 20000);
  const pid_t gpsd = fork();
  if (gpsd == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const std::string p = std::to_string(port);
    execl("/usr/sbin/gpsd", "gpsd", "-N", "-b", "-n", "-S", p.c_str(), slave.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int sock = -1;
  for (int i = 0; i < 100 && sock < 0; ++i) {
    sock = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      close(sock);
      sock = -1;
      real_sleep_ms(50);
    }
  }
  bool ok = sock >= 0;
  if (!ok) *why = "gpsd did not answer on port " + std::to_string(port);
  std::string stream;
  if (ok) {
    const char watch[] = "?WATCH={\"enable\":true,\"json\":true};\n";
    ok = write(sock, watch, sizeof watch - 1) == static_cast<ssize_t>(sizeof watch - 1);
    // The first epoch once gpsd has answered the watch; each next one once
    // gpsd reported the one before (up to 3 s: the first ones it may take to
    // recognise the receiver) and 150 ms passed after that report, the pause
    // by which gpsd tells one epoch from the next.
    read_until_more(sock, &stream, "\"class\":\"WATCH\"", 10000);
    for (const std::string& e : epochs) {
      if (write(master, e.data(), e.size()) != static_cast<ssize_t>(e.size())) ok = false;
      read_until_more(sock, &stream, "\"class\":\"TPV\"", 3000);
      stream += read_for(sock, 150);
    }
    stream += read_for(sock, 1500);
    close(sock);
  }
  kill(gpsd, SIGTERM);
  int status = 0;
  waitpid(gpsd, &status, 0);
  close(master);
  std::istringstream lines(stream);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("\"class\":\"TPV\"") == std::string::npos) continue;
    GPSD_FIX f;
    f.mode = static_cast<int>(json_number(line, "mode"));
    f.time = json_text(line, "time");
    f.lat = json_number(line, "lat");
    f.lon = json_number(line, "lon");
    f.track = json_number(line, "track");
    f.speed = json_number(line, "speed");
    f.altMSL = json_number(line, "altMSL");
    fixes->push_back(f);
  }
  if (ok && fixes->empty()) *why = "gpsd sent no position report";
  return ok && !fixes->empty();
}

long long gpsd_time_seconds(const std::string& time) {
  std::tm tm{};
  if (time.size() < 19 || strptime(time.c_str(), "%Y-%m-%dT%H:%M:%S", &tm) == nullptr) return -1;
  return static_cast<long long>(timegm(&tm));
}

}  // namespace test_support
