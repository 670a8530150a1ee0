// The receive framing over a mixed recording (text sentences, UBX and SiRF
// frames, some noise), in bytes per second, beside a memcpy of the same
// bytes in the same run: the framing's speed is stated as their ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "nmea/t_nmea_rx.h"

namespace {

// The checksum is the XOR of the body alone, without '$' and '*', sent as two hex digits. A body
// of "AB" gives 0x41 ^ 0x42 = 0x03, so the sentence is "$AB*03" and CR LF.
std::string nmea(const std::string& body) {
  unsigned s = 0;
  for (unsigned char c : body) s ^= c;
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X\r\n", s);
  return "$" + body + tail;
}

// The length goes low byte first: a 28-byte payload is sent as 1C 00.
std::string ubx(std::uint8_t cls, std::uint8_t id, const std::vector<std::uint8_t>& payload) {
  std::string f = {static_cast<char>(cls), static_cast<char>(id), static_cast<char>(payload.size() & 0xFF),
                   static_cast<char>(payload.size() >> 8)};
  for (std::uint8_t b : payload) f.push_back(static_cast<char>(b));
  // Two running 8-bit sums over class, id, length and payload: b adds up the successive values of
  // a, so it also depends on byte order. Bytes 01 02 give a = 3 and b = 4. The sync pair is added
  // afterwards and is not summed.
  std::uint8_t a = 0, b = 0;
  for (char c : f) {
    a = static_cast<std::uint8_t>(a + static_cast<std::uint8_t>(c));
    b = static_cast<std::uint8_t>(b + a);
  }
  return std::string("\xB5\x62", 2) + f + static_cast<char>(a) + static_cast<char>(b);
}

// Here the length and the checksum go high byte first, the reverse of ubx().
std::string sirf(const std::vector<std::uint8_t>& payload) {
  unsigned s = 0;
  std::string f = {'\xA0', '\xA2', static_cast<char>(payload.size() >> 8), static_cast<char>(payload.size() & 0xFF)};
  for (std::uint8_t b : payload) {
    f.push_back(static_cast<char>(b));
    s += b;
  }
  // The sum covers the payload only and keeps 15 bits; the geo payload below sums to 41 and is
  // sent as 00 29.
  s &= 0x7FFF;
  return f + static_cast<char>(s >> 8) + static_cast<char>(s & 0xFF) + "\xB0\xB3";
}

// About 64 KiB of one receiver's second after second.
const std::vector<std::uint16_t>& recording() {
  static const std::vector<std::uint16_t> elements = [] {
    std::string second;
    second += nmea("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
    second += nmea("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W");
    second += nmea("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00");
    second += ubx(0x01, 0x02, std::vector<std::uint8_t>(28, 7));
    second += ubx(0x01, 0x12, std::vector<std::uint8_t>(36, 3));
    std::vector<std::uint8_t> geo(91, 0);
    geo[0] = 41;
    second += sirf(geo);
    // These bytes lie between the last frame and the next '$', so the framing has to find its
    // place again in each repetition.
    second += "noise\x01\x02\xFF";
    std::vector<std::uint16_t> out;
    // Whole repetitions are appended, so the recording ends somewhat past 65,536 elements and
    // never in the middle of a frame.
    while (out.size() < 65536) {
      // Reading as unsigned char keeps 0xA0 at 0x00A0; a signed char would be widened to 0xFFA0.
      for (unsigned char c : second) out.push_back(c);
    }
    return out;
  }();
  return elements;
}

void BM_FrameMixedRecording(benchmark::State& state) {
  const std::vector<std::uint16_t>& in = recording();
  // The parser state lives outside the timed loop, so each pass continues from where the last one
  // ended.
  RX_PARSE_INFO info{};
  for (auto _ : state) {
    unsigned frames = 0;
    for (std::uint16_t e : in) frames += NMEA_RX_eFeed(&info, e) != NMEA_RX_NONE ? 1 : 0;
    benchmark::DoNotOptimize(frames);
  }
  // Each 16-bit element carries one received byte, so the element count is the byte count.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_FrameMixedRecording);

void BM_MemcpyRecording(benchmark::State& state) {
  const std::vector<std::uint16_t>& in = recording();
  std::vector<std::uint8_t> bytes(in.size());
  std::vector<std::uint8_t> copy(in.size());
  // Narrowed to real bytes before timing, so the memcpy moves exactly as many bytes as the framing
  // is credited with.
  for (size_t i = 0; i < in.size(); ++i) bytes[i] = static_cast<std::uint8_t>(in[i]);
  for (auto _ : state) {
    std::memcpy(copy.data(), bytes.data(), bytes.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_MemcpyRecording);

}  // namespace
