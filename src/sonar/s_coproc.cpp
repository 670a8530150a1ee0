/*
 * Builds transmit requests in memory and converts them to and from their packed byte form. A
 * builder first stores the displayed depth, then fills sequence slots from 0 upward and finally
 * writes how many it used. The two all-beam builders walk a table of channels and fill slots
 * through fill_single_tx_slot, which also sets the channel number. The other builders describe a
 * sequence as a FamilySeq, adjust it and hand it to family_fill, which leaves the channel as it
 * stood in the record unless a frequency is 0. The only state kept between calls is the last set
 * depth.
 */
#include "sonar/s_coproc.h"

#include <atomic>

#include "sonar/sonar_hooks.h"
#include "sonar/sonar_services.h"

namespace {

using namespace tx_wire;

// Relaxed access is enough because the value stands alone: no other data is handed over through
// it.
std::atomic<U32> s_u32LastSetDepth{0};

// Writing byte by byte gives little-endian order on any host and allows the odd offsets of the
// packed record: 0x1234 goes out as 0x34, 0x12.
void put_u16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}
void put_u32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
  p[2] = static_cast<U8>(v >> 16);
  p[3] = static_cast<U8>(v >> 24);
}
U16 get_u16(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
U32 get_u32(const U8* p) {
  // Widening to U32 before the shift matters for the top byte: shifted by 24 as a plain int, a
  // value of 128 or more would reach the sign bit.
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}

void pack_pulse(const TX_PULSE& pulse, U8* out) {
  out[PULSE_CHANNEL] = pulse.u8ChannelId;
  put_u16(out + PULSE_TXFREQ, pulse.u16TxFreq);
  put_u16(out + PULSE_ENDFREQ, pulse.u16EndFreq);
  put_u16(out + PULSE_CYCLES, pulse.u16TxCycles);
  // The mode is 32 bits wide in memory but has one byte in the record; the defined values 1 to 3
  // fit.
  out[PULSE_MODE] = static_cast<U8>(pulse.eTxMode);
  out[PULSE_OUTPUT] = pulse.u8TxOutput;
  out[PULSE_DUTY] = pulse.u8DutyCycle;
  out[PULSE_DELAY] = pulse.u8Delay;
}

void unpack_pulse(const U8* in, TX_PULSE* pulse) {
  pulse->u8ChannelId = in[PULSE_CHANNEL];
  pulse->u16TxFreq = get_u16(in + PULSE_TXFREQ);
  pulse->u16EndFreq = get_u16(in + PULSE_ENDFREQ);
  pulse->u16TxCycles = get_u16(in + PULSE_CYCLES);
  // The mode byte is not checked. Since TXMODE has a fixed underlying type, an unlisted value is
  // carried along as it is.
  pulse->eTxMode = static_cast<TXMODE>(in[PULSE_MODE]);
  pulse->u8TxOutput = in[PULSE_OUTPUT];
  pulse->u8DutyCycle = in[PULSE_DUTY];
  pulse->u8Delay = in[PULSE_DELAY];
}

// Writes u32SetDepth from the displayed lower range and remembers it.
void set_depth(MULTI_TX* p) {
  // The hook is asked once, so the request and the remembered depth cannot differ even if the
  // display changes meanwhile.
  const U32 feet = SONAR_hooks().displayedLowerRangeInFeet();
  p->u32SetDepth = feet;
  s_u32LastSetDepth.store(feet, std::memory_order_relaxed);
}

// The noise-filter level of a request: 0 when the low-frequency channel is on
// and ends at 1 to 74 kHz (a 50 kHz pulse), else the caller's level.
U8 noise_filter_for(U32 u32SamplesLF, U16 u16EndLF, U8 u8NoiseFilter) {
  // With samples present, an end of 50 kHz gives 0 while 83 kHz keeps the caller's level. An end
  // of 0 also keeps it, because the range starts at 1.
  if (u32SamplesLF != 0 && u16EndLF >= 1 && u16EndLF <= 74) return 0;
  return u8NoiseFilter;
}

// The chirp gain for the family builders: 'SSCG', 0 when missing or invalid.
U8 chirp_gain() {
  U32 v = 0;
  BOOLEAN valid = FALSE;
  if (!sonar_svc::fetch_u32(FOURCC("SSCG"), &v, &valid) || !valid) return 0;
  return static_cast<U8>(v);
}

// One channel's transmit values, gathered so that both all-beam builders can loop over a table of
// channels. Start and end are in kHz.
struct ChannelFill {
  U8 channel;
  U16 start;
  U16 end;
  U8 cycles;
  TXPOWER power;
  U32 samples;
};

void fill_single_tx_slot(TX_SEQUENCE* seq, const ChannelFill& c, U8 rxFrequency, U8 bandwidth, U8 rxEnable) {
  // The channel must be written before vSetTxPulse, which replaces it with 255 when a frequency is
  // 0; in the other order that mark would be lost. eTxPower1 is not written here, so it keeps what
  // the record held unless the builder sets it afterwards.
  seq->TxPulse[0].u8ChannelId = c.channel;
  vSetTxPulse(&seq->TxPulse[0], c.start, c.cycles, TXMODE_TIMER, 0, TRUE, c.end);
  seq->eTxPower0 = c.power;
  seq->u8PingRate = 0;
  seq->u8SampleRate = static_cast<U8>(SAMPLE_PERIOD_MICROSECONDS);
  seq->u32Samples = c.samples;
  seq->u16NoiseSamples = static_cast<U16>(NOISE_SAMPLES_PER_PING);
  seq->bRxFrequency = rxFrequency;
  seq->bBandwidth = bandwidth;
  seq->bRxEnable = rxEnable;
  seq->u8NumberOfBursts = 1;
}

// ---- Family builders ----

struct FamilySeq {
  // Points at the caller's arguments without owning them, so a FamilySeq must not outlive the
  // builder call it is made for.
  const TX_CHANNEL_ARGS* first;  // the pulse carried in the record
  TXMODE mode;
  U8 output;
  BOOLEAN fifty;
  U16 endFrequency;  // 0: end = start
  // Separates an end frequency of 0 that was asked for from none given. TRUE passes the 0 on,
  // which turns the channel into 255; FALSE uses the start frequency as the end.
  BOOLEAN endIsGiven;
  U32 samples;     // the largest of the sequence's pulses
  TXPOWER power1;  // parallel pulse power, or the pulse's own
  U8 bursts;
  U8 rxFrequency;
  U8 bandwidth;
  U8 rxEnable;
};

// Moves a two-bit bandwidth code to the bit pair of one receiver: code 3 gives 0x03 at shift 0,
// 0x0C at shift 2 and 0x30 at shift 4. The mask stops a larger code from spilling into the next
// pair.
U8 bw_bits(U8 code, U32 shift) { return static_cast<U8>((code & 0x3u) << shift); }

void family_fill(MULTI_TX* p, U32 slot, const FamilySeq& f, BOOLEAN bNoTransmit, U8 gain) {
  TX_SEQUENCE* seq = &p->MultiSonar[slot];
  const U16 end = f.endIsGiven ? f.endFrequency : f.first->u16FrequencykHz;
  // Suppressing the transmission changes only the mode. Frequencies, cycles, sample count and
  // receiver settings are filled in as for a real ping.
  vSetTxPulse(&seq->TxPulse[0], f.first->u16FrequencykHz, f.first->u8TxCycles, bNoTransmit ? TXMODE_NONE : f.mode,
              f.output, f.fifty, end);
  seq->eTxPower0 = f.first->TxPower;
  seq->eTxPower1 = f.power1;
  // The chirp gain travels in the ping-rate byte; the all-beam builders put 0 there.
  seq->u8PingRate = gain;
  seq->u8SampleRate = static_cast<U8>(SAMPLE_PERIOD_MICROSECONDS);
  seq->u32Samples = f.samples;
  seq->u16NoiseSamples = static_cast<U16>(NOISE_SAMPLES_PER_PING);
  seq->bRxFrequency = f.rxFrequency;
  seq->bBandwidth = f.bandwidth;
  seq->bRxEnable = f.rxEnable;
  seq->u8NumberOfBursts = f.bursts;
}

// Describes a sequence with a single pulse: its own sample count, its own power in both power
// fields, one burst, and an end frequency equal to the start. Builders that add a parallel pulse
// then raise samples and bursts and replace power1.
FamilySeq plain(const TX_CHANNEL_ARGS& c, TXMODE mode, U8 output, BOOLEAN fifty, U8 rx, U8 bw, U8 en) {
  return FamilySeq{&c, mode, output, fifty, 0, FALSE, c.u32Samples, c.TxPower, 1, rx, bw, en};
}

// The default of 0 for the third value makes this a two-way maximum too, since an unsigned value
// cannot be below 0.
U32 max3(U32 a, U32 b, U32 c = 0) { return a > b ? (a > c ? a : c) : (b > c ? b : c); }

void family_finish(MULTI_TX* p, U32 count) { p->u8NumberOfSequences = static_cast<U8>(count); }

// Receive code of a down-looking transmit frequency.
U8 rx_code_for(U16 kHz) {
  if (kHz > 150) return 3;
  if (kHz >= 60) return 2;
  return 0;
}

}  // namespace

