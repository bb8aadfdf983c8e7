/*
 * Checks decodePicture and rasterFromImage, which turn picture files and QImages into 24-bit
 * rasters. Test files are written with Qt's writer, with libjpeg-turbo directly, and as hand-built
 * RIFF containers for still and animated WebP. For JPEGs the expected result is always Qt's own
 * reader: ours must match it bit for bit, turned by EXIF orientation the same way, including files
 * the direct path leaves to Qt. The remaining tests cover the format chosen by extension or by
 * content, transparency flattened over white, animated WebP opening at its first frame, and
 * failures that name the file and leave the target raster as it was.
 */
#include "project/map_file.h"
#include "project/orientation.h"
#include "project/picture_decoder_qt.h"
#include "support/exif_jpeg.h"
#include "support/test_files.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <vector>

using testing_support::TempDir;

namespace {

// The format is passed explicitly, so a file's content can disagree with its extension. The path
// is returned even if saving failed, and that failure is only recorded.
std::string savePicture(const TempDir& dir, const std::string& name, const QImage& image,
                        const char* format) {
    const std::string path = dir.file(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), format));
    return path;
}

} // namespace

TEST(PictureDecoder, TransparentPixelsLieOverWhite) {
    TempDir dir;
    QImage image(3, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 0));     // fully transparent
    image.setPixel(1, 0, qRgba(255, 0, 0, 255)); // opaque red
    image.setPixel(2, 0, qRgba(0, 0, 255, 128)); // half blue
    common::Raster raster;
    ASSERT_TRUE(project::decodePicture(savePicture(dir, "a.png", image, "PNG"), raster).ok());
    // Full transparency becomes white. Half blue (alpha 128) over white leaves red at about 255 ×
    // 127 / 255 = 127, with room for rounding, while blue stays 255.
    EXPECT_EQ(raster.pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(raster.pixel(1, 0), 0xFF0000u);
    const common::Rgb half = raster.pixel(2, 0);
    EXPECT_NEAR(int(half >> 16), 127, 2);
    EXPECT_EQ(half & 0xFF, 0xFFu);
}

TEST(PictureDecoder, ByExtensionInAnyCaseOrByContent) {
    TempDir dir;
    QImage image(5, 4, QImage::Format_RGB888);
    image.fill(QColor(10, 200, 30));
    // The cases are an upper-case extension, a lower-case one, no extension at all, and an unknown
    // extension holding JPEG data. Only the size is checked because JPEG is lossy.
    for (const auto& [name, format] : std::initializer_list<std::pair<const char*, const char*>>{
             {"p.PNG", "PNG"}, {"j.jpeg", "JPEG"}, {"noext", "PNG"}, {"x.dat", "JPEG"}}) {
        SCOPED_TRACE(name);
        common::Raster raster;
        ASSERT_TRUE(project::decodePicture(savePicture(dir, name, image, format), raster).ok());
        EXPECT_EQ(raster.width(), 5);
        EXPECT_EQ(raster.height(), 4);
    }
    // Qt writes no GIF; the map file writer makes one.
    common::Raster gif(5, 4);
    gif.fill(0x33CC66);
    // The upper-case letter in "g.Gif" also exercises mixed-case matching, and GIF content lets
    // the decoded raster be compared exactly.
    ASSERT_TRUE(project::writeMapFile(dir.file("g.Gif"), gif).ok());
    common::Raster raster;
    ASSERT_TRUE(project::decodePicture(dir.file("g.Gif"), raster).ok());
    EXPECT_EQ(raster, gif);
}

TEST(PictureDecoder, FailureNamesTheFileAndLeavesThePictureAlone) {
    TempDir dir;
    testing_support::writeFile(dir.file("bad.jpg"), "not a picture");
    // The raster is pre-filled so that a failed decode which still wrote pixels or resized it
    // would show.
    common::Raster raster(2, 2);
    raster.fill(0x123456);
    const common::Status s = project::decodePicture(dir.file("bad.jpg"), raster);
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("bad.jpg"), std::string::npos);
    EXPECT_EQ(raster.pixel(1, 1), 0x123456u);
    EXPECT_FALSE(project::decodePicture(dir.file("missing.png"), raster).ok());
}

