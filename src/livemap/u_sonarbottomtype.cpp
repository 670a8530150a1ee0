// The bottom-type estimator: window energies of the raw samples around the
// bottom, smoothed per ping, valid from the 11th ping of a run.
#include "livemap/u_sonarbottomtype.h"

#include <cmath>
#include <cstdio>

namespace {

// Turns each ping's raw samples into two smoothed energies, one from a window around and below the
// bottom depth and one from a window just above it. BTUpdate measures both windows and feeds or
// ends each run; InvalidBtData counts calls between updates and ends a stale hardness run; the
// getters hand out value and validity. All state is file-wide and unlocked, so calls must not
// overlap.
double m_dBTGain = 1.0;
double m_dHardness = -1.0;
double m_dVegetation = -1.0;
S32 m_s32PingCnt = 0;
S32 m_s32HardnessFiltCnt = 0;
BOOLEAN m_bHardnessValid = FALSE;
S32 m_s32VegetationFiltCnt = 0;
BOOLEAN m_bVegetationValid = FALSE;

constexpr S32 kRunLength = 10;
constexpr S32 kPingsWithoutUpdate = 20;

// Sample index of a range whose two-way time in µs is dTwoWayMicros:
// rounded to the nearest sample period, in unsigned arithmetic.
U32 sample_index(double dTwoWayMicros, U32 u32Period) {
  // Out-of-range times saturate, as the unit's conversion does.
  U32 u32Micros = 0U;
  if (dTwoWayMicros >= 4294967295.0) {
    u32Micros = 4294967295U;
  } else if (dTwoWayMicros > 0.0) {
    u32Micros = static_cast<U32>(dTwoWayMicros);
  }
  // With a period of 20, 45 µs gives (10 + 45) / 20 = 2 and 50 µs gives 3. The period must not be
  // 0.
  return (u32Period / 2U + u32Micros) / u32Period;
}

// Σ Aᵢ² over [first, end): Aᵢ = 10^(0.05 (i·a + 0.125 sᵢ)).
double window_energy(const U8* pu8Samples, U32 u32First, U32 u32End, double dRangeGain) {
  double dSum = 0.0;
  for (U32 i = u32First; i < u32End; ++i) {
    // A sample step is 0.125 dB and the range gain adds dB per index. With no gain, sample 160 is
    // 20 dB: amplitude 10, energy 100.
    const double dAmp = std::pow(10.0, 0.05 * (static_cast<double>(i) * dRangeGain + 0.125 * pu8Samples[i]));
    dSum += dAmp * dAmp;
  }
  return dSum;
}

// A count of 0 makes the next sample start the average afresh, so the -1 is not blended in.
void end_run(double& dValue, S32& s32Count, BOOLEAN& bValid) {
  s32Count = 0;
  bValid = FALSE;
  dValue = -1.0;
}

void filter(double dSample, double& dValue, S32& s32Count, BOOLEAN& bValid) {
  if (s32Count == 0) {
    dValue = dSample;
    s32Count = 1;
    return;
  }
  // From 10, a sample of 20 moves the value to 11.2.
  dValue = 0.88 * dValue + 0.12 * dSample;
  // The count is 1 after the first sample and 10 after the tenth, where it stays; the eleventh
  // sets the flag.
  if (s32Count > kRunLength - 1) {
    bValid = TRUE;
  } else {
    ++s32Count;
  }
}

}  // namespace

