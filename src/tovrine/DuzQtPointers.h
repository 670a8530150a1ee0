// The shared pointers through which the style tables hand out Qt's drawing
// objects and images. An empty pointer means the style draws nothing.
#pragma once

#include <QBrush>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPen>
#include <QSharedPointer>

namespace DuzLib {

using QPenPtr = QSharedPointer<QPen>;
using QBrushPtr = QSharedPointer<QBrush>;
using QFontPtr = QSharedPointer<QFont>;
using QFontMetricsPtr = QSharedPointer<QFontMetrics>;
// Atlases and icons; a null pointer or a null image both mean no picture.
using DuzQImagePtr = QSharedPointer<QImage>;

}  // namespace DuzLib