// Writes all 34 bytes of the record, so the output needs no clearing first. Going field by field
// keeps the padding of the in-memory struct off the link.
void S_COPROC_vPackTxSequence(const TX_SEQUENCE* pSeq, U8* out) {
  pack_pulse(pSeq->TxPulse[0], out + SEQ_PULSE);
  put_u32(out + SEQ_POWER0, static_cast<U32>(pSeq->eTxPower0));
  put_u32(out + SEQ_POWER1, static_cast<U32>(pSeq->eTxPower1));
  out[SEQ_TX0LEVEL] = pSeq->u8Tx0Level;
  out[SEQ_TX1LEVEL] = pSeq->u8Tx1Level;
  out[SEQ_PINGRATE] = pSeq->u8PingRate;
  out[SEQ_SAMPLERATE] = pSeq->u8SampleRate;
  put_u32(out + SEQ_SAMPLES, pSeq->u32Samples);
  put_u16(out + SEQ_NOISE, pSeq->u16NoiseSamples);
  out[SEQ_RXFREQ] = pSeq->bRxFrequency;
  out[SEQ_BANDWIDTH] = pSeq->bBandwidth;
  out[SEQ_RXENABLE] = pSeq->bRxEnable;
  out[SEQ_BURSTS] = pSeq->u8NumberOfBursts;
  out[SEQ_TXFAIL] = pSeq->bTxFail;
}

