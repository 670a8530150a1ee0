// The abstract face of the open-chart set: the operations the engine reaches
// through a virtual call. The point-query forms join this table with the
// query code.
#pragma once

#include "tovrine/DuzQuadTreeInterface.h"

#include <QString>

namespace DuzLib {

class DuzFileInterface {
 public:
  // Selects the theme in every member; false when one of them lacks it.
  virtual bool SelectTheme(const QString& themeName) = 0;
  // Appends an opened chart to the set.
  virtual void AddFile(DuzFilePtr file) = 0;
  virtual ~DuzFileInterface() = default;
};

}  // namespace DuzLib
