// The icon table of one theme (block 769): where each icon lies in the
// theme's atlas image and how it sits on its anchor point; and the atlas
// image the block carries after its cells.
#pragma once

#include "tovrine/DuzBlock.h"
#include "tovrine/DuzPresentationStructs.h"
#include "tovrine/DuzQtPointers.h"

#include <QUuid>

#include <vector>

namespace DuzLib {

class DuzIconTable {
 public:
  // Reads the header and the IconCount cells. Throws "Not a texture map table
  // block" for a missing block or another id, "Error reading Texture Map
  // Header." for a payload shorter than its header and "Error reading Texture
  // Info." when the cells do not fit the payload (a negative count included).
  // A block without a uuid gets a new random one (m_uuidWasGenerated).
  explicit DuzIconTable(DuzBlockPtr block);

  // The atlas image of a 769 block, decoded from the bytes after the cells
  // (the format recognised from the data). A decode that fails gives a null
  // image behind a non-null pointer. Throws as the constructor for the id,
  // the header and cells that do not fit.
  static DuzQImagePtr GetIconTextureMap(DuzBlockPtr block);

  TextureMapHeaderStruct m_header{};  // -1 (all bits) and 0 until read
  std::vector<TextureInfoStruct> m_icons;
  QUuid m_uuid{};
  bool m_uuidWasGenerated = false;
};
using DuzIconTablePtr = QSharedPointer<DuzIconTable>;

// A new image of the cell's rectangle copied from the atlas; parts outside the
// atlas come out transparent. A null image for a null atlas, a cell without
// width or height, one wider or taller than the atlas, or one whose origin
// plus size no int holds.
DuzQImagePtr getIconImage(QSharedPointer<QImage> textureMap, TextureInfoStruct iconStruct);

}  // namespace DuzLib
