#include "tovrine/DuzFrameRenderer.h"

#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzView.h"
#include "tovrine/WebMercator.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstring>

namespace DuzLib {

int DuzFrameRenderer::RenderWholeFrame(unsigned char* buffer, int bufferCapacity, const char* duzFilePath, double lat,
                                       double lon, int level, int frameWidth, int frameHeight,
                                       double rotationDegrees) {
  const DuzFilePtr chart = DuzFile::Create(DuzFileSourceFile::Create(QString::fromLatin1(duzFilePath)));
  const DuzFileWithBackgroundPtr charts = DuzFileWithBackground::Create();
  charts->AddFile(chart);

  if (frameWidth <= 0 || frameHeight <= 0) return -1;
  DuzLocation centre{lat, lon};
  const auto view = DuzViewPtr::create(frameWidth, frameHeight, WebMercator::TileMMPerPixel(level, 256),
                                       rotationDegrees * 0.017453292519943295, centre, 256);

  const DuzRenderProgressCallbackPtr progress = QSharedPointer<RenderProgressRenderAllFrames>::create();
  const auto image = DuzQImagePtr::create(frameWidth, frameHeight, QImage::Format_RGB32);
  if (image->isNull()) return -1;  // more pixels than memory
  DuzFrame frame(charts, view);
  frame.SetImage(image);
  // The chart's own layer with the default display options: the layered
  // entry draws nothing, and a frame without options has no colours.
  frame.RenderChartToFrame(DuzViewOptionsPtr::create(), progress, false);

  QByteArray bytes;
  QBuffer device(&bytes);
  device.open(QIODevice::WriteOnly);
  const bool saved = image->save(&device, "PNG", -1);
  device.close();
  // The caller's buffer holds bufferCapacity bytes: a PNG that does not fit
  // is not written at all.
  if (!saved || buffer == nullptr || bytes.size() > bufferCapacity) return -1;
  std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return static_cast<int>(bytes.size());
}

}  // namespace DuzLib