// Mirrors S_COPROC_vPackTxSequence, so a field added or moved in one must change in the other.
// Power values are taken over unchecked.
void S_COPROC_vUnpackTxSequence(const U8* in, TX_SEQUENCE* pSeq) {
  unpack_pulse(in + SEQ_PULSE, &pSeq->TxPulse[0]);
  pSeq->eTxPower0 = static_cast<TXPOWER>(get_u32(in + SEQ_POWER0));
  pSeq->eTxPower1 = static_cast<TXPOWER>(get_u32(in + SEQ_POWER1));
  pSeq->u8Tx0Level = in[SEQ_TX0LEVEL];
  pSeq->u8Tx1Level = in[SEQ_TX1LEVEL];
  pSeq->u8PingRate = in[SEQ_PINGRATE];
  pSeq->u8SampleRate = in[SEQ_SAMPLERATE];
  pSeq->u32Samples = get_u32(in + SEQ_SAMPLES);
  pSeq->u16NoiseSamples = get_u16(in + SEQ_NOISE);
  pSeq->bRxFrequency = in[SEQ_RXFREQ];
  pSeq->bBandwidth = in[SEQ_BANDWIDTH];
  pSeq->bRxEnable = in[SEQ_RXENABLE];
  pSeq->u8NumberOfBursts = in[SEQ_BURSTS];
  pSeq->bTxFail = in[SEQ_TXFAIL];
}

void S_COPROC_vPackMultiTx(const MULTI_TX* p, U8* out) {
  // All four slots are packed whatever the sequence count says, so leftovers in unused slots would
  // go out as well; this is why the record has to start zeroed. Slot 2 starts at byte 68, and the
  // four together end just before the depth at byte 136.
  for (U32 i = 0; i < MULTI_TX_SEQUENCES; ++i) {
    S_COPROC_vPackTxSequence(&p->MultiSonar[i], out + MTX_SEQUENCES + i * SEQ_SIZE);
  }
  put_u32(out + MTX_SETDEPTH, p->u32SetDepth);
  out[MTX_COUNT] = p->u8NumberOfSequences;
  out[MTX_DUMMY] = p->u8Dummy;
}

void S_COPROC_vUnpackMultiTx(const U8* in, MULTI_TX* p) {
  for (U32 i = 0; i < MULTI_TX_SEQUENCES; ++i) {
    S_COPROC_vUnpackTxSequence(in + MTX_SEQUENCES + i * SEQ_SIZE, &p->MultiSonar[i]);
  }
  p->u32SetDepth = get_u32(in + MTX_SETDEPTH);
  p->u8NumberOfSequences = in[MTX_COUNT];
  p->u8Dummy = in[MTX_DUMMY];
}

