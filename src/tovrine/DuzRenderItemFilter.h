// The parts of the frame's text-image key (the older text and icon path of
// DuzFrame): cheap hashes of the fields that change a text's picture, each
// an exclusive or of its fields, a float entering as its 32-bit pattern.
#pragma once

#include <QFont>
#include <QPen>
#include <QRect>
#include <QVector>

namespace DuzLib {

// The 32 bits of f.
unsigned int qrealHash(float f);
// Family, italic (any style but normal), kerning, letter spacing, point
// size, underline, weight and word spacing.
unsigned int fontHash(const QFont& font);
// left ^ top ^ right ^ bottom, Qt's own coordinates (right = left + width - 1).
unsigned int rectHash(const QRect& rect);
// The patterns of all elements; 0 for none.
unsigned int vectorHash(QVector<float> values);
// Cap, colour, dash pattern and offset, join, miter limit, style and width.
unsigned int penHash(const QPen& pen);
// The six terms folded into one key: k = t1, then k = rotl(k, 5) ^ t.
unsigned int textImageKey(unsigned int t1, unsigned int t2, unsigned int t3, unsigned int t4, unsigned int t5,
                          unsigned int t6);

}  // namespace DuzLib
