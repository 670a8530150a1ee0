/*
 * Takes over the three shared handles first and checks them afterwards, so a failed check leaves
 * no context behind and a finished one starts out with three non-null pointers.
 */
#include "tovrine/DuzContext.h"

#include "tovrine/DuzException.h"

#include <utility>

namespace DuzLib {

DuzContext::DuzContext(DuzPresentationPtr presentation, DuzViewOptionsPtr viewOptions, DuzSettingsPtr settings,
                       int level)
    : m_presentation(std::move(presentation)),
      m_viewOptions(std::move(viewOptions)),
      m_settings(std::move(settings)),
      m_level(level) {
  // The members are tested because the moves above have emptied the parameters.
  if (m_presentation.isNull()) throw DuzException("presentation cannot be null");
  if (m_viewOptions.isNull()) throw DuzException("viewoptions cannot be null");
  if (m_settings.isNull()) throw DuzException("settings cannot be null");
}

}  // namespace DuzLib
