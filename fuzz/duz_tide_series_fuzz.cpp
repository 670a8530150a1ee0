// The tide chain's prediction blobs and moon phase block. The input is a
// blob as the station's dictionary hands it over; it is given to every
// predictor (the first byte after the encoding field is replaced so that each
// reads it as its own encoding half of the time), to the windowed forms with
// a window taken from the input, and as the payload of a 2307 block. Each
// series is walked a bounded number of steps each way. Only the engine's
// exceptions may leave; a walk stays on valid events or answers the invalid
// prediction; a current series keeps whole records as it grows.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <QByteArray>
#include <QtGlobal>

#include "fuzz_env.h"
#include "tovrine/DuzMoonPhasePredictor.h"
#include "tovrine/DuzMoonSunPredictor.h"
#include "tovrine/DuzTideCurrentPredictor.h"
#include "tovrine/DuzTideExtremesPredictor.h"
#include "tovrine/DuzTideIntervalPredictor.h"
#include "duz_engine_env.h"

using namespace DuzLib;

namespace {

using duz_fuzz::dropQtMessages;
using duz_fuzz::tide;

constexpr int kSteps = 64;
// A current series that turns at every record inserts a slack per record,
// each moving the records after it: quadratic in the count. The windowed
// forms and the searches by time run only on series up to this size (a
// station's real series hold a few thousand events a year).
constexpr Int32 kLargestSearched = 4096;


// The blob with its encoding field set to `encoding` when `force` is set.
QByteArray withEncoding(const QByteArray& blob, UInt16 encoding, bool force) {
  QByteArray out = blob;
  if (force && out.size() >= 4) {
    out[2] = static_cast<char>(encoding & 0xFF);
    out[3] = static_cast<char>(encoding >> 8);
  }
  return out;
}

template <typename P>
void walkBothWays(P& p, DuzDateTime when) {
  for (int i = 0; i < kSteps && p.GetNext().m_isValid; ++i) {
  }
  for (int i = 0; i < kSteps && p.GetPrevious().m_isValid; ++i) {
  }
  if (p.PredictionCount() <= kLargestSearched) p.GetFirstAfter(when);
  for (int i = 0; i < kSteps && p.GetPrevious().m_isValid; ++i) {
  }
  p.GetFirst();
  for (int i = 0; i < kSteps && p.GetNext().m_isValid; ++i) {
  }
  p.LastPredictionDateTime();
}

template <typename P>
void walkForward(P& p, DuzDateTime when) {
  p.GetFirst();
  for (int i = 0; i < kSteps && p.GetNext().m_isValid; ++i) {
  }
  p.GetFirstAfter(when);
  p.GetNext();
  p.LastPredictionDateTime();
}

void currents(const DuzTideCurrentPredictorPtr& p, DuzDateTime when) {
  if (!p) return;
  walkBothWays(*p, when);
  FUZZ_CHECK(p->PredictionCount() >= 0);
  for (int i = 0; i < kSteps; ++i) {
    const DuzTideCurrentPrediction e = p->GetNext();
    if (!e.m_isValid) break;
    FUZZ_CHECK(e.m_flags == DuzTideCurrentFlags_Flood || e.m_flags == DuzTideCurrentFlags_Slack ||
               e.m_flags == DuzTideCurrentFlags_Ebb);
    p->GetDirection(e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    qInstallMessageHandler(dropQtMessages);
    return true;
  }();
  (void)quiet;
  if (size < 17) return 0;
  // Bytes 0-7: the instant asked about; 8-15: the window's half width; 16:
  // which encodings are forced; the rest is the blob.
  Int64 when = 0;
  Int64 half = 0;
  std::memcpy(&when, data, 8);
  std::memcpy(&half, data + 8, 8);
  const std::uint8_t force = data[16];
  const QByteArray blob(reinterpret_cast<const char*>(data + 17), static_cast<qsizetype>(size - 17));
  const DuzDateTime at(when);
  const DuzTimeSpan span(half);

  tide([&] {
    const auto p = DuzTideExtremesPredictor::Create(withEncoding(blob, DuzTideEncoding_Extremes001, force & 1));
    if (p) walkBothWays(*p, at);
  });
  tide([&] {
    const auto p = DuzTideIntervalPredictor::Create(withEncoding(blob, DuzTideEncoding_Interval001, force & 2));
    if (p) walkBothWays(*p, at);
  });
  tide([&] {
    const auto p =
        DuzTideIntervalPredictor::Create(withEncoding(blob, DuzTideEncoding_Interval001, force & 2), at, span, span);
    if (p) walkBothWays(*p, at);
  });
  tide([&] {
    const QByteArray b = withEncoding(blob, DuzTideEncoding_Current001, force & 4);
    const auto whole = DuzTideCurrentPredictor::Create(b);
    currents(whole, at);
    if (whole && whole->PredictionCount() <= kLargestSearched) currents(DuzTideCurrentPredictor::Create(b, at, span, span), at);
  });
  tide([&] {
    const auto p = DuzMoonSunPredictor::Create(withEncoding(blob, DuzTideEncoding_RiseSet001, force & 8));
    if (p) walkForward(*p, at);
  });
  tide([&] {
    const auto p = DuzMoonPhasePredictor::Create();
    const auto block = DuzBlockPtr::create(withEncoding(blob, DuzTideEncoding_MoonPhase001, force & 16),
                                           DuzBlockId_MoonPhaseTable, DuzBlockFlags_None, 0);
    FUZZ_CHECK(p->ProcessBlock(block, 0, {}));
    walkForward(*p, at);
  });
  return 0;
}
