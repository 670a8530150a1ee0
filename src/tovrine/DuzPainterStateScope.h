// A painter's state saved now and restored however the block ends (an
// exception included).
#pragma once

#include <QPainter>

namespace DuzLib {

class PainterStateScope {
 public:
  explicit PainterStateScope(QPainter& painter) : m_painter(painter) { m_painter.save(); }
  ~PainterStateScope() { m_painter.restore(); }
  PainterStateScope(const PainterStateScope&) = delete;
  PainterStateScope& operator=(const PainterStateScope&) = delete;

 private:
  QPainter& m_painter;
};

}  // namespace DuzLib