void vSetTxPulse(TX_PULSE* pTxPulseLE, U16 u16FrequencykHz, U8 u8TxCycles, TXMODE eTxMode, U8 u8TxOutput,
                 BOOLEAN bFiftyPercentDutyCycle, U16 u16EndFrequencykHz) {
  pTxPulseLE->u16TxFreq = u16FrequencykHz;
  pTxPulseLE->u16TxCycles = u8TxCycles;
  pTxPulseLE->eTxMode = eTxMode;
  pTxPulseLE->u8TxOutput = u8TxOutput;
  pTxPulseLE->u8Delay = 0;
  pTxPulseLE->u8DutyCycle = bFiftyPercentDutyCycle ? 50 : 65;
  pTxPulseLE->u16EndFreq = u16EndFrequencykHz;
  if (u16FrequencykHz == 0 || u16EndFrequencykHz == 0) pTxPulseLE->u8ChannelId = TX_CHANNEL_NONE;
}

void S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, U32 u32NumberOfSamples200kHz, U16 u16Frequency200kHz,
    U16 u16TransmitFrequencyEnd200kHz, TXPOWER TxPower200KHz, U8 u8TxCyclesLF, U32 u32NumberOfSamplesLF,
    U16 u16FrequencyLFkHz, U16 u16TransmitFrequencyEndLFkHz, TXPOWER TxPowerLF, U8 u8SICycles, U32 u32NumberOfSamplesSI,
    U16 u16FrequencySIkHz, U16 u16EndSIkHz, TXPOWER TxPowerSI, U8 u8TxCyclesDI, U32 u32NumberOfSamplesDI,
    U16 u16FrequencyDIkHz, U16 u16EndDIkHz, TXPOWER TxPowerDI, SIDECHANNELS whichBeam, U32 u32Transducer, U8 u8IceMode,
    U8 u8NoiseFilter) {
  set_depth(pMultiTxLE);
  // One level serves the whole request: a low-frequency pulse ending at 50 kHz also clears the
  // level in the slots of the other channels.
  const U8 level = noise_filter_for(u32NumberOfSamplesLF, u16TransmitFrequencyEndLFkHz, u8NoiseFilter);
  // A value outside the three named ones leaves both side channels off.
  const bool left = whichBeam == BOTH || whichBeam == LEFT_SIDE;
  const bool right = whichBeam == BOTH || whichBeam == RIGHT_SIDE;

  // The table order is the slot order, and so decides which channel is left out when five are on:
  // down imaging, the last.
  const struct {
    bool on;
    ChannelFill fill;
  } channels[] = {
      {u32NumberOfSamples200kHz != 0,
       {TX_CHANNEL_DOWN, u16Frequency200kHz, u16TransmitFrequencyEnd200kHz, u8TxCycles200kHz, TxPower200KHz,
        u32NumberOfSamples200kHz}},
      {u32NumberOfSamplesLF != 0,
       {TX_CHANNEL_DOWN, u16FrequencyLFkHz, u16TransmitFrequencyEndLFkHz, u8TxCyclesLF, TxPowerLF,
        u32NumberOfSamplesLF}},
      {u32NumberOfSamplesSI != 0 && left,
       {TX_CHANNEL_LEFT, u16FrequencySIkHz, u16EndSIkHz, u8SICycles, TxPowerSI, u32NumberOfSamplesSI}},
      {u32NumberOfSamplesSI != 0 && right,
       {TX_CHANNEL_RIGHT, u16FrequencySIkHz, u16EndSIkHz, u8SICycles, TxPowerSI, u32NumberOfSamplesSI}},
      {u32NumberOfSamplesDI != 0,
       {TX_CHANNEL_DOWN_IMAGING, u16FrequencyDIkHz, u16EndDIkHz, u8TxCyclesDI, TxPowerDI, u32NumberOfSamplesDI}},
  };

  U32 slot = 0;
  for (const auto& c : channels) {
    // The loop goes on after the slots are full so that a channel that does not fit is still
    // logged.
    if (slot >= MULTI_TX_SEQUENCES) {
      // The record has four slots: a fifth channel cannot be carried.
      if (c.on) sonar_svc::log("S_COPROC: a fifth channel (%u) does not fit the request; dropped\n", c.fill.channel);
      continue;
    }
    TX_SEQUENCE* seq = &pMultiTxLE->MultiSonar[slot];
    if (!c.on) {
      // A channel that is off marks the current slot but does not use it up, so the next one that
      // is on overwrites the mark. With only 200 kHz and down imaging on, they land in slots 0 and
      // 1 and the count is 2.
      seq->u8NumberOfBursts = 0;
      continue;
    }
    // The receiver bytes have a different use here than in the family builders: bRxFrequency takes
    // the transducer, bBandwidth the noise-filter level and bRxEnable the ice mode. The combined
    // builder below passes its last two in yet another arrangement, so the calls are not
    // interchangeable.
    fill_single_tx_slot(seq, c.fill, static_cast<U8>(u32Transducer), level, u8IceMode);
    ++slot;
  }
  pMultiTxLE->u8NumberOfSequences = static_cast<U8>(slot);
}