void BTUpdate(const PING_DESCRIPTOR* pPing, float fDpt, WATER_TYPE eWaterType) {
  m_s32PingCnt = 0;
  const U32 n = pPing->u32NumberOfSamples;
  const U32 p = pPing->u32SamplePeriodMicroSeconds;
  const double c = static_cast<double>(g_u32SpeedOfSoundInWater);
  if (p == 0 || c <= 0.0 || pPing->pu8RawSonarData == nullptr || !std::isfinite(fDpt)) {
    // Nothing to measure: both runs end as with a window past the samples.
    end_run(m_dHardness, m_s32HardnessFiltCnt, m_bHardnessValid);
    end_run(m_dVegetation, m_s32VegetationFiltCnt, m_bVegetationValid);
    return;
  }
  // Half the two-way path: 20 µs at 1500 m/s is 0.015 m.
  const float fK = static_cast<float>(p) * static_cast<float>(c) * 5e-7F;  // metres per sample
  const double dK = static_cast<double>(fK);
  const double dAlpha = eWaterType == WATER_FRESH ? 0.04 : 0.08;  // dB per metre
  const double dRangeGain = dAlpha * dK;
  const double d = static_cast<double>(fDpt);

  // The window spans 97% to 130% of the depth. At 10 m, 1500 m/s and 20 µs it covers samples 647
  // to 866.
  const U32 u32HardFirst = sample_index(1940000.0 * d / c, p);
  const U32 u32HardEnd = sample_index(2600000.0 * d / c, p);
  // A window reaching past the samples ends the run instead of giving a partial sum.
  const bool bHardness = u32HardEnd < n;
  double dHardSample = 0.0;
  if (bHardness && u32HardFirst < u32HardEnd) {
    dHardSample = 0.1 * m_dBTGain * dK * window_energy(pPing->pu8RawSonarData, u32HardFirst, u32HardEnd, dRangeGain);
  }

  // From 0.45 m to 0.15 m above the bottom; the depth test below keeps its top more than 0.6 m
  // down.
  const U32 u32VegFirst = sample_index(2000000.0 * (d - 0.44999999999999996) / c, p);
  const U32 u32VegEnd = sample_index(2000000.0 * (d - 0.15) / c, p);
  const bool bVegetation = u32VegEnd < n && d > 1.0499999999999998;
  double dVegSample = 0.0;
  if (bVegetation && u32VegFirst < u32VegEnd) {
    dVegSample = 0.5 * m_dBTGain * dK * window_energy(pPing->pu8RawSonarData, u32VegFirst, u32VegEnd, dRangeGain);
  }

  if (bHardness) {
    filter(dHardSample, m_dHardness, m_s32HardnessFiltCnt, m_bHardnessValid);
  } else {
    end_run(m_dHardness, m_s32HardnessFiltCnt, m_bHardnessValid);
  }
  if (bVegetation) {
    filter(dVegSample, m_dVegetation, m_s32VegetationFiltCnt, m_bVegetationValid);
  } else {
    end_run(m_dVegetation, m_s32VegetationFiltCnt, m_bVegetationValid);
  }
}

void SetBTGain(double dDBValue) {
  // A power ratio: 10 dB gives 10. It scales later samples, not values already averaged.
  m_dBTGain = std::pow(10.0, dDBValue * 0.1);
  std::printf("m_dBTGain %f\n", m_dBTGain);
}

void InvalidBtData() {
  // Calls 1 to 21 after an update just count; the 22nd ends the run.
  if (m_s32PingCnt <= kPingsWithoutUpdate) {
    ++m_s32PingCnt;
    return;
  }
  end_run(m_dHardness, m_s32HardnessFiltCnt, m_bHardnessValid);
}

// The value is written even when the result is FALSE: the unfinished average, or -1 without a run.
BOOLEAN bGetBtBHValue(double* BhValue) {
  *BhValue = m_dHardness;
  return m_bHardnessValid;
}

BOOLEAN bGetBtVegValue(double* VegValue) {
  *VegValue = m_dVegetation;
  return m_bVegetationValid;
}

void U_SONARBOTTOMTYPE_vReset() {
  // The gain returns to 1 too, so a gain set earlier must be set again.
  m_dBTGain = 1.0;
  end_run(m_dHardness, m_s32HardnessFiltCnt, m_bHardnessValid);
  end_run(m_dVegetation, m_s32VegetationFiltCnt, m_bVegetationValid);
  m_s32PingCnt = 0;
}
