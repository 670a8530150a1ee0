// The transmit request to the sonar coprocessor.
//
// Before every ping the ping task hands the coprocessor one MULTI_TX: up to
// four transmit sequences (one per transducer channel) and the depth the
// display shows. On the link the request is a packed little-endian record of
// exactly 142 bytes; in memory it is an ordinary struct, and the two meet only
// in S_COPROC_vPackMultiTx / S_COPROC_vUnpackTxSequence, field by field.
//
// Calling order: zero the MULTI_TX (MULTI_TX tx{}), call exactly one builder,
// read u8NumberOfSequences back, pack and send it unchanged. Fields a builder
// does not write go out as 0.
#pragma once

#include <cstddef>

#include "runtime/types.h"
#include "sonar/sonar_types.h"

enum TXPOWER : U32 { TXPOWER_AUTO = 0, TXPOWER_LOW = 1, TXPOWER_MED = 2, TXPOWER_HI = 3 };
enum TXMODE : U32 { TXMODE_TIMER = 1, TXMODE_DMA = 2, TXMODE_NONE = 3 };
enum RXFREQ : U32 {
  RXFREQ_UNUSED = 0,
  RXFREQ_50KHZ = 1,
  RXFREQ_83KHZ = 2,
  RXFREQ_200KHZ = 3,
  RXFREQ_260KHZ = 4,
  RXFREQ_455KHZ = 5,
  RXFREQ_800KHZ = 6
};
enum SIDECHANNELS : U32 { BOTH = 1, LEFT_SIDE = 2, RIGHT_SIDE = 3 };

// Transducer channel numbers of u8ChannelId.
inline constexpr U8 TX_CHANNEL_DOWN = 0;
inline constexpr U8 TX_CHANNEL_LEFT = 1;
inline constexpr U8 TX_CHANNEL_RIGHT = 2;
inline constexpr U8 TX_CHANNEL_DOWN_IMAGING = 3;
inline constexpr U8 TX_CHANNEL_NONE = 255;

struct TX_PULSE {
  U8 u8ChannelId;
  U16 u16TxFreq;   // kHz
  U16 u16EndFreq;  // kHz
  U16 u16TxCycles;
  TXMODE eTxMode;  // one byte on the link
  U8 u8TxOutput;
  U8 u8DutyCycle;  // percent
  U8 u8Delay;
};

struct TX_SEQUENCE {
  TX_PULSE TxPulse[1];
  TXPOWER eTxPower0;
  TXPOWER eTxPower1;
  U8 u8Tx0Level;
  U8 u8Tx1Level;
  U8 u8PingRate;
  U8 u8SampleRate;  // µs per sample
  U32 u32Samples;
  U16 u16NoiseSamples;
  U8 bRxFrequency;
  U8 bBandwidth;
  U8 bRxEnable;
  U8 u8NumberOfBursts;
  BOOLEAN bTxFail;
};

inline constexpr U32 MULTI_TX_SEQUENCES = 4;

struct MULTI_TX {
  TX_SEQUENCE MultiSonar[MULTI_TX_SEQUENCES];
  U32 u32SetDepth;  // whole feet
  U8 u8NumberOfSequences;
  U8 u8Dummy;
};

// ---- Wire layout (byte offsets within each packed record) ----
namespace tx_wire {
// TX_PULSE
inline constexpr std::size_t PULSE_CHANNEL = 0, PULSE_TXFREQ = 1, PULSE_ENDFREQ = 3, PULSE_CYCLES = 5, PULSE_MODE = 7,
                             PULSE_OUTPUT = 8, PULSE_DUTY = 9, PULSE_DELAY = 10;
inline constexpr std::size_t PULSE_SIZE = PULSE_DELAY + 1;
// TX_SEQUENCE
inline constexpr std::size_t SEQ_PULSE = 0, SEQ_POWER0 = 11, SEQ_POWER1 = 15, SEQ_TX0LEVEL = 19, SEQ_TX1LEVEL = 20,
                             SEQ_PINGRATE = 21, SEQ_SAMPLERATE = 22, SEQ_SAMPLES = 23, SEQ_NOISE = 27, SEQ_RXFREQ = 29,
                             SEQ_BANDWIDTH = 30, SEQ_RXENABLE = 31, SEQ_BURSTS = 32, SEQ_TXFAIL = 33;
inline constexpr std::size_t SEQ_SIZE = SEQ_TXFAIL + 1;
// MULTI_TX
inline constexpr std::size_t MTX_SEQUENCES = 0, MTX_SETDEPTH = 136, MTX_COUNT = 140, MTX_DUMMY = 141;
inline constexpr std::size_t MTX_SIZE = MTX_DUMMY + 1;

static_assert(PULSE_SIZE == 11, "TX_PULSE is 11 bytes on the link");
static_assert(SEQ_POWER0 == SEQ_PULSE + PULSE_SIZE && SEQ_POWER1 == SEQ_POWER0 + 4 && SEQ_TX0LEVEL == SEQ_POWER1 + 4 &&
                  SEQ_NOISE == SEQ_SAMPLES + 4 && SEQ_RXFREQ == SEQ_NOISE + 2,
              "TX_SEQUENCE fields follow each other without a gap");
static_assert(SEQ_SIZE == 34, "TX_SEQUENCE is 34 bytes on the link");
static_assert(MTX_SETDEPTH == MTX_SEQUENCES + MULTI_TX_SEQUENCES * SEQ_SIZE && MTX_COUNT == MTX_SETDEPTH + 4,
              "MULTI_TX fields follow each other without a gap");
static_assert(MTX_SIZE == 142, "MULTI_TX is 142 bytes on the link");
}  // namespace tx_wire