void S_COPROC_vBuildTxSequenceForAllBeams(MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, U32 u32NumberOfSamples200kHz,
                                          U16 u16Frequency200kHz, U16 u16TransmitFrequencyEnd200kHz,
                                          TXPOWER TxPower200KHz, U8 u8TxCyclesLF, U32 u32NumberOfSamplesLF,
                                          U16 u16FrequencyLFkHz, U16 u16TransmitFrequencyEndLFkHz, TXPOWER TxPowerLF,
                                          U8 /*u8SICycles*/, U32 u32NumberOfSamplesSI, U16 /*u16FrequencySIkHz*/,
                                          U16 /*u16EndSIkHz*/, TXPOWER TxPowerSI, U8 /*u8TxCyclesDI*/,
                                          U32 u32NumberOfSamplesDI, U16 /*u16FrequencyDIkHz*/, U16 /*u16EndDIkHz*/,
                                          TXPOWER TxPowerDI, SIDECHANNELS whichBeam, U32 u32Tranducer, U32 u32MaxDIMode,
                                          U8 u8NoiseFilter) {
  set_depth(pMultiTxLE);
  const U8 level = noise_filter_for(u32NumberOfSamplesLF, u16TransmitFrequencyEndLFkHz, u8NoiseFilter);
  if (u32NumberOfSamples200kHz == 0 && u32NumberOfSamplesLF == 0 && u32NumberOfSamplesSI == 0 &&
      u32NumberOfSamplesDI == 0) {
    // The sequence count is not written on this path and stays 0 in a zeroed record.
    return;
  }
  // Marks slots 1 to 3 as carrying no channel before any filling; a second down-looking pulse then
  // puts its own channel back into slot 1.
  for (U32 i = 1; i < MULTI_TX_SEQUENCES; ++i) pMultiTxLE->MultiSonar[i].TxPulse[0].u8ChannelId = TX_CHANNEL_NONE;

  // Parallel pulses share one recording, which must be long enough for the longest: 1000 samples
  // at 200 kHz and 3000 for the sides make it 3000.
  const U32 samples =
      max3(max3(u32NumberOfSamples200kHz, u32NumberOfSamplesLF), max3(u32NumberOfSamplesSI, u32NumberOfSamplesDI));
  // The parallel pulses: both side beams when asked for, and down imaging.
  U8 parallel = 0;
  if (u32NumberOfSamplesSI != 0) parallel = static_cast<U8>(parallel + (whichBeam == BOTH ? 2 : 1));
  if (u32NumberOfSamplesDI != 0) parallel = static_cast<U8>(parallel + 1);
  // There is one field for the parallel power, so the side power wins over the down-imaging power
  // when both are on.
  const TXPOWER power1 = u32NumberOfSamplesSI != 0 ? TxPowerSI : (u32NumberOfSamplesDI != 0 ? TxPowerDI : TXPOWER_AUTO);

  const struct {
    bool on;
    ChannelFill fill;
  } down[] = {
      {u32NumberOfSamples200kHz != 0,
       {TX_CHANNEL_DOWN, u16Frequency200kHz, u16TransmitFrequencyEnd200kHz, u8TxCycles200kHz, TxPower200KHz, samples}},
      {u32NumberOfSamplesLF != 0,
       {TX_CHANNEL_DOWN, u16FrequencyLFkHz, u16TransmitFrequencyEndLFkHz, u8TxCyclesLF, TxPowerLF, samples}},
  };
  U32 slot = 0;
  for (const auto& c : down) {
    // Parallel pulses travel inside a down-looking sequence. If neither down-looking frequency is
    // on, no slot is filled and the count becomes 0.
    if (!c.on) continue;
    TX_SEQUENCE* seq = &pMultiTxLE->MultiSonar[slot];
    fill_single_tx_slot(seq, c.fill, static_cast<U8>(u32Tranducer), static_cast<U8>(u32MaxDIMode), level);
    // These two lines must follow the fill, which sets the burst count to 1. Both sides plus down
    // imaging give three parallel pulses and so 4 bursts.
    seq->eTxPower1 = power1;
    seq->u8NumberOfBursts = static_cast<U8>(1 + parallel);
    ++slot;
  }
  pMultiTxLE->u8NumberOfSequences = static_cast<U8>(slot);
}

