// The store of parsed instructions, one entry per chart presentation and
// instruction index.
#include "tovrine/DuzS52SymbologyStore.h"

#include "tovrine/DuzException.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzS52SymbologyFactory.h"

#include <vector>

namespace DuzLib {

QSharedPointer<DuzS52SymbologyStore> DuzS52SymbologyStore::m_instance;

QSharedPointer<DuzS52SymbologyStore> DuzS52SymbologyStore::instance() {
  if (m_instance.isNull()) m_instance = QSharedPointer<DuzS52SymbologyStore>::create();
  return m_instance;
}

DuzS52SymbologyStore::Key DuzS52SymbologyStore::KeyOf(const DuzS52SymbologyStruct& symbologyStruct,
                                                      const DuzRenderAssetsPtr& renderAssets) {
  const DuzPresentation* presentation = renderAssets.isNull() ? nullptr : renderAssets->m_presentation.data();
  return {reinterpret_cast<quintptr>(presentation), symbologyStruct.InstructionIndex};
}

const DuzS52SymbologyStore::Entry* DuzS52SymbologyStore::Find(const Key& key) const {
  const auto it = m_store.constFind(key);
  if (it == m_store.constEnd()) return nullptr;
  // A presentation that is gone may have left its address to a new one,
  // whose dictionary says something else under the same index.
  if (key.first != 0 && it->presentation.isNull()) return nullptr;
  return &it.value();
}

DuzS52SymbologyPtr DuzS52SymbologyStore::Get(DuzS52SymbologyStruct symbologyStruct, DuzRenderAssetsPtr renderAssets) {
  const Key key = KeyOf(symbologyStruct, renderAssets);
  if (const Entry* entry = Find(key)) return entry->symbology;
  // A throw leaves the store as it was: the next Get tries again.
  DuzS52SymbologyPtr symbology = DuzS52SymbologyFactory::Create(symbologyStruct, renderAssets);
  Entry entry;
  if (!renderAssets.isNull()) entry.presentation = renderAssets->m_presentation;
  entry.symbology = symbology;
  m_store.insert(key, entry);
  return symbology;
}

DuzS52SymbologyPtr DuzS52SymbologyStore::Get(DuzS52SymbologyStruct symbologyStruct,
                                             DuzRenderAssetsPtr renderAssets) const {
  const Entry* entry = Find(KeyOf(symbologyStruct, renderAssets));
  if (entry == nullptr) throw DuzException("Instruction not part of the store");
  return entry->symbology;
}

void DuzS52SymbologyStore::Clear() { m_store = QHash<Key, Entry>(); }

void DuzS52SymbologyStore::ClearPrerenderedAssets() {
  // A snapshot: an instruction's clearing must not disturb the walk.
  std::vector<DuzS52SymbologyPtr> symbologies;
  symbologies.reserve(static_cast<size_t>(m_store.size()));
  for (const Entry& entry : std::as_const(m_store)) symbologies.push_back(entry.symbology);
  for (const DuzS52SymbologyPtr& symbology : symbologies) {
    if (!symbology.isNull()) symbology->ClearPrerenderedAssets();
  }
}

}  // namespace DuzLib
