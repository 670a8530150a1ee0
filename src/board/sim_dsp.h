// The simulated sonar coprocessor: stands in for "/dev/sonar1", "/dev/sonar2"
// and "/dev/ainput0" to "/dev/ainput2" on a machine without them.
//
// It accepts the program image (our own format, dsp_firmware.h) on the
// download device; only then does its data device open. Every 142-byte
// transmit request written to the data device replaces the one it works on;
// each read then returns one echo block for the next sequence of that request
// (round and round, as the coprocessor keeps pinging until told otherwise),
// no sooner than the sequence's listening time after the previous block:
//   4-byte head (a block counter), the request's 34-byte sequence echoed
//   (bTxFail set on a failed transmission), the noise bytes, the samples.
// The echoes come from a scene of its own: a bottom whose depth and hardness
// drift slowly, fish that the boat passes over (each heard for a second or
// so, its range shortest under the boat: an arc in the picture), patchy
// surface clutter that comes and goes in the top four feet (never as loud
// as an echo the bottom search takes there) and noise, in the receiver's
// logarithmic units (255 steps for 90 dB), all weakened with range the more
// the higher the frequency. The fish are loud enough for the unit's fish
// identification at its default sensitivity, and never as loud as the
// bottom. The scene is seeded, so a run repeats.
//
// The side channels (1 left, 2 right) hear a side-looking scene: a little
// water column, then from the bottom's slant range on the seabed, textured
// and fading with range, with a few seeded objects and their shadows. A
// listening window of at most 32 samples (the transducer detection's test
// ping) hears the ring-down of a connected transducer after its pulse.
//
// The analog inputs answer two bytes (little-endian) with settable values.
// Tests drive the scene and tell it to fail.
#pragma once

#include <array>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "board/sonar_port.h"
#include "runtime/types.h"

namespace board {

// A fish that stays under the boat (set_fish): it wanders up and down
// around its depth.
struct SimFish {
  float depthMetres;          // at rest; the fish wanders around it
  float strength;             // 0..1: from 200 to 240 receiver steps at 1 m
  float wanderMetres = 0.4f;  // how far it wanders (0: it stays put)
};

struct SimDspFaults {
  bool absent = false;             // no coprocessor at all: nothing opens
  bool dataDeviceMissing = false;  // the download works, the data device does not open
  bool txFail = false;             // every echo reports a failed transmission
  bool channel255 = false;         // every echo names channel 255
  U32 shortReadBytes = 0;          // when not 0, a read returns at most this many bytes
  bool noTransducer = false;       // nothing plugged in: every echo is at the noise level
  std::array<bool, 3> adcAbsent{};
};

class SimDsp final : public SonarPort {
 public:
  static constexpr U32 kRequestSize = 142;
  static constexpr U32 kSequenceSize = 34;
  static constexpr U32 kHeadSize = 4;

  SimDsp();

  // ---- SonarPort ----
  int open(const char* unit_path, int flags) override;
  long read(int handle, void* buf, std::size_t len) override;
  long write(int handle, const void* buf, std::size_t len) override;
  int close(int handle) override;