void S_COPROC_vBuildTxSequenceForSingleDown(MULTI_TX* p, const TX_CHANNEL_ARGS& down, U16 u16TransmitFrequencyEnd200kHz,
                                            U8 /*u8Receiver*/, U8 /*u8BBTxPower*/, BOOLEAN bNoTransmit) {
  set_depth(p);
  // The receive code follows from the transmit frequency; the receiver argument plays no part in
  // it.
  FamilySeq f =
      plain(down, TXMODE_TIMER, 0, TRUE, rx_code_for(down.u16FrequencykHz), bw_bits(down.u8Bandwidth, 0), 0xFD);
  f.endFrequency = u16TransmitFrequencyEnd200kHz;
  // The end frequency is used exactly as given, so passing 0 marks the pulse as having no channel.
  f.endIsGiven = TRUE;
  family_fill(p, 0, f, bNoTransmit, chirp_gain());
  family_finish(p, 1);
}

void S_COPROC_vBuildTxSequence200kHz(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200, BOOLEAN bNoTransmit) {
  set_depth(p);
  family_fill(p, 0, plain(ch200, TXMODE_TIMER, 1, TRUE, 3, bw_bits(ch200.u8Bandwidth, 0), 0xFD), bNoTransmit,
              chirp_gain());
  family_finish(p, 1);
}

void S_COPROC_vBuildTxSequence200kHzAltLF(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200, const TX_CHANNEL_ARGS& lf,
                                          BOOLEAN bNoTransmit) {
  set_depth(p);
  // Read once so that both sequences of the request carry the same gain.
  const U8 gain = chirp_gain();
  // Low-frequency codes are only 2 or 0: 83 kHz gives 2 and 50 kHz gives 0. Unlike rx_code_for,
  // this does not reach 3 above 150 kHz.
  const U8 lfCode = lf.u16FrequencykHz > 59 ? 2 : 0;
  // The low frequency takes slot 0 and 200 kHz slot 1, the reverse of the argument order.
  family_fill(p, 0, plain(lf, TXMODE_TIMER, 0, TRUE, lfCode, bw_bits(lf.u8Bandwidth, 0), 0xFD), bNoTransmit, gain);
  family_fill(p, 1, plain(ch200, TXMODE_TIMER, 0, TRUE, 3, bw_bits(ch200.u8Bandwidth, 0), 0xFD), bNoTransmit, gain);
  family_finish(p, 2);
}

void S_COPROC_vBuildTxSequence200kHzParLF(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200, const TX_CHANNEL_ARGS& lf,
                                          BOOLEAN bNoTransmit) {
  set_depth(p);
  // The low-frequency pulse is the one carried in the record, with 200 kHz parallel to it. Their
  // bandwidth codes share one byte: 1 for the low frequency and 2 for 200 kHz give 0x01 | 0x08 =
  // 0x09.
  FamilySeq f = plain(lf, TXMODE_TIMER, 0, TRUE, 2,
                      static_cast<U8>(bw_bits(lf.u8Bandwidth, 0) | bw_bits(ch200.u8Bandwidth, 2)), 0x20);
  f.samples = max3(lf.u32Samples, ch200.u32Samples);
  f.power1 = ch200.TxPower;
  f.bursts = 2;
  family_fill(p, 0, f, bNoTransmit, chirp_gain());
  family_finish(p, 1);
}

void S_COPROC_vBuildTxSequence200kHzAltDownLookingPing(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200,
                                                       const TX_CHANNEL_ARGS& ch455, U16 u16TransmitFrequencyEndLFkHz,
                                                       BOOLEAN bNoTransmit) {
  set_depth(p);
  const U8 gain = chirp_gain();
  family_fill(p, 0, plain(ch200, TXMODE_TIMER, 0, TRUE, 3, bw_bits(ch200.u8Bandwidth, 0), 0xFD), bNoTransmit, gain);
  // The 455 kHz pulse has its bandwidth code in bits 2-3, where the 200 kHz pulse of slot 0 uses
  // bits 0-1.
  FamilySeq f = plain(ch455, TXMODE_DMA, 0, TRUE, 0, bw_bits(ch455.u8Bandwidth, 2), 0xF5);
  f.endFrequency = u16TransmitFrequencyEndLFkHz;
  f.endIsGiven = TRUE;
  family_fill(p, 1, f, bNoTransmit, gain);
  family_finish(p, 2);
}