inline constexpr std::size_t MULTI_TX_WIRE_SIZE = tx_wire::MTX_SIZE;
inline constexpr std::size_t TX_SEQUENCE_WIRE_SIZE = tx_wire::SEQ_SIZE;

// Serialises the request into its 142-byte link form, lowest byte first.
void S_COPROC_vPackMultiTx(const MULTI_TX* pMultiTx, U8* pau8Out);
// Reads a 142-byte link record back (the simulated coprocessor's side and tests).
void S_COPROC_vUnpackMultiTx(const U8* pau8In, MULTI_TX* pMultiTx);
// One sequence to and from its 34 link bytes.
void S_COPROC_vPackTxSequence(const TX_SEQUENCE* pSeq, U8* pau8Out);
void S_COPROC_vUnpackTxSequence(const U8* pau8In, TX_SEQUENCE* pSeq);

// ---- The two builders the ping cycles use ----

// One sequence per switched-on channel (a channel is on when its sample count
// is not 0), in the order 200 kHz, low frequency, left side, right side, down
// imaging. A request holds four sequences: a fifth switched-on channel is
// dropped with a log line (no caller turns on more than four).
void S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(
    MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, U32 u32NumberOfSamples200kHz, U16 u16Frequency200kHz,
    U16 u16TransmitFrequencyEnd200kHz, TXPOWER TxPower200KHz, U8 u8TxCyclesLF, U32 u32NumberOfSamplesLF,
    U16 u16FrequencyLFkHz, U16 u16TransmitFrequencyEndLFkHz, TXPOWER TxPowerLF, U8 u8SICycles, U32 u32NumberOfSamplesSI,
    U16 u16FrequencySIkHz, U16 u16EndSIkHz, TXPOWER TxPowerSI, U8 u8TxCyclesDI, U32 u32NumberOfSamplesDI,
    U16 u16FrequencyDIkHz, U16 u16EndDIkHz, TXPOWER TxPowerDI, SIDECHANNELS whichBeam, U32 u32Transducer, U8 u8IceMode,
    U8 u8NoiseFilter);

// Combined sequences: one per switched-on down-looking frequency, each
// recording the largest of the four sample counts; the side and down-imaging
// pulses go out in parallel within them. With all counts 0 only the set depth
// is written.
void S_COPROC_vBuildTxSequenceForAllBeams(MULTI_TX* pMultiTxLE, U8 u8TxCycles200kHz, U32 u32NumberOfSamples200kHz,
                                          U16 u16Frequency200kHz, U16 u16TransmitFrequencyEnd200kHz,
                                          TXPOWER TxPower200KHz, U8 u8TxCyclesLF, U32 u32NumberOfSamplesLF,
                                          U16 u16FrequencyLFkHz, U16 u16TransmitFrequencyEndLFkHz, TXPOWER TxPowerLF,
                                          U8 u8SICycles, U32 u32NumberOfSamplesSI, U16 u16FrequencySIkHz,
                                          U16 u16EndSIkHz, TXPOWER TxPowerSI, U8 u8TxCyclesDI, U32 u32NumberOfSamplesDI,
                                          U16 u16FrequencyDIkHz, U16 u16EndDIkHz, TXPOWER TxPowerDI,
                                          SIDECHANNELS whichBeam, U32 u32Tranducer, U32 u32MaxDIMode, U8 u8NoiseFilter);

