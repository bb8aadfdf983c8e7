#pragma once
// Decoding of JPEG, PNG, GIF and WebP pictures into upright 24-bit rasters: JPEG by
// libjpeg-turbo straight into the raster, everything else (and any JPEG that refuses) by Qt's
// image readers (WebP through Qt's image format plugins). A photo's EXIF orientation is applied,
// so the picture is the one browsers show.

#include "common/raster.h"
#include "common/status.h"

#include <string>

class QByteArray;
class QImage;

namespace project {

// Decodes the picture at `path`, upright: by its extension (".JPG", ".JPEG", ".PNG", ".GIF",
// ".WEBP", any case), or by its content when the extension is none of these; the first frame of
// a GIF or an animated WebP. Transparent pixels are composed over white. `orientation`, when
// given, receives the EXIF orientation applied (1 to 8; 1 when the picture had none). On failure
// `picture` is left unchanged.
common::Status decodePicture(const std::string& path, common::Raster& picture,
                             int* orientation = nullptr);

// Qt's reader format for a picture path's extension ("png", "jpeg", "gif", "webp", any case),
// or empty for any other extension, so that the reader looks at the content.
QByteArray formatForExtension(const std::string& path);

// The orientation (1 to 8) that Qt's transformation stands for.
int orientationOfTransformation(int transformation);

// Conversion of a decoded QImage (any format) to a raster, transparent pixels over white.
common::Raster rasterFromImage(const QImage& image);

} // namespace project
