// The chart engine's style tables. The input is taken as the payload of
// each style block in turn (colour table, point, line and area definitions,
// vector options, text definitions, line patterns, vector symbol table);
// then every index of each table that was built is asked for its record,
// pen, brush and font, and one past each end. Only the engine's exceptions
// may leave a reader, and what a table hands out stays within it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

#include <QByteArray>
#include <QtGlobal>

#include "fuzz_env.h"
#include "tovrine/DuzAreaDefinition.h"
#include "tovrine/DuzColorTable.h"
#include "tovrine/DuzLineDefinition.h"
#include "tovrine/DuzLinePattern.h"
#include "tovrine/DuzPointDefinition.h"
#include "tovrine/DuzTextDefinitionTable.h"
#include "tovrine/DuzVectorOptions.h"
#include "tovrine/DuzVectorSymbolTable.h"
#include "duz_engine_env.h"

using namespace DuzLib;

namespace {


// Names for the first few indices, empty for the rest.
class FuzzNames : public DuzDictionaryInterface {
 public:
  QString Lookup(Int32 index) override { return index >= 0 && index < 16 ? QString::number(index) : QString(); }
  Int32 Count() override { return 16; }
  DictionaryLanguage Language() override { return DictionaryLanguage{}; }
  QByteArray GetBytes(Int32 index) override { return Lookup(index).toUtf8(); }
};

DuzBlockPtr blockOf(DuzBlockId id, const QByteArray& payload) {
  return DuzBlockPtr::create(payload, id, DuzBlockFlags_None, 0);
}

// Builds a table; a refused payload gives none.
template <typename T, typename... Args>
QSharedPointer<T> build(Args&&... args) {
  try {
    return QSharedPointer<T>::create(std::forward<Args>(args)...);
  } catch (const DuzException&) {
  }
  return {};
}

template <typename F>
void expectRefusal(F f) {
  try {
    f();
  } catch (const DuzException&) {
    return;
  } catch (const std::out_of_range&) {
    return;
  }
  FUZZ_CHECK(false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  duz_fuzz::startGuiApplication("duz_styles_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray payload(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

  DuzColorTablePtr colours = build<DuzColorTable>(blockOf(DuzBlockId_ColorTable, payload));
  if (colours) {
    FUZZ_CHECK(colours->m_colors.size() == static_cast<std::size_t>(size / 4 - 1));
  } else {
    FUZZ_CHECK(size < 4);
    colours = DuzColorTablePtr::create(blockOf(DuzBlockId_ColorTable, QByteArray("\0\0\0\0\1\2\3\4\5\6\7\10", 12)));
  }

  const auto patterns = build<DuzDashLinePatternDefinition>(blockOf(DuzBlockId_LinePatterns, payload));
  if (patterns) {
    for (const DuzLinePatternDashPtr& dash : patterns->m_linePatterns) {
      FUZZ_CHECK(dash && dash->m_dashPatternPen.size() % 2 == 0);
      FUZZ_CHECK(static_cast<std::size_t>(dash->m_dashPatternPen.size()) == dash->m_dashPattern.size());
    }
    for (Int32 i = -1; i <= patterns->Count(); ++i) {
      auto pen = QPenPtr::create(Qt::red);
      patterns->SetPatternToPen(i, pen);
      FUZZ_CHECK((pen->style() == Qt::CustomDashLine) == (i >= 0 && i < patterns->Count()));
    }
  }

  if (const auto areas = build<DuzAreaDefinition>(blockOf(DuzBlockId_AreaDefinitions, payload))) {
    for (Int32 i = 0; i < areas->Count(); ++i) {
      const DuzAreaDefinitionStruct area = areas->at(i);
      const QBrushPtr brush = areas->GetBrush(i, colours);
      FUZZ_CHECK(brush.isNull() == (colours->Color(area.ColorIndex) == nullptr));
      (void)areas->HasText(i);
    }
    expectRefusal([&] { areas->at(areas->Count()); });
    expectRefusal([&] { areas->GetBrush(-1, colours); });
  }

  if (const auto points = build<DuzPointDefinition>(blockOf(DuzBlockId_PointDefinitions, payload))) {
    for (Int32 i = 0; i < points->Count(); ++i) {
      const DuzPointDefinitionStruct point = points->at(i);
      FUZZ_CHECK(!(point.HasIcon() && point.HasSvgIcon()));
      (void)points->LinkTextAndIcon(i);
    }
    expectRefusal([&] { points->at(points->Count()); });
  }

  if (const auto lines = build<DuzLineDefinition>(blockOf(DuzBlockId_LineDefinitions, payload))) {
    for (int attached = 0; attached < 2; ++attached) {
      if (attached == 1) lines->m_linePatternDefinitions = patterns;
      for (Int32 i = 0; i < lines->Count(); ++i) {
        const DuzLineDefinitionStruct line = (*lines)[i];
        const QPenPtr pen = lines->GetPen(i, colours, 0.5);
        FUZZ_CHECK(pen.isNull() || line.HasForeground());
        const QPenPtr back = lines->GetBackgroundPen(i, colours, 2.0);
        FUZZ_CHECK(back.isNull() || line.HasBackground());
        (void)lines->NameIndex(i);
      }
    }
    expectRefusal([&] { (*lines)[lines->Count()]; });
    expectRefusal([&] { lines->GetPen(-1, colours, 1.0); });
  }

  if (const auto options = build<DuzVectorOptions>(blockOf(DuzBlockId_VectorOptions, payload))) {
    FUZZ_CHECK(size >= 9);
  }

  if (const auto texts = build<DuzTextDefinitionTable>(blockOf(DuzBlockId_TextDefinitions, payload))) {
    FUZZ_CHECK(texts->m_definitionsCount >= 0);
    FUZZ_CHECK(static_cast<std::size_t>(texts->m_definitionsCount) == texts->m_definitions.size());
    for (Int32 i = -1; i <= texts->m_definitionsCount; ++i) {
      const bool inside = i >= 0 && i < texts->m_definitionsCount;
      const QFontPtr font = texts->GetFont(i, i % 2 == 0 ? 3780 : 0);
      FUZZ_CHECK(inside || font.isNull());
      (void)texts->GetPen(i, colours);
      (void)texts->GetOutlinePen(i, colours);
    }
  }

  const DuzDictionaryPtr names(new FuzzNames);
  if (const auto symbols = build<DuzVectorSymbolTable>(blockOf(DuzBlockId_VectorSymbolTable, payload), names)) {
    for (const auto& [nameIndex, svgIndex] : symbols->m_nameIndexToSvgIndexTable) {
      FUZZ_CHECK(symbols->GetSvgIndex(nameIndex) == svgIndex);
    }
    DuzVectorSymbolTables set;
    try {
      set.Add(symbols);
      FUZZ_CHECK(set.GetSvgIndex(symbols->m_header.VectorSymbolType, QStringLiteral("1")) ==
                 symbols->GetSvgIndex(QStringLiteral("1")));
    } catch (const DuzException&) {
      FUZZ_CHECK(symbols->m_header.VectorSymbolType < 1 || symbols->m_header.VectorSymbolType > 3);
    }
  }
  return 0;
}