// ---- The other builders of the family ----
//
// A parallel pulse is a further pulse transmitted together with the first one
// of its sequence. The 34-byte sequence has room for one pulse only, so a
// parallel pulse travels as what the coprocessor needs to fire it: its power
// in eTxPower1, its receiver's bandwidth bits, and the pulse count in
// u8NumberOfBursts; its frequency is the one its receiver is set up for.

// One channel's part of a request for the builders below.
struct TX_CHANNEL_ARGS {
  U8 u8TxCycles;
  TXPOWER TxPower;
  U8 u8Bandwidth;  // receiver bandwidth code, low two bits used
  U32 u32Samples;
  U16 u16FrequencykHz;
};

void S_COPROC_vBuildTxSequenceForSingleDown(MULTI_TX* p, const TX_CHANNEL_ARGS& down, U16 u16TransmitFrequencyEnd200kHz,
                                            U8 u8Receiver, U8 u8BBTxPower, BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHz(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200, BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzAltLF(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200, const TX_CHANNEL_ARGS& lf,
                                          BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzParLF(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200, const TX_CHANNEL_ARGS& lf,
                                          BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzAltDownLookingPing(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200,
                                                       const TX_CHANNEL_ARGS& ch455, U16 u16TransmitFrequencyEndLFkHz,
                                                       BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzParDIFrequency(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200, const TX_CHANNEL_ARGS& di,
                                                   BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzAlt455kHzParDIFrequency(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200,
                                                            const TX_CHANNEL_ARGS& ch455,
                                                            U16 u16TransmitFrequencyEndLFkHz, const TX_CHANNEL_ARGS& di,
                                                            BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzAlt83And50kHzParDIFrequency(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200,
                                                                const TX_CHANNEL_ARGS& lf, const TX_CHANNEL_ARGS& di,
                                                                BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzParHighFrequency(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200,
                                                     const TX_CHANNEL_ARGS& ch455, BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequence200kHzAltLFParHighFrequency(MULTI_TX* p, const TX_CHANNEL_ARGS& ch200,
                                                          const TX_CHANNEL_ARGS& lf, const TX_CHANNEL_ARGS& ch455,
                                                          BOOLEAN bNoTransmit);
void S_COPROC_vBuildTxSequenceForDISonarTest(MULTI_TX* p, const TX_CHANNEL_ARGS& ch, U8 u8Receiver, U8 u8TxOutput,
                                             BOOLEAN bNoTransmit);
void S_COPROC_vBuildSingleBeamDIPing(MULTI_TX* p, const TX_CHANNEL_ARGS& di, BOOLEAN bNoTransmit);
void S_COPROC_vBuildSingleBeamSSPing455kHzLR(MULTI_TX* p, BEAM beam, const TX_CHANNEL_ARGS& side, BOOLEAN bNoTransmit);
void S_COPROC_vBuildSingleBeamMSSPing455kHzLR(MULTI_TX* p, BEAM beam, const TX_CHANNEL_ARGS& side);

// ---- Pulse, sequence copy, set depth, receive codes ----

// Fills a pulse; a zero start or end frequency turns the channel into 255,
// otherwise u8ChannelId is left as the caller wrote it.
void vSetTxPulse(TX_PULSE* pTxPulseLE, U16 u16FrequencykHz, U8 u8TxCycles, TXMODE eTxMode, U8 u8TxOutput,
                 BOOLEAN bFiftyPercentDutyCycle, U16 u16EndFrequencykHz);

// Copies an echoed sequence unless source and destination are the same record.
// Both sides are in memory order here: the link bytes were decoded field by
// field when the sequence was taken out of the echo block.
void S_COPROC_vCopyAndConvertEndianTxSequence(const TX_SEQUENCE* pSrc, TX_SEQUENCE* pDest);

// The set depth (whole feet) of the last request built; any task may read it.
U32 S_COPROC_u32GetLastSetDepth();

// Receive-frequency code byte: bits 0-1 from receiver 1 (50 kHz 0, 83 kHz 2,
// 200 kHz 3), 0x0C when receiver 2 listens at 800 kHz and receiver 3 is not at
// 260 kHz.
U8 S_COPROC_u8SetRxFrequencies(RXFREQ eR3Freq, RXFREQ eR2Freq, RXFREQ eR1Freq);