namespace {
// 200 kHz with the down-imaging pulse in parallel (two pulses).
FamilySeq par_di(const TX_CHANNEL_ARGS& ch200, const TX_CHANNEL_ARGS& di) {
  // Down imaging uses bits 4-5 of the bandwidth byte: codes 1 and 2 give 0x01 | 0x20 = 0x21.
  FamilySeq f = plain(ch200, TXMODE_TIMER, 0, TRUE, 3,
                      static_cast<U8>(bw_bits(ch200.u8Bandwidth, 0) | bw_bits(di.u8Bandwidth, 4)), 0xED);
  f.samples = max3(ch200.u32Samples, di.u32Samples);
  f.power1 = di.TxPower;
  f.bursts = 2;
  return f;
}
// A down-looking pulse with 455 kHz left and right in parallel (three pulses).
FamilySeq par_high(const TX_CHANNEL_ARGS& down, U8 rxCode, const TX_CHANNEL_ARGS& ch455) {
  // Left and right share one code, so it is entered twice, in bits 2-3 and 4-5. A down code of 1
  // and a side code of 3 give 0x01 | 0x0C | 0x30 = 0x3D.
  FamilySeq f = plain(
      down, TXMODE_TIMER, 0, TRUE, rxCode,
      static_cast<U8>(bw_bits(down.u8Bandwidth, 0) | bw_bits(ch455.u8Bandwidth, 2) | bw_bits(ch455.u8Bandwidth, 4)),
      0xE9);
  f.samples = max3(down.u32Samples, ch455.u32Samples);
  f.power1 = ch455.TxPower;
  f.bursts = 3;
  return f;
}
}  // namespace

void S_COPROC_vBuildTxSequence200kHzParDIFrequency(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200, const TX_CHANNEL_ARGS& di,
                                                   BOOLEAN bNoTransmit) {
  set_depth(p);
  family_fill(p, 0, par_di(ch200, di), bNoTransmit, chirp_gain());
  family_finish(p, 1);
}

void S_COPROC_vBuildTxSequence200kHzAlt455kHzParDIFrequency(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200,
                                                            const TX_CHANNEL_ARGS& ch455,
                                                            U16 u16TransmitFrequencyEndLFkHz, const TX_CHANNEL_ARGS& di,
                                                            BOOLEAN bNoTransmit) {
  set_depth(p);
  const U8 gain = chirp_gain();
  family_fill(p, 0, par_di(ch200, di), bNoTransmit, gain);
  FamilySeq f = plain(ch455, TXMODE_DMA, 1, TRUE, 0, bw_bits(ch455.u8Bandwidth, 2), 0xF5);
  f.endFrequency = u16TransmitFrequencyEndLFkHz;
  f.endIsGiven = TRUE;
  // Only the second power comes from down imaging; samples and burst count remain those of the 455
  // kHz pulse alone.
  f.power1 = di.TxPower;
  family_fill(p, 1, f, bNoTransmit, gain);
  family_finish(p, 2);
}

void S_COPROC_vBuildTxSequence200kHzAlt83And50kHzParDIFrequency(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200,
                                                                const TX_CHANNEL_ARGS& lf, const TX_CHANNEL_ARGS& di,
                                                                BOOLEAN bNoTransmit) {
  set_depth(p);
  const U8 gain = chirp_gain();
  family_fill(p, 0, par_di(ch200, di), bNoTransmit, gain);
  // The receive code is fixed at 2 here, whichever low frequency is passed in.
  FamilySeq f = plain(lf, TXMODE_TIMER, 0, TRUE, 2, bw_bits(lf.u8Bandwidth, 0), 0xF5);
  f.power1 = di.TxPower;
  family_fill(p, 1, f, bNoTransmit, gain);
  family_finish(p, 2);
}

void S_COPROC_vBuildTxSequence200kHzParHighFrequency(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200,
                                                     const TX_CHANNEL_ARGS& ch455, BOOLEAN bNoTransmit) {
  set_depth(p);
  family_fill(p, 0, par_high(ch200, 3, ch455), bNoTransmit, chirp_gain());
  family_finish(p, 1);
}

void S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200,
                                                          const TX_CHANNEL_ARGS& lf, const TX_CHANNEL_ARGS& ch455,
                                                          BOOLEAN bNoTransmit) {
  set_depth(p);
  const U8 gain = chirp_gain();
  // Here 200 kHz comes first and the low frequency second, the opposite of the alternating builder
  // without side pulses. Both sequences carry the same side pulses, so each counts 3 bursts.
  family_fill(p, 0, par_high(ch200, 3, ch455), bNoTransmit, gain);
  family_fill(p, 1, par_high(lf, 2, ch455), bNoTransmit, gain);
  family_finish(p, 2);
}