  // ---- Control ----
  // Back to a fresh coprocessor: no program, no request, the natural scene
  // with the given seed, pacing on, no faults, default analog inputs.
  void reset(U32 seed = 1);
  // A bottom at a fixed depth; a bottom moving linearly from one depth to
  // another over the given time (then staying); no bottom at all; the
  // natural, slowly drifting bottom around a depth.
  void set_bottom(float metres);
  void ramp_bottom(float fromMetres, float toMetres, U32 overMs);
  void remove_bottom();
  void natural_bottom(float aroundMetres);
  // A bottom at a fixed depth that is gone (no bottom) the given time after
  // the next echo block is made (0: it stays). Counted from the pinging, not
  // from now: a unit that starts slowly still pings that long over it.
  void set_bottom_for(float metres, U32 forMs);
  // The testing aid TORVEX_SIM_BOTTOM="<metres>[,<ms>]": a fixed bottom,
  // gone <ms> after the first ping when given. Unset: nothing changes; a value not of that
  // form is logged and ignored. Applied once, when the process's simulated
  // coprocessor is first used. TORVEX_SIM_FISH="none": no fish at all in
  // place of the natural scene's passing fish; another value is logged and
  // ignored.
  void apply_environment();
  void set_hardness(float hardness);  // 0 soft mud .. 1 rock; fixed from now on
  // Fish that stay under the boat, at absolute depths, in place of the
  // passing fish of the natural scene (an empty list: no fish at all).
  void set_fish(const std::vector<SimFish>& fish);
  void set_noise_level(U8 level);  // largest noise byte
  // The surface clutter of the natural scene on (the default) or off.
  void set_surface_clutter(bool on);
  void set_speed_of_sound(U32 metresPerSecond);
  void set_pacing(bool on);
  void set_faults(const SimDspFaults& faults);
  void set_adc(U32 input, U16 raw);

  // ---- Observation ----
  bool firmware_loaded() const;
  U32 requests() const;  // requests received
  U32 blocks() const;    // echo blocks delivered
  U32 adc_reads(U32 input) const;
  std::array<U8, kRequestSize> last_request() const;
  // The bottom depth the scene has now (0 when there is none).
  float bottom_now() const;

 private:
  enum class BottomMode { Natural, Fixed, Ramp, None };
  struct Sequence {
    std::array<U8, kSequenceSize> raw;
    U8 channel;
    U16 startKHz;
    U16 cycles;
    U8 sampleRateUs;
    U32 samples;
    U16 noise;
  };

  U32 rand_u32();  // xorshift32 on the seeded state
  float bottom_at(U64 ms) const;
  float hardness_at(U64 ms) const;
  long make_block(const Sequence& seq, U8* out, std::size_t len);
  // One log line whenever the shape of the requests changes (the frequency
  // and noise-filter level of each sequence), so a run's log shows what the
  // sonar asks for without a line per ping.
  void note_request_shape();
  void apply_bottom_environment();  // TORVEX_SIM_BOTTOM
  // The samples of a block that the down-looking scene does not make: FALSE
  // when the down-looking scene is to make them.
  bool make_other_samples(const Sequence& seq, U8* s, std::size_t count);
  void make_side_samples(const Sequence& seq, U8* s, std::size_t count);

  mutable std::mutex m_mutex;  // guards everything below
  SimDspFaults m_faults;
  bool m_firmware = false;
  bool m_pacing = true;
  U32 m_seed = 1;
  U32 m_rng = 1;
  U64 m_epochMs = 0;
  BottomMode m_mode = BottomMode::Natural;
  float m_bottom = 12.0f;
  float m_rampFrom = 0.0f, m_rampTo = 0.0f;
  U64 m_rampStartMs = 0;
  U64 m_bottomGoneAtMs = 0;  // clock time from which there is no bottom (0: never)
  U32 m_bottomForMs = 0;     // the fixed bottom's time, started by the next block (0: started or none)
  U32 m_rampMs = 0;
  bool m_fixedHardness = false;
  float m_hardness = 0.8f;
  std::vector<SimFish> m_fish;
  bool m_passingFish = true;  // the natural scene's passing fish
  bool m_surfaceClutter = true;
  U8 m_noiseLevel = 6;
  U32 m_speed = 1463;
  std::array<U8, kRequestSize> m_request{};
  std::string m_lastShape;
  std::vector<Sequence> m_sequences;
  U32 m_next = 0;
  U64 m_lastDoneNs = 0;
  U32 m_requests = 0;
  U32 m_blocks = 0;
  std::array<U16, 3> m_adc{};
  std::array<U32, 3> m_adcReads{};
  std::array<bool, 5> m_open{};
};

// The process's simulated coprocessor.
SimDsp& sim_dsp();

}  // namespace board