namespace {

// Photo-like content: smooth fields, fine texture and grain, so that every coefficient counts.
QImage photoLike(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* p = image.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            // Mixing x and y and keeping the top five bits of the 32-bit product gives a grain
            // from 0 to 31.
            const unsigned grain = (unsigned(x) * 2654435761u ^ unsigned(y) * 40503u) >> 27;
            // The max keeps the divisor at least 1 for the one-pixel-wide image. The & 0xFF wraps
            // sums above 255 instead of clamping them.
            p[0] = uchar((x * 255 / std::max(w - 1, 1) + int(grain)) & 0xFF);
            p[1] = uchar((y * 7 + (x % 13) * 9) & 0xFF);
            p[2] = uchar(((x ^ y) * 3 + int(grain) * 4) & 0xFF);
        }
    }
    return image;
}

// Compresses through libjpeg-turbo so the tests can set subsampling, progressive mode and CMYK,
// which Qt's writer does not offer.
std::string turboJpeg(const QImage& rgb, int pixelFormat, int subsampling, int quality, int flags) {
    tjhandle tj = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    QImage source = rgb;
    if (pixelFormat == TJPF_CMYK) {
        // Any four channels will do: the point is a four-component file.
        source = rgb.convertToFormat(QImage::Format_RGBX8888);
    }
    const int ok =
        tjCompress2(tj, source.constBits(), source.width(), int(source.bytesPerLine()),
                    source.height(), pixelFormat, &jpeg, &size, subsampling, quality, flags);
    EXPECT_EQ(ok, 0) << tjGetErrorStr2(tj);
    // The compressed buffer belongs to turbojpeg, so it is copied into the string before tjFree
    // releases it.
    std::string bytes(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(tj);
    return bytes;
}

// What Qt's own JPEG reader makes of the file, turned upright by its EXIF orientation (or left
// as stored), in 24 bits.
common::Raster qtDecode(const std::string& path, bool upright = true) {
    QImageReader reader(QString::fromStdString(path), "jpeg");
    // With auto-transform on, Qt applies the EXIF orientation. Passing false yields the picture as
    // stored.
    reader.setAutoTransform(upright);
    const QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << reader.errorString().toStdString();
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    common::Raster raster(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(raster.row(y), rgb.constScanLine(y), std::size_t(rgb.width()) * 3);
    return raster;
}

} // namespace

// JPEGs are decoded by libjpeg-turbo directly; the pixels must be Qt's, bit for bit, for every
// kind of file, including those the direct path hands back to Qt.
TEST(PictureDecoder, JpegPixelsAreExactlyThoseOfQtsReader) {
    TempDir dir;
    // 203 × 117 fits no block size, 1 × 1 is the smallest case, and 64 × 48 divides evenly into
    // 16-pixel blocks.
    const QImage odd = photoLike(203, 117), tiny = photoLike(1, 1), even = photoLike(64, 48);
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::vector<Case> cases;
    for (int q : {50, 90, 100}) {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(odd.save(&buffer, "JPEG", q));
        cases.push_back({"Qt writer", out.toStdString()});
    }
    {
        QByteArray out;
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setProgressiveScanWrite(true);
        writer.setOptimizedWrite(true);
        // The rotation transformation makes the file carry a turn, so the direct decoder must turn
        // it exactly as Qt's auto-transform does.
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        ASSERT_TRUE(writer.write(odd));
        cases.push_back({"Qt progressive, optimized, rotated", out.toStdString()});
    }
    // Every chroma subsampling mode is covered, each needing the same upsampling as Qt's reader.
    for (int s : {TJSAMP_444, TJSAMP_422, TJSAMP_420, TJSAMP_440, TJSAMP_411})
        cases.push_back({"subsampled", turboJpeg(odd, TJPF_RGB, s, 85, 0)});
    cases.push_back({"grey", turboJpeg(odd, TJPF_RGB, TJSAMP_GRAY, 90, 0)});
    cases.push_back({"progressive", turboJpeg(odd, TJPF_RGB, TJSAMP_420, 90, TJFLAG_PROGRESSIVE)});
    cases.push_back({"one pixel", turboJpeg(tiny, TJPF_RGB, TJSAMP_420, 90, 0)});
    cases.push_back({"width a multiple of 4", turboJpeg(even, TJPF_RGB, TJSAMP_420, 75, 0)});
    cases.push_back({"CMYK", turboJpeg(even, TJPF_CMYK, TJSAMP_444, 90, 0)});
    const std::string whole = turboJpeg(odd, TJPF_RGB, TJSAMP_420, 90, 0);
    // Cutting at two thirds drops part of the scan. The loop below still requires decoding to
    // succeed, with the same partial pixels as Qt.
    cases.push_back({"cut short", whole.substr(0, whole.size() * 2 / 3)});

    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].name) + " #" + std::to_string(i));
        const std::string path = dir.file("p" + std::to_string(i) + ".jpg");
        testing_support::writeFile(path, cases[i].bytes);
        common::Raster ours;
        const common::Status s = project::decodePicture(path, ours);
        // Every case, including the truncated one, must decode without an error status.
        ASSERT_TRUE(s.ok()) << s.message();
        const common::Raster qt = qtDecode(path);
        ASSERT_EQ(ours.width(), qt.width());
        ASSERT_EQ(ours.height(), qt.height());
        EXPECT_TRUE(ours == qt);
    }
}

