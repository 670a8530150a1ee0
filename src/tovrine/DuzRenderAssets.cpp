// The render assets' lazy caches. The indices come from chart data: each
// getter checks its index against the list before touching a slot, and an
// index without a slot is answered by the presentation itself, uncached (its
// exception or its null), so a bad index never reads past a list.
#include "tovrine/DuzRenderAssets.h"

#include "tovrine/DuzException.h"

#include <utility>

namespace DuzLib {

namespace {

// Slots run from 0 to size - 1: in a list of five, index 4 has a slot, while 5 and -1 have none.
template <typename List>
bool HasSlot(const List& list, Int32 index) {
  return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

// The slot of `index`, filled by `make` while it is empty (a null answer
// leaves it empty); without a slot, make's answer for this call alone.
template <typename Ptr, typename Make>
Ptr Cached(std::vector<Ptr>& list, Int32 index, Make make) {
  // Without a slot make runs on every call and nothing is stored, so a bad index repeats its
  // exception or null each time.
  if (!HasSlot(list, index)) return make();
  Ptr& slot = list[static_cast<std::size_t>(index)];
  // If make throws, the slot stays empty, so the next call with this index tries again, just as
  // after a null answer.
  if (!slot) slot = make();
  return slot;
}

// A negative count becomes 0; cast directly, -1 would turn into the largest size and make resize
// fail.
std::size_t Size(int count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

}  // namespace

// Has settings but no presentation, so getters that call RequirePresentation throw. The depth
// brush and the depth units depend on the view options instead and still answer.
DuzRenderAssets::DuzRenderAssets() : m_settings(DuzSettingsPtr::create()) {}

// Sizes the caches from the presentation's tables and creates no pen, brush or font yet. A missing
// table counts as 0 entries, which leaves its cache without slots.
DuzRenderAssets::DuzRenderAssets(DuzPresentationPtr presentation, DuzSettingsPtr settings, QImage dpiImage)
    : m_presentation(std::move(presentation)), m_dpiImage(std::move(dpiImage)), m_settings(std::move(settings)) {
  // Q_ASSERT stops the program only in builds with assertions enabled; elsewhere the return below
  // handles a null presentation.
  Q_ASSERT(!m_presentation.isNull());
  // Without the assertion: empty caches, and every getter throws as a default object does.
  if (m_presentation.isNull()) return;
  const DuzPresentation& p = *m_presentation;
  const int pens = p.m_lineDefinitions ? p.m_lineDefinitions->Count() : 0;
  const int brushes = p.m_areaDefinitionTable ? p.m_areaDefinitionTable->Count() : 0;
  const int fonts = p.m_textDefinitionTable ? p.m_textDefinitionTable->m_definitionsCount : 0;
  const int encColours = static_cast<int>(p.m_encColourNameIndex.size());
  // One colour count serves both ENC lists, pens and brushes.
  init(pens, brushes, fonts, encColours, encColours);
}

DuzRenderAssets::~DuzRenderAssets() { clear(); }

// The font count sizes four lists: fonts, metrics, text pens and outline pens share one text
// definition index. Resizing keeps existing entries, so emptying the caches takes a clear first.
void DuzRenderAssets::init(int pens, int brushes, int fonts, int encPens, int encBrushes) {
  m_backgroundPens.resize(Size(pens));
  m_foregroundPens.resize(Size(pens));
  m_brushes.resize(Size(brushes));
  m_fonts.resize(Size(fonts));
  m_fontMetrics.resize(Size(fonts));
  m_textPens.resize(Size(fonts));
  m_textOutlinePens.resize(Size(fonts));
  m_encPens.resize(Size(encPens));
  m_encBrushes.resize(Size(encBrushes));
}

// Removes the slots as well as their contents. Until init runs again no index has a slot, and each
// getter goes to the presentation uncached.
void DuzRenderAssets::clear() {
  m_backgroundPens.clear();
  m_foregroundPens.clear();
  m_brushes.clear();
  m_fonts.clear();
  m_fontMetrics.clear();
  m_textPens.clear();
  m_textOutlinePens.clear();
  m_encPens.clear();
  m_encBrushes.clear();
}

// Empties every cache but keeps its number of slots. The sizes must be read before clear, which
// sets them to 0. The presentation's tables are not counted again, so the slots still match the
// counts given at construction.
void DuzRenderAssets::reset() {
  const auto pens = static_cast<int>(m_backgroundPens.size());
  const auto brushes = static_cast<int>(m_brushes.size());
  const auto fonts = static_cast<int>(m_fonts.size());
  const auto encPens = static_cast<int>(m_encPens.size());
  const auto encBrushes = static_cast<int>(m_encBrushes.size());
  clear();
  init(pens, brushes, fonts, encPens, encBrushes);
}

// The private helpers below use m_presentation without a test, so each public getter that reaches
// them calls this first.
void DuzRenderAssets::RequirePresentation() const {
  if (m_presentation.isNull()) throw DuzException("Object is not initialized yet!");
}

// ---- The presentation's own answers ---------------------------------------------------

QPenPtr DuzRenderAssets::LinePen(Int32 index, qreal scaleFactor, bool background) const {
  // A missing line table gives a null pen, not an exception. The colour table is passed on as it
  // is, without a test here.
  const DuzLineDefinitionPtr& lines = m_presentation->m_lineDefinitions;
  if (!lines) return {};
  const DuzColorTablePtr& colours = m_presentation->m_colorTable;
  return background ? lines->GetBackgroundPen(index, colours, scaleFactor)
                    : lines->GetPen(index, colours, scaleFactor);
}

QBrushPtr DuzRenderAssets::AreaBrush(Int32 index) const {
  const DuzAreaDefinitionPtr& areas = m_presentation->m_areaDefinitionTable;
  return areas ? areas->GetBrush(index, m_presentation->m_colorTable) : QBrushPtr();
}

// Fill and outline pens come from the same text definition and differ only in the call made; each
// has its own cache list.
QPenPtr DuzRenderAssets::TextPen(Int32 index, bool outline) const {
  const DuzTextDefinitionTablePtr& texts = m_presentation->m_textDefinitionTable;
  if (!texts) return {};
  return outline ? texts->GetOutlinePen(index, m_presentation->m_colorTable)
                 : texts->GetPen(index, m_presentation->m_colorTable);
}

QFontPtr DuzRenderAssets::TextFont(Int32 index) const {
  const DuzTextDefinitionTablePtr& texts = m_presentation->m_textDefinitionTable;
  if (!texts) return {};
  // Without settings the font is requested with -1 pixels per metre. The resolution is read only
  // when a font is made, so a changed setting reaches an already cached font only after reset.
  return texts->GetFont(index, m_settings ? m_settings->m_displayPixelsPerMeter : -1);
}

// ---- Cached getters -------------------------------------------------------------------

QPenPtr DuzRenderAssets::ScaledPen(Int32 index, qreal scaleFactor, bool background) {
  RequirePresentation();
  auto& lists = background ? m_backgroundPens : m_foregroundPens;
  // Without a slot the pen is made at the full double scale and not kept; with one, the scale is
  // first narrowed to float.
  if (!HasSlot(lists, index)) return LinePen(index, scaleFactor, background);
  // Keyed by the exact single-precision value: 1.0f and 1.0000001f are two pens.
  const auto scale = static_cast<float>(scaleFactor);
  auto& byScale = lists[static_cast<std::size_t>(index)];
  const auto found = byScale.find(scale);
  if (found != byScale.end()) return found->second;
  // Made from the narrowed scale, so the pen fits its key whichever double came first: 1.0 and
  // 1.00000001 both narrow to 1.0f and share one pen.
  QPenPtr pen = LinePen(index, scale, background);
  // A null pen is stored too, unlike in Cached, so it is not asked for again at this scale until
  // the cache is emptied. Each new scale adds an entry, and only clear or reset removes them.
  byScale.emplace(scale, pen);
  return pen;
}

QPenPtr DuzRenderAssets::GetPen(Int32 index, qreal scaleFactor) { return ScaledPen(index, scaleFactor, false); }

QPenPtr DuzRenderAssets::GetBackgroundPen(Int32 index, qreal scaleFactor) {
  return ScaledPen(index, scaleFactor, true);
}

QBrushPtr DuzRenderAssets::GetBrush(Int32 index) {
  RequirePresentation();
  // The lambda captures by reference, which works because Cached runs it, if at all, before
  // returning.
  return Cached(m_brushes, index, [&] { return AreaBrush(index); });
}

QPenPtr DuzRenderAssets::GetTextPen(Int32 index) {
  RequirePresentation();
  return Cached(m_textPens, index, [&] { return TextPen(index, false); });
}

QPenPtr DuzRenderAssets::GetTextOutlinePen(Int32 index) {
  RequirePresentation();
  return Cached(m_textOutlinePens, index, [&] { return TextPen(index, true); });
}

QFontPtr DuzRenderAssets::GetFont(Int32 index) {
  RequirePresentation();
  return Cached(m_fonts, index, [&] { return TextFont(index); });
}

// Measures the font against m_dpiImage, so the metrics follow that image's resolution, not the
// screen's. Cached is not used because the two paths obtain the font differently.
QFontMetricsPtr DuzRenderAssets::GetFontMetrics(Int32 index) {
  RequirePresentation();
  if (!HasSlot(m_fontMetrics, index)) {
    // No slot: measured for this call alone, the font as the presentation gives it.
    const QFontPtr font = TextFont(index);
    return font ? QFontMetricsPtr::create(*font, &m_dpiImage) : QFontMetricsPtr();
  }
  QFontMetricsPtr& slot = m_fontMetrics[static_cast<std::size_t>(index)];
  if (!slot) {
    // Goes through GetFont so that the metrics describe the same cached font that callers draw
    // with, and the font slot is filled on the way. A null font leaves this slot empty for another
    // try.
    const QFontPtr font = GetFont(index);
    if (font) slot = QFontMetricsPtr::create(*font, &m_dpiImage);
  }
  return slot;
}

// ---- Uncached -------------------------------------------------------------------------

QPenPtr DuzRenderAssets::GetEncPen(UInt32 index) {
  // The index is unsigned and goes straight to the presentation, which decides what an unknown one
  // gives.
  RequirePresentation();
  return m_presentation->GetEncPen(index);
}

QBrushPtr DuzRenderAssets::GetEncBrush(UInt32 index, byte alphaChannel) {
  RequirePresentation();
  return m_presentation->GetEncBrush(index, alphaChannel);
}

// Needs view options but no presentation; without them the answer is a null brush.
QBrushPtr DuzRenderAssets::GetDepthBrush(const DuzDepth& shallow, const DuzDepth& deep, bool checkAll) {
  return m_viewOptions ? m_viewOptions->getBrush(shallow, deep, checkAll) : QBrushPtr();
}

// Without view options the units are those of a default-constructed DuzViewOptions, so callers
// always get a value.
DuzDepthUnits DuzRenderAssets::getDepthUnits() const {
  return m_viewOptions ? m_viewOptions->depthUnits() : DuzViewOptions().depthUnits();
}

// ---- DuzEncRenderAssets ---------------------------------------------------------------

DuzEncRenderAssets::DuzEncRenderAssets(DuzRenderAssetsPtr renderAssets, DuzQImagePtr lineImage,
                                       DuzQImagePtr areaImage)
    : m_lineImage(std::move(lineImage)), m_areaImage(std::move(areaImage)), m_renderAssets(std::move(renderAssets)) {}

// This and the other partial constructors leave the members they are not given null; for the pen,
// null means that GetPen asks the shared assets.
DuzEncRenderAssets::DuzEncRenderAssets(DuzRenderAssetsPtr renderAssets, QBrushPtr brush)
    : m_brush(std::move(brush)), m_renderAssets(std::move(renderAssets)) {}

DuzEncRenderAssets::DuzEncRenderAssets(DuzRenderAssetsPtr renderAssets, QPenPtr pen)
    : m_pen(std::move(pen)), m_renderAssets(std::move(renderAssets)) {}

DuzEncRenderAssets::DuzEncRenderAssets(DuzRenderAssetsPtr renderAssets, QPenPtr pen, QBrushPtr brush)
    : m_pen(std::move(pen)), m_brush(std::move(brush)), m_renderAssets(std::move(renderAssets)) {}

DuzEncRenderAssets::DuzEncRenderAssets(DuzRenderAssetsPtr renderAssets, QPenPtr pen, QBrushPtr brush,
                                       DuzQImagePtr lineImage, DuzQImagePtr areaImage)
    : m_pen(std::move(pen)),
      m_brush(std::move(brush)),
      m_lineImage(std::move(lineImage)),
      m_areaImage(std::move(areaImage)),
      m_renderAssets(std::move(renderAssets)) {}

QPenPtr DuzEncRenderAssets::GetPen(Int32 lineIndex, qreal scaleFactor) {
  // An own pen wins for every line, whatever index and scale are asked.
  if (m_pen) return m_pen;
  return m_renderAssets ? m_renderAssets->GetPen(lineIndex, scaleFactor) : QPenPtr();
}

QBrushPtr DuzEncRenderAssets::GetDepthBrush(const DuzDepth& shallow, const DuzDepth& deep) {
  // Always passes false for checkAll, and gives a null brush when there are no shared assets.
  return m_renderAssets ? m_renderAssets->GetDepthBrush(shallow, deep, false) : QBrushPtr();
}

}  // namespace DuzLib
