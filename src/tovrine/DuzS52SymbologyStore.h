// The process-wide store of parsed S-52 instructions: each instruction of a
// chart is parsed once and shared by every feature that uses it, with its
// cached pens, brushes and images.
//
// An instruction index names a text of one chart's dictionary, so entries are
// kept per chart presentation and index: two open charts never share an
// entry, even for the same index. An entry whose presentation is gone is
// never handed out; it is made again if its address is reused.
//
// No lock: every caller enters through the engine's one lock. Clear and
// ClearPrerenderedAssets run between renders only.
#pragma once

#include "tovrine/DuzPresentation.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzS52Symbology.h"

#include <QHash>
#include <QSharedPointer>
#include <QWeakPointer>

#include <utility>

namespace DuzLib {

class DuzS52SymbologyStore {
 public:
  DuzS52SymbologyStore() = default;
  DuzS52SymbologyStore(const DuzS52SymbologyStore&) = delete;
  DuzS52SymbologyStore& operator=(const DuzS52SymbologyStore&) = delete;

  // The process-wide store, made (empty) on the first call.
  static QSharedPointer<DuzS52SymbologyStore> instance();

  // The instruction of the record in the render assets' chart: made by the
  // factory and kept on the first call, the same object afterwards, whatever
  // the later records' commands. A command that makes no instruction keeps
  // and returns an empty pointer. When the factory throws, nothing is kept
  // and the exception reaches the caller.
  DuzS52SymbologyPtr Get(DuzS52SymbologyStruct symbologyStruct, DuzRenderAssetsPtr renderAssets);
  // Lookup only; throws "Instruction not part of the store" when absent.
  DuzS52SymbologyPtr Get(DuzS52SymbologyStruct symbologyStruct, DuzRenderAssetsPtr renderAssets) const;
  // Forgets every instruction; holders keep theirs.
  void Clear();
  // Drops the cached drawing assets of every kept instruction.
  void ClearPrerenderedAssets();

  // The object instance() hands out; empty until its first call.
  static QSharedPointer<DuzS52SymbologyStore> m_instance;

 private:
  // The chart's presentation (by address) and the instruction index.
  using Key = std::pair<quintptr, UInt32>;
  struct Entry {
    QWeakPointer<DuzPresentation> presentation;  // whose dictionary the text came from
    DuzS52SymbologyPtr symbology;                // empty for a command that makes none
  };

  static Key KeyOf(const DuzS52SymbologyStruct& symbologyStruct, const DuzRenderAssetsPtr& renderAssets);
  // The live entry of the key, or null.
  const Entry* Find(const Key& key) const;

  QHash<Key, Entry> m_store;
};
using DuzS52SymbologyStorePtr = QSharedPointer<DuzS52SymbologyStore>;

}  // namespace DuzLib
