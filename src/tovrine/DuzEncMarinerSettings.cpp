/*
 * Turns an ENC mariner settings record, given directly or at the start of a block, into the
 * settings object's fields.
 */
#include "tovrine/DuzEncMarinerSettings.h"

#include "tovrine/DuzException.h"

#include <QBuffer>

namespace DuzLib {

DuzEncMarinerSettings::DuzEncMarinerSettings(EncMarinerSettingsStruct settingsStruct)
    : m_dataSize(settingsStruct.DataSize),
      m_reserved(settingsStruct.reserved),
      m_flags(settingsStruct.Flags),
      m_safetyDepth(settingsStruct.SAFETY_DEPTH),
      m_shallowContour(settingsStruct.SHALLOW_CONTOUR),
      m_safetyContour(settingsStruct.SAFETY_CONTOUR),
      m_deepContour(settingsStruct.DEEP_CONTOUR),
      m_distanceTags(settingsStruct.DISTANCE_TAGS),
      m_timeTags(settingsStruct.TIME_TAGS),
      m_lightsNominalRange(settingsStruct.LightsNominalRange) {}

namespace {
// Runs as the argument of the delegating constructor, so a null block or one of another id throws
// before a single member is set.
EncMarinerSettingsStruct SettingsOf(const DuzBlockPtr& block) {
  if (!block || block->Header().CompactBlockHeader.BlockId != DuzBlockId_EncMarinerSettings) {
    throw DuzException("Block is not ENC mariner settings");
  }
  return EncMarinerSettingsStruct(block->Buffer());
}
}  // namespace

// Delegates so that both routes share one member list.
DuzEncMarinerSettings::DuzEncMarinerSettings(DuzBlockPtr block) : DuzEncMarinerSettings(SettingsOf(block)) {}

}  // namespace DuzLib