void S_COPROC_vBuildTxSequenceForDISonarTest(MULTI_TX* p, const TX_CHANNEL_ARGS& ch, U8 u8Receiver, U8 u8TxOutput,
                                             BOOLEAN bNoTransmit) {
  set_depth(p);
  FamilySeq f = plain(ch, TXMODE_DMA, u8TxOutput, FALSE, 0, 0, 0);
  // The receiver number selects which bit pair holds the bandwidth code: code 2 becomes 0x02 for
  // receiver 0, 0x08 for receiver 1 and 0x20 for any other number. Only receiver 0 gets a receive
  // code other than 0.
  if (u8Receiver == 0) {
    f.rxFrequency = 3;
    f.bandwidth = bw_bits(ch.u8Bandwidth, 0);
    f.rxEnable = 0xF5;
  } else if (u8Receiver == 1) {
    f.bandwidth = bw_bits(ch.u8Bandwidth, 2);
    f.rxEnable = 0xF5;
  } else {
    f.bandwidth = bw_bits(ch.u8Bandwidth, 4);
    f.rxEnable = 0xED;
  }
  family_fill(p, 0, f, bNoTransmit, chirp_gain());
  family_finish(p, 1);
}

void S_COPROC_vBuildSingleBeamDIPing(MULTI_TX* p, const TX_CHANNEL_ARGS& di, BOOLEAN bNoTransmit) {
  set_depth(p);
  // FALSE selects the 65 percent duty cycle instead of 50.
  family_fill(p, 0, plain(di, TXMODE_DMA, 3, FALSE, 0, bw_bits(di.u8Bandwidth, 4), 0xEF), bNoTransmit, chirp_gain());
  family_finish(p, 1);
}

void S_COPROC_vBuildSingleBeamSSPing455kHzLR(MULTI_TX* p, BEAM beam, const TX_CHANNEL_ARGS& side, BOOLEAN bNoTransmit) {
  set_depth(p);
  // The same code goes into both side bit pairs, so the byte does not depend on the beam; the
  // beam's parity only picks the enable byte below.
  const U8 bw = static_cast<U8>(bw_bits(side.u8Bandwidth, 2) | bw_bits(side.u8Bandwidth, 4));
  const U8 enable = (beam % 2 == 0) ? 0xFB : 0xEF;
  family_fill(p, 0, plain(side, TXMODE_DMA, 1, FALSE, 0, bw, enable), bNoTransmit, chirp_gain());
  family_finish(p, 1);
}

void S_COPROC_vBuildSingleBeamMSSPing455kHzLR(MULTI_TX* p, BEAM beam, const TX_CHANNEL_ARGS& side) {
  set_depth(p);
  const U8 bw = static_cast<U8>(bw_bits(side.u8Bandwidth, 2) | bw_bits(side.u8Bandwidth, 4));
  FamilySeq f = plain(side, TXMODE_DMA, beam == 2 ? 2 : 4, TRUE, 0, bw, 0xEB);
  f.endFrequency = 0;  // no end frequency: the channel becomes 255
  f.endIsGiven = TRUE;
  // This builder has no way to suppress the transmission, so the mode is always DMA.
  family_fill(p, 0, f, FALSE, chirp_gain());
  family_finish(p, 1);
}

void S_COPROC_vCopyAndConvertEndianTxSequence(const TX_SEQUENCE* pSrc, TX_SEQUENCE* pDest) {
  if (pSrc == pDest) return;
  *pDest = *pSrc;
}

// Gives 0 until a first request has been built.
U32 S_COPROC_u32GetLastSetDepth() { return s_u32LastSetDepth.load(std::memory_order_relaxed); }

U8 S_COPROC_u8SetRxFrequencies(RXFREQ eR3Freq, RXFREQ eR2Freq, RXFREQ eR1Freq) {
  U8 code = 0;
  switch (eR1Freq) {
    case RXFREQ_83KHZ:
      code = 2;
      break;
    case RXFREQ_200KHZ:
      code = 3;
      break;
    default:  // 50 kHz and anything else
      code = 0;
      break;
  }
  // Receiver 1 at 200 kHz with receiver 2 at 800 kHz gives 0x03 | 0x0C = 0x0F; with receiver 3 at
  // 260 kHz the result stays 0x03.
  if (eR2Freq == RXFREQ_800KHZ && eR3Freq != RXFREQ_260KHZ) code = static_cast<U8>(code | 0x0C);
  return code;
}
