/*
 * Decodes a picture file into an upright 24-bit raster and reports which EXIF orientation was
 * applied. decodePicture tries the JPEG decoder first when the extension says JPEG or names no
 * known format. Anything else, and anything that decoder refuses, goes to Qt's reader with
 * auto-transform on. rasterFromImage copies the result, and orientationOfTransformation turns the
 * reader's transformation back into an orientation. The allocation limit is a process-wide Qt
 * setting, set again on every call that reaches the reader.
 */
#include "project/picture_decoder_qt.h"

#include "common/file_io.h"
#include "common/helpers.h"
#include "project/jpeg_decoder.h"

#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <cstdint>
#include <cstring>
#include <new>

namespace project {

QByteArray formatForExtension(const std::string& path) {
    std::string ext = common::extensionOf(path);
    // Only ASCII letters are upper-cased, so ".Png" and ".jpg" match; all other bytes stay as they
    // are.
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (ext == ".PNG") return "png";
    if (ext == ".JPG" || ext == ".JPEG") return "jpeg";
    if (ext == ".GIF") return "gif";
    if (ext == ".WEBP") return "webp";
    // An empty format makes decodePicture try the JPEG decoder first and lets the reader judge by
    // content.
    return {};
}

int orientationOfTransformation(int transformation) {
    // Maps the transformations Qt applies for orientations 2 to 8 back to those values; anything
    // not listed counts as 1.
    switch (transformation) {
    case QImageIOHandler::TransformationMirror:
        return 2;
    case QImageIOHandler::TransformationRotate180:
        return 3;
    case QImageIOHandler::TransformationFlip:
        return 4;
    case QImageIOHandler::TransformationFlipAndRotate90:
        return 5;
    case QImageIOHandler::TransformationRotate90:
        return 6;
    case QImageIOHandler::TransformationMirrorAndRotate90:
        return 7;
    case QImageIOHandler::TransformationRotate270:
        return 8;
    default:
        return 1;
    }
}

common::Raster rasterFromImage(const QImage& image) {
    const int w = image.width(), h = image.height();
    common::Raster raster(w, h);
    // Pixels are composed over white by painting onto a white canvas that shares the raster's
    // memory, so no second full image is made.
    if (image.hasAlphaChannel()) {
        // The raster's rows are laid out as a QImage's of RGB888: paint into them in place.
        QImage canvas(raster.data(), w, h, qsizetype(raster.stride()), QImage::Format_RGB888);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.drawImage(0, 0, image);
    } else if (image.format() == QImage::Format_RGB888) {
        for (int y = 0; y < h; ++y)
            std::memcpy(raster.row(y), image.constScanLine(y), std::size_t(w) * 3);
    } else if (image.format() == QImage::Format_RGB32) {
        // Each RGB32 pixel is one QRgb word, and its channels are written out as R, G, B bytes.
        for (int y = 0; y < h; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            std::uint8_t* out = raster.row(y);
            for (int x = 0; x < w; ++x, out += 3) {
                out[0] = std::uint8_t(qRed(in[x]));
                out[1] = std::uint8_t(qGreen(in[x]));
                out[2] = std::uint8_t(qBlue(in[x]));
            }
        }
    } else {
        // Any other format is first converted into a temporary copy.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
        for (int y = 0; y < h; ++y)
            std::memcpy(raster.row(y), rgb.constScanLine(y), std::size_t(w) * 3);
    }
    return raster;
}

common::Status decodePicture(const std::string& path, common::Raster& picture, int* orientation) {
    const QString file = QString::fromStdString(path);
    const QByteArray format = formatForExtension(path);
    // JPEGs are decoded by libjpeg-turbo straight into the raster; Qt's reader, which would
    // give the same pixels through a 32-bit picture, takes whatever that refuses.
    if (format == "jpeg" || format.isEmpty()) {
        std::string bytes;
        if (common::readFileBytes(path, bytes) &&
            decodeJpegBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                            picture, orientation))
            return common::Status::success();
    }
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzzing builds refuse what each run could not afford (Qt's own refusal path): over 1 MB,
    // 2^18 pixels of 32 bits.
    QImageReader::setAllocationLimit(1);
#else
    // Pictures of any size: lift Qt's default allocation limit.
    QImageReader::setAllocationLimit(0);
#endif
    QImageReader reader(file, format);
    if (format.isEmpty()) reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QImage image;
    // A read that reports success but yields a null image also counts as failure; `picture` stays
    // untouched.
    if (!reader.read(&image) || image.isNull()) {
        return common::Status::failure("Не удалось открыть изображение \"" + path +
                                       "\": " + reader.errorString().toStdString());
    }
    // The raster is built before it is assigned, so a failed allocation leaves `picture` as it
    // was.
    try {
        picture = rasterFromImage(image);
    } catch (const std::bad_alloc&) {
        return common::Status::failure("Не удалось открыть изображение \"" + path +
                                       "\": недостаточно памяти");
    }
    // Only the Qt path sets the orientation here; on the JPEG path decodeJpegBytes receives the
    // pointer itself.
    if (orientation != nullptr) *orientation = orientationOfTransformation(reader.transformation());
    return common::Status::success();
}

} // namespace project