// Every decoded format reaches 24 bits as Qt's own conversion (or, with transparency, Qt's
// painting over white) gives it, whichever way the raster is filled.
TEST(PictureDecoder, RasterFromEveryFormatIsQtsConversion) {
    QImage argb = photoLike(37, 11).convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            // Alpha runs through all values 0..255 across the image, for example 0 at (0, 0) and
            // 253 at (11, 0).
            argb.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), (x * 23 + y * 7) % 256));
        }
    const QImage opaque = photoLike(37, 11);
    const QImage images[] = {
        opaque,
        opaque.convertToFormat(QImage::Format_RGB32),
        opaque.convertToFormat(QImage::Format_RGB16),
        opaque.convertToFormat(QImage::Format_Grayscale8),
        opaque.convertToFormat(QImage::Format_Indexed8),
        argb,
        argb.convertToFormat(QImage::Format_ARGB32_Premultiplied),
        argb.convertToFormat(QImage::Format_RGBA8888),
    };
    for (const QImage& image : images) {
        SCOPED_TRACE(int(image.format()));
        QImage expected;
        // For images with alpha, the expected result is drawn by QPainter onto white RGB888.
        // Opaque formats use a plain conversion.
        if (image.hasAlphaChannel()) {
            expected = QImage(image.size(), QImage::Format_RGB888);
            expected.fill(Qt::white);
            QPainter painter(&expected);
            painter.drawImage(0, 0, image);
        } else {
            expected = image.convertToFormat(QImage::Format_RGB888);
        }
        const common::Raster raster = project::rasterFromImage(image);
        ASSERT_EQ(raster.width(), expected.width());
        ASSERT_EQ(raster.height(), expected.height());
        // Rows are compared byte for byte over the pixel bytes only, so row padding on either side
        // does not count.
        for (int y = 0; y < raster.height(); ++y)
            ASSERT_EQ(std::memcmp(raster.row(y), expected.constScanLine(y),
                                  std::size_t(raster.width()) * 3),
                      0)
                << "row " << y;
    }
}

namespace {

// A quality of -1 leaves Qt's default for the format.
std::string encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality));
    return out.toStdString();
}

} // namespace

