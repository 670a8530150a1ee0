// Features built from arbitrary bytes: the bytes are read as a block of
// feature definitions, and each definition builds a feature from the bytes
// after it, as a byte array and through a stream. Every query runs, and the
// visibility test under view options that switch every step on. Only the
// engine's exceptions may leave the feature; its answers agree with each other.
#include <cstddef>
#include <cstdint>

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QtGlobal>

#include "duz_engine_env.h"
#include "fuzz_env.h"
#include "tovrine/DuzContext.h"
#include "tovrine/DuzFeature.h"
#include "tovrine/DuzRenderItem.h"

using namespace DuzLib;

namespace {

using duz_fuzz::dropQtMessages;
using duz_fuzz::engine;

// Stands in for a feature's geometry in the visibility test: it draws nothing and holds no
// positions. It answers as a point whatever type it is given, so the type passed in should be a
// point type too.
class PointGeometry : public DuzGeometryInterface {
 public:
  explicit PointGeometry(DuzGeometryType type) : type_(type) {}
  bool Render(QPainter&, double, DuzRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr, DuzContextPtr,
              int) const override {
    return false;
  }
  bool Render(QPainter&, double, DuzEncRenderAssetsPtr, DuzFeaturePtr, DuzTileRenderAssetsPtr,
              DuzContextPtr) const override {
    return false;
  }
  DuzGeometryType Type() const override { return type_; }
  bool isPoint() const override { return true; }
  bool isLine() const override { return false; }
  bool isArea() const override { return false; }
  DuzRenderPositionVectorPtr GetRenderPositions() override { return {}; }
  DuzRenderPosition GetRenderPosition(int) override { return {}; }
  int GetRenderPositionCount(bool) override { return 0; }

 private:
  DuzGeometryType type_;
};

// Calls whose answers are dropped are there only to run their code on hostile values. An engine
// exception from one of them ends the whole pass, so the caller wraps this function in engine().
void exercise(const DuzFeaturePtr& f, const DuzContextPtr& context, const DuzGeometryPtr& geometry) {
  f->name();
  f->featureName();
  f->textLabel();
  f->dataCreditText({});
  // Runs one step past both ends: with two attributes, i goes -1, 0, 1, 2, and only -1 and 2 may
  // answer null.
  for (int i = -1; i <= f->attributeCount(); ++i)
    FUZZ_CHECK(f->attribute(i).isNull() == (i < 0 || i == f->attributeCount()));

  FUZZ_CHECK(f->hasEncObjl() == (f->EncObjl() != DuzEncObjl_None));
  // These three checks hold one way only: a navigation aid must have an object class, but a
  // feature with a class need not be a navigation aid.
  FUZZ_CHECK(!f->isEncObjlNavAid() || f->hasEncObjl());
  FUZZ_CHECK(!f->hasEncDepthArea() || f->EncObjl() == DuzEncObjl_DEPARE);
  FUZZ_CHECK(!f->hasEncDepthContours() || f->EncObjl() == DuzEncObjl_DEPCNT);
  // A depth that the feature says it lacks must read as invalid, so a caller that skips the
  // has-query can't take it for a real depth.
  FUZZ_CHECK(f->hasHazardDuzDepth() || f->hazardDuzDepth().IsInvalid());
  FUZZ_CHECK(f->hasHazardDepth() || f->hazardDepth().IsInvalid());
  FUZZ_CHECK(f->hasDuzShallowDepth() || f->duzShallowDepth().IsInvalid());
  FUZZ_CHECK(f->hasDuzDeepDepth() || f->duzDeepDepth().IsInvalid());
  f->hasDuzDepth();
  f->duzDepth();
  f->isInternalBoundary();
  f->isExternalBoundary();
  f->hasDepthFilter();
  f->isEncGroup1Feature();
  f->encAttribute(DuzEncAttributeAcronym_DRVAL1);
  // Has its own engine() call so that a throw here doesn't skip the visibility test below.
  engine([&] { f->depth(); });
  engine([&] { f->isVisible(context, geometry); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  qInstallMessageHandler(dropQtMessages);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  auto viewOptions = DuzViewOptionsPtr::create();
  viewOptions->m_depthSources = 3;
  viewOptions->m_fishingBoundary = true;
  viewOptions->addEncDepthFilter(DuzEncObjl_OBSTRN, DuzDepthRange(DuzDepth(0), DuzDepth(50000)));
  // The bound is inclusive, so the last type gets a depth filter as well.
  for (int type = 0; type <= DuzFeatureTypes_ShoalcraftLand; ++type) {
    viewOptions->addDepthFilter(type, DuzDepthRange(DuzDepth(20000), DuzDepth(50000)));
  }
  const auto context =
      DuzContextPtr::create(DuzPresentationPtr::create(DuzDictionaryPtr()), viewOptions, DuzSettingsPtr::create(), 14);
  const DuzGeometryPtr geometry(new PointGeometry(DuzGeometryType_Point));

  auto buffer = QSharedPointer<QBuffer>::create();
  buffer->setData(bytes);
  buffer->open(QIODevice::ReadOnly);
  // The cap bounds the work, since each round copies all the bytes that remain.
  for (int i = 0; i < 32 && !buffer->atEnd(); ++i) {
    DuzFeatureDefinitionPtr definition;
    try {
      definition = DuzFeatureDefinitionPtr::create(buffer, DuzDictionaryPtr());
    } catch (const DuzException&) {
      // Without a definition there is nothing to build a feature from, so the run stops here.
      break;
    }
    // mid() copies and leaves the buffer's position alone, so the next definition is read from
    // these same bytes. If a definition ends at byte 20, both start at 20.
    const QByteArray values = bytes.mid(buffer->pos());
    engine([&] { exercise(DuzFeature::Create(definition, values, {}, {}), context, geometry); });
    // The stream keeps its own position over the copy, so reading values doesn't move the
    // definitions' buffer.
    QDataStream stream(values);
    engine([&] { exercise(DuzFeature::Create(definition, stream, {}, {}), context, geometry); });
  }
  return 0;
}
