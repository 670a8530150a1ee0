// The instruction base's parameter parsing and the family's shared helpers.
#include "tovrine/DuzS52Symbology.h"

#include "tovrine/DuzTextUtils.h"

#include <QBrush>
#include <QByteArray>
#include <QFont>
#include <QPen>

#include <array>
#include <cmath>
#include <utility>

namespace DuzLib {

DuzS52Symbology::~DuzS52Symbology() = default;

QStringList DuzS52Symbology::parse(QString instruction) const {
  const qsizetype open = instruction.indexOf(QLatin1Char('('));
  const qsizetype close = instruction.lastIndexOf(QLatin1Char(')'));
  const qsizetype start = open < 0 ? 0 : open + 1;
  const qsizetype end = close < 0 ? instruction.size() : close;
  // A ")" before the first "(" leaves nothing between them.
  const QString inner = end > start ? instruction.mid(start, end - start) : QString();
  return inner.split(QLatin1Char(','), Qt::KeepEmptyParts, Qt::CaseSensitive);
}

LineStyle DuzS52LineStyle::Get(QString styleName) {
  if (styleName == QLatin1String("SOLD")) return LineStyle_Solid;
  if (styleName == QLatin1String("DOTT")) return LineStyle_Dotted;
  if (styleName == QLatin1String("DASH")) return LineStyle_Dashed;
  return LineStyle_None;
}

DuzEncAttributeAcronym TextToAttribute::toDuzEncAttributeAcronym(QString text) {
  static constexpr std::array<std::pair<const char*, DuzEncAttributeAcronym>, 11> kNames = {{
      {"OBJNAM", DuzEncAttributeAcronym_OBJNAM},
      {"ORIENT", DuzEncAttributeAcronym_ORIENT},
      {"NATSUR", DuzEncAttributeAcronym_NATSUR},
      {"LITVIS", DuzEncAttributeAcronym_LITVIS},
      {"VERCLR", DuzEncAttributeAcronym_VERCLR},
      {"VERCSA", DuzEncAttributeAcronym_VERCSA},
      {"VERCOP", DuzEncAttributeAcronym_VERCOP},
      {"VERCCL", DuzEncAttributeAcronym_VERCCL},
      {"ELEVAT", DuzEncAttributeAcronym_ELEVAT},
      {"COMCHA", DuzEncAttributeAcronym_COMCHA},
      {"VERLEN", DuzEncAttributeAcronym_VERLEN},
  }};
  for (const auto& [name, acronym] : kNames) {
    if (text == QLatin1String(name)) return acronym;
  }
  return DuzEncAttributeAcronym_UNKNOWN;
}

TextCharacterSpecification::TextCharacterSpecification(QString text) {
  const QByteArray bytes = DuzTextUtils::StringStrip(text, QStringLiteral("'")).toUtf8();
  // Style, weight and width need a byte each; anything shorter says nothing.
  if (bytes.size() < 3) return;
  m_style = static_cast<FontStyle>(bytes[0]);
  m_weight = static_cast<FontWeight>(static_cast<byte>(bytes[1]));
  const byte width = static_cast<byte>(bytes[2]);
  m_width = width > 1 ? 1 : width;
  bool ok = false;
  const int size = bytes.mid(3).toInt(&ok, 10);
  m_size = ok ? static_cast<byte>(size) : 0;
}

namespace {

QPenPtr EncTextPen(Qt::GlobalColor colour) {
  return QPenPtr::create(QBrush(colour, Qt::SolidPattern), 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

}  // namespace

const QPenPtr ENC_FOREGROUND_PEN = EncTextPen(Qt::black);
const QPenPtr ENC_OUTLINE_PEN = EncTextPen(Qt::white);

QFontPtr ENC_FONT(float dpi) {
  static QFontPtr font;
  if (font.isNull()) {
    font = QFontPtr::create(QStringLiteral("Myriad Pro"));
    // A resolution that gives no positive size (a reference image without
    // one) leaves the face's default size rather than an invalid one.
    const float points = dpi * 10.0f;
    if (std::isfinite(points) && points >= 0.5f && points < 1.0e6f)
      font->setPointSize(static_cast<int>(lroundf(points)));
    font->setWeight(QFont::Normal);  // the middle weight, 50 on the old 0-99 scale
    font->setItalic(false);
  }
  return font;
}

}  // namespace DuzLib
