// The shared pointers through which the style tables hand out Qt's drawing
// objects. An empty pointer means the style draws nothing.
#pragma once

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QSharedPointer>

namespace DuzLib {

using QPenPtr = QSharedPointer<QPen>;
using QBrushPtr = QSharedPointer<QBrush>;
using QFontPtr = QSharedPointer<QFont>;

}  // namespace DuzLib