// Photos stored turned, as phones write them, open upright: through the direct decoder exactly
// as Qt's reader turns them, and through Qt's reader (which takes the files the direct decoder
// refuses, here CMYK) just as the direct decoder would turn them.
TEST(PictureDecoder, TurnedPhotosOpenUprightThroughBothDecoders) {
    TempDir dir;
    const QImage stored = photoLike(45, 70);
    // An RGB 4:2:0 file takes the direct path. The CMYK one is, per the test's comment, decoded by
    // Qt's reader.
    const std::string direct = turboJpeg(stored, TJPF_RGB, TJSAMP_420, 90, 0);
    const std::string viaQt = turboJpeg(stored, TJPF_CMYK, TJSAMP_444, 90, 0);
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE("orientation " + std::to_string(o));
        const std::string path = dir.file("turned" + std::to_string(o) + ".jpg");
        testing_support::writeFile(path, testing_support::withExifOrientation(direct, o, o > 4));
        common::Raster ours;
        int orientation = 0;
        ASSERT_TRUE(project::decodePicture(path, ours, &orientation).ok());
        EXPECT_EQ(orientation, o);
        // Orientations that swap sides make the 45 × 70 stored photo 70 wide.
        EXPECT_EQ(ours.width(), project::swapsSides(o) ? 70 : 45);
        EXPECT_TRUE(ours == qtDecode(path));

        const std::string cmyk = dir.file("cmyk" + std::to_string(o) + ".jpg");
        testing_support::writeFile(cmyk, testing_support::withExifOrientation(viaQt, o));
        orientation = 0;
        ASSERT_TRUE(project::decodePicture(cmyk, ours, &orientation).ok());
        EXPECT_EQ(orientation, o);
        // For the Qt path, the expectation is Qt's unturned decode turned by uprightRaster, which
        // ties the two paths to the same turning.
        EXPECT_TRUE(ours == project::uprightRaster(qtDecode(cmyk, false), o));
    }
}

// An orientation entry holding other than exactly one value: the editor takes the file the way
// Qt's reader (the picture library, the previews) shows it.
TEST(PictureDecoder, AnOddOrientationEntryIsReadAsQtReadsIt) {
    TempDir dir;
    const std::string direct = turboJpeg(photoLike(45, 70), TJPF_RGB, TJSAMP_420, 90, 0);
    // Only a count of exactly 1 yields orientation 6. Counts 0, 2 and 7 fall back to 1, and in
    // every case the pixels must equal Qt's.
    for (const int count : {0, 1, 2, 7}) {
        SCOPED_TRACE("count " + std::to_string(count));
        std::string block = testing_support::exifOrientationBlock(6);
        block[4 + 6 + 8 + 2 + 7] = char(count); // IFD0's one entry, big-endian
        const std::string path = dir.file("count" + std::to_string(count) + ".jpg");
        // The damaged block goes in right after the first two bytes of the JPEG, before everything
        // else the encoder wrote.
        testing_support::writeFile(path, direct.substr(0, 2) + block + direct.substr(2));
        common::Raster ours;
        int orientation = 0;
        ASSERT_TRUE(project::decodePicture(path, ours, &orientation).ok());
        const common::Raster qts = qtDecode(path);
        EXPECT_EQ(ours.width(), qts.width());
        EXPECT_TRUE(ours == qts);
        EXPECT_EQ(orientation, count == 1 ? 6 : 1);
    }
}

TEST(PictureDecoder, WebPOpensByExtensionOrContent) {
    // Without Qt's WebP plugin every assertion below would fail, so this check states the cause
    // first.
    ASSERT_TRUE(QImageReader::supportedImageFormats().contains("webp"))
        << "Qt's WebP plugin (qt6-image-formats-plugins) is missing";
    TempDir dir;
    const QImage image = photoLike(31, 17);
    // Quality 100 is used as lossless here, which is what allows the exact raster comparison
    // below.
    const std::string lossless = encoded(image, "WEBP", 100);
    for (const char* name : {"web.webp", "WEB.WEBP", "webp-without-extension"}) {
        SCOPED_TRACE(name);
        testing_support::writeFile(dir.file(name), lossless);
        common::Raster raster;
        int orientation = 0;
        ASSERT_TRUE(project::decodePicture(dir.file(name), raster, &orientation).ok());
        EXPECT_EQ(orientation, 1);
        EXPECT_EQ(raster, project::rasterFromImage(image));
    }
    // Extension matching ignores case, and the result is lower case.
    EXPECT_EQ(project::formatForExtension("a/b.WebP"), "webp");
}

namespace {

// Writes the low byte first. For example, v = 0x1234 with 2 bytes gives 0x34 then 0x12.
void putLe(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

std::string chunk(const char* fourcc, const std::string& payload) {
    std::string out(fourcc, 4);
    putLe(out, std::uint32_t(payload.size()), 4);
    out += payload;
    // The size field excludes the pad byte, and padding an odd payload keeps the next chunk on an
    // even offset.
    if (payload.size() % 2) out += '\0';
    return out;
}

// An animated WebP of the given frames (all of one size), each a lossless still's image chunk.
std::string animatedWebP(const std::vector<QImage>& frames) {
    // Canvas and frame sizes are stored minus one in three bytes, so all frames must share the
    // first frame's size.
    const int w = frames[0].width(), h = frames[0].height();
    std::string vp8x;
    putLe(vp8x, 0x02, 1); // animation
    putLe(vp8x, 0, 3);
    putLe(vp8x, std::uint32_t(w - 1), 3);
    putLe(vp8x, std::uint32_t(h - 1), 3);
    std::string anim;
    putLe(anim, 0xFFFFFFFF, 4); // background
    putLe(anim, 0, 2);          // loop for ever
    std::string body = "WEBP" + chunk("VP8X", vp8x) + chunk("ANIM", anim);
    for (const QImage& frame : frames) {
        const std::string still = encoded(frame, "WEBP", 100);
        std::string anmf;
        putLe(anmf, 0, 3); // x / 2
        putLe(anmf, 0, 3); // y / 2
        putLe(anmf, std::uint32_t(w - 1), 3);
        putLe(anmf, std::uint32_t(h - 1), 3);
        putLe(anmf, 100, 3);      // duration in ms
        putLe(anmf, 0x02, 1);     // no blending
        anmf += still.substr(12); // the still's image chunk, after "RIFF", size and "WEBP"
        body += chunk("ANMF", anmf);
    }
    std::string out = "RIFF";
    // The RIFF size covers everything after the size field itself, starting with "WEBP".
    putLe(out, std::uint32_t(body.size()), 4);
    return out + body;
}

} // namespace

TEST(PictureDecoder, AnimatedWebPOpensAtItsFirstFrameAndDamagedOnesFail) {
    TempDir dir;
    QImage red(12, 8, QImage::Format_RGB888), blue(12, 8, QImage::Format_RGB888);
    red.fill(QColor(255, 0, 0));
    blue.fill(QColor(0, 0, 255));
    const std::string path = dir.file("moving.webp");
    testing_support::writeFile(path, animatedWebP({red, blue}));
    // This guard makes sure Qt really sees several frames, so the test does exercise an animation.
    ASSERT_GT(QImageReader(QString::fromStdString(path)).imageCount(), 1);
    common::Raster raster;
    ASSERT_TRUE(project::decodePicture(path, raster).ok());
    // The first frame, red, is what opens.
    EXPECT_EQ(raster, project::rasterFromImage(red));

    const std::string whole = encoded(photoLike(40, 30), "WEBP", 80);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each damaged file goes to the same path and must fail with a message naming it while leaving
    // the pre-filled raster untouched.
    const Case damaged[] = {
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"header only", whole.substr(0, 12)},
        {"not a WebP", "RIFF\x04\0\0\0WAVE"},
    };
    for (const Case& c : damaged) {
        SCOPED_TRACE(c.name);
        testing_support::writeFile(dir.file("bad.webp"), c.bytes);
        common::Raster kept(2, 2);
        kept.fill(0x123456);
        const common::Status s = project::decodePicture(dir.file("bad.webp"), kept);
        EXPECT_FALSE(s.ok());
        EXPECT_NE(s.message().find("bad.webp"), std::string::npos);
        EXPECT_EQ(kept.pixel(1, 1), 0x123456u);
    }
}
