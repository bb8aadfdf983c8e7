#include "publish/picture_copies.h"

#include "common/file_io.h"
#include "common/fnv_hash.h"
#include "common/raster.h"
#include "publish/page_template.h"

#include <vips/vips.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>

namespace publish {

namespace {

constexpr std::array<int, 6> kLadder = {640, 1024, 1600, 2400, 3200, 4096};
constexpr int kWidestCopy = 4096;
constexpr int kSmallPicture = 800; // sharp on a phone at twice its pixels: sent as it is
// A step of the ladder is kept only where it saves enough over the widest copy.
constexpr double kStepGap = 0.8;
// Changes whenever copies would come out differently, so that older ones are made again.
const std::string kRecipe = "qz-copies-1 lanczos3 progressive jpeg" +
                            std::to_string(kCopyJpegQuality) + " webp" +
                            std::to_string(kCopyWebpQuality);

const char* extensionOf(CopyFormat format) {
    return format == CopyFormat::Jpeg ? ".jpg" : ".webp";
}

bool vipsReady() {
    static const bool ready = [] {
        if (VIPS_INIT("qiv-zarim-editor") != 0) return false;
        // Operations on a picture wrapped from memory must never be kept for later: the memory
        // goes away with the picture.
        vips_cache_set_max(0);
        return true;
    }();
    return ready;
}

std::string vipsError() {
    std::string message = vips_error_buffer();
    vips_error_clear();
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
        message.pop_back();
    return message.empty() ? "unknown error" : message;
}

struct ImageUnref {
    void operator()(VipsImage* image) const {
        if (image) g_object_unref(image);
    }
};
using ImagePtr = std::unique_ptr<VipsImage, ImageUnref>;

// Asks a running pipeline to stop once `stop` is set.
void stopWhenAsked(VipsImage* image, void* /*progress*/, void* stop) {
    if (static_cast<const std::atomic<bool>*>(stop)->load()) vips_image_set_kill(image, TRUE);
}

// Names of copies and of the files their writing leaves for a moment.
const std::regex& copyFileName() {
    static const std::regex pattern(R"([0-9]+-[0-9a-f]{16}\.(jpg|webp)(\.[A-Za-z0-9._-]+)?)");
    return pattern;
}

// The encoder adds an EXIF block of its own: of the metadata only the colour profile stays.
// JPEG: every APP1 segment (EXIF, XMP) before the first scan goes.
std::string jpegWithoutApp1(const std::string& in) {
    if (in.size() < 4 || in.compare(0, 2, "\xFF\xD8") != 0) return in;
    std::string out = in.substr(0, 2);
    std::size_t at = 2;
    while (at + 4 <= in.size() && std::uint8_t(in[at]) == 0xFF) {
        const auto marker = std::uint8_t(in[at + 1]);
        if (marker == 0xDA) break; // start of scan: the rest is image data
        const std::size_t length =
            std::size_t(std::uint8_t(in[at + 2])) << 8 | std::uint8_t(in[at + 3]);
        if (length < 2 || at + 2 + length > in.size()) return in;
        if (marker != 0xE1) out.append(in, at, 2 + length);
        at += 2 + length;
    }
    return out + in.substr(at);
}

// WebP straight from the resampled rows in memory (vips would copy them once more), in a
// container with the colour profile and nothing else.
common::Status encodeWebp(VipsImage* image, const std::string& iccProfile, std::string& out) {
    auto* rows = static_cast<const std::uint8_t*>(VIPS_IMAGE_ADDR(image, 0, 0));
    std::uint8_t* encoded = nullptr;
    const std::size_t size =
        WebPEncodeRGB(rows, image->Xsize, image->Ysize, int(VIPS_IMAGE_SIZEOF_LINE(image)),
                      float(kCopyWebpQuality), &encoded);
    if (size == 0) return common::Status::failure("WebP encoding failed");
    std::unique_ptr<std::uint8_t, void (*)(void*)> owned(encoded, WebPFree);
    if (iccProfile.empty()) {
        out.assign(reinterpret_cast<const char*>(encoded), size);
        return common::Status::success();
    }
    std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxNew(), WebPMuxDelete);
    const WebPData bitstream{encoded, size};
    const WebPData profile{reinterpret_cast<const std::uint8_t*>(iccProfile.data()),
                           iccProfile.size()};
    WebPData assembled{};
    if (!mux || WebPMuxSetImage(mux.get(), &bitstream, 0) != WEBP_MUX_OK ||
        WebPMuxSetChunk(mux.get(), "ICCP", &profile, 0) != WEBP_MUX_OK ||
        WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK)
        return common::Status::failure("WebP container could not be made");
    out.assign(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
    WebPDataClear(&assembled);
    return common::Status::success();
}

} // namespace

std::vector<int> copyWidths(int width) {
    if (width <= kSmallPicture) return {};
    const int widest = std::min(width, kWidestCopy);
    std::vector<int> widths;
    for (int step : kLadder)
        if (step <= kStepGap * widest) widths.push_back(step);
    widths.push_back(widest);
    return widths;
}

int copyHeight(int width, int height, int copyWidth) {
    if (width <= 0) return 1;
    const long long scaled = (2LL * copyWidth * height + width) / (2LL * width);
    return int(std::max(1LL, scaled));
}

std::string copyFolderOf(const std::string& name) {
    // "." and ".." would name the folders above; an empty name no folder at all.
    const bool plain = !name.empty() && name != "." && name != "..";
    return "qiv_zarim/sized/" + (plain ? name : "_" + name) + "/";
}

CopyPlan planPictureCopies(const std::string& imagePath, const std::string& name, int width,
                           int height) {
    CopyPlan plan;
    plan.width = width;
    plan.height = height;
    plan.folder = copyFolderOf(name);
    const std::vector<int> widths = copyWidths(width);
    if (widths.empty() || height <= 0) return plan;

    std::string bytes;
    if (!common::readFileBytes(imagePath, bytes)) return plan;
    std::uint64_t hash = common::fnv1a64(bytes);
    hash = common::fnv1a64(kRecipe, hash);
    hash = common::fnv1a64(std::to_string(width) + "x" + std::to_string(height), hash);
    plan.key = common::hex16(hash);

    for (int w : widths)
        for (CopyFormat format : {CopyFormat::Jpeg, CopyFormat::Webp})
            plan.copies.push_back(
                {w, copyHeight(width, height, w), format,
                 plan.folder + std::to_string(w) + "-" + plan.key + extensionOf(format)});
    return plan;
}

std::string readColourProfile(const std::string& imagePath) {
    if (!vipsReady()) return {};
    // Reads the header alone; the pixels are never decoded here.
    ImagePtr image(
        vips_image_new_from_file(imagePath.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!image) {
        vips_error_clear();
        return {};
    }
    const void* data = nullptr;
    size_t size = 0;
    if (vips_image_get_typeof(image.get(), VIPS_META_ICC_NAME) == 0 ||
        vips_image_get_blob(image.get(), VIPS_META_ICC_NAME, &data, &size) != 0) {
        vips_error_clear();
        return {};
    }
    return std::string(static_cast<const char*>(data), size);
}

common::Status makePictureCopies(const common::Raster& picture, const std::string& iccProfile,
                                 const std::string& pageFolder,
                                 const std::vector<PictureCopy>& copies,
                                 const std::atomic<bool>& stop) {
    if (copies.empty()) return common::Status::success();
    const PictureCopy& first = copies.front();
    auto fail = [&](const PictureCopy& copy, const std::string& why) {
        return common::Status::failure("Не удалось создать \"" + pageFolder + "/" + copy.path +
                                       "\": " + why);
    };
    if (!vipsReady()) return fail(first, "cannot start the picture resampler");
    if (picture.isEmpty() || first.width <= 0 || first.height <= 0)
        return fail(first, "empty picture");

    // vips wants the rows one after another; the raster pads each to 4 bytes.
    const std::size_t rowBytes = std::size_t(picture.width()) * 3;
    std::vector<std::uint8_t> packed;
    const void* pixels = picture.data();
    if (std::size_t(picture.stride()) != rowBytes) {
        packed.resize(rowBytes * std::size_t(picture.height()));
        for (int y = 0; y < picture.height(); ++y)
            std::memcpy(packed.data() + rowBytes * y, picture.row(y), rowBytes);
        pixels = packed.data();
    }
    ImagePtr source(vips_image_new_from_memory(pixels, rowBytes * std::size_t(picture.height()),
                                               picture.width(), picture.height(), 3,
                                               VIPS_FORMAT_UCHAR));
    if (!source) return fail(first, vipsError());
    source->Type = VIPS_INTERPRETATION_sRGB;
    if (!iccProfile.empty())
        vips_image_set_blob_copy(source.get(), VIPS_META_ICC_NAME, iccProfile.data(),
                                 iccProfile.size());

    VipsImage* out = nullptr;
    if (vips_resize(source.get(), &out, double(first.width) / picture.width(), "vscale",
                    double(first.height) / picture.height(), "kernel", VIPS_KERNEL_LANCZOS3,
                    nullptr) != 0)
        return fail(first, vipsError());
    ImagePtr resized(out);
    // Rounding inside the resampler may leave a pixel more: cut to the size the page names.
    if (resized->Xsize != first.width || resized->Ysize != first.height) {
        if (resized->Xsize < first.width || resized->Ysize < first.height)
            return fail(first, "resampled to " + std::to_string(resized->Xsize) + "x" +
                                   std::to_string(resized->Ysize));
        if (vips_extract_area(resized.get(), &out, 0, 0, first.width, first.height, nullptr) != 0)
            return fail(first, vipsError());
        resized.reset(out);
    }
    // Resampled once into memory for both formats, a fraction of the picture: resampling again
    // for the second would cost more than the encoders.
    vips_image_set_progress(resized.get(), TRUE);
    g_signal_connect(resized.get(), "eval", G_CALLBACK(stopWhenAsked),
                     const_cast<std::atomic<bool>*>(&stop));
    ImagePtr ready(vips_image_copy_memory(resized.get()));
    resized.reset();
    if (!ready || stop) return fail(first, stop ? "stopped" : vipsError());

    for (const PictureCopy& copy : copies) {
        if (stop) return fail(copy, "stopped");
        std::string bytes;
        if (copy.format == CopyFormat::Jpeg) {
            void* buffer = nullptr;
            size_t size = 0;
            if (vips_jpegsave_buffer(ready.get(), &buffer, &size, "Q", kCopyJpegQuality,
                                     "interlace", TRUE, "optimize_coding", TRUE, nullptr) != 0)
                return fail(copy, vipsError());
            bytes.assign(static_cast<const char*>(buffer), size);
            g_free(buffer);
            bytes = jpegWithoutApp1(bytes);
        } else if (common::Status encoded = encodeWebp(ready.get(), iccProfile, bytes); !encoded) {
            return fail(copy, encoded.message());
        }
        if (stop) return fail(copy, "stopped");

        const std::string path = pageFolder + "/" + copy.path;
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        if (common::Status written = common::writeFileAtomically(path, bytes); !written)
            return written;
    }
    return common::Status::success();
}

void tidyPictureCopies(const std::string& pageFolder, const std::string& name,
                       const CopyPlan& plan) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(pageFolder) / "qiv_zarim" / "sized";
    const std::string own = fs::path(copyFolderOf(name)).parent_path().filename().string();
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(root, ec))) return;

    for (const fs::directory_entry& folder : fs::directory_iterator(root, ec)) {
        if (!folder.is_directory(ec) || folder.is_symlink(ec)) continue;
        const std::string page = folder.path().filename().string();
        const bool ours = page == own;
        // A folder belongs to the page of its name ("_" before "." and "..").
        std::string pageName = page;
        if (page == "_" || page == "_." || page == "_..") pageName = page.substr(1);
        if (!ours && fs::exists(fs::path(pageFolder) / (pageName + ".html"), ec)) continue;

        for (const fs::directory_entry& file : fs::directory_iterator(folder.path(), ec)) {
            const std::string fileName = file.path().filename().string();
            if (!file.is_regular_file(ec) || !std::regex_match(fileName, copyFileName())) continue;
            const bool wanted =
                ours &&
                std::any_of(plan.copies.begin(), plan.copies.end(), [&](const PictureCopy& c) {
                    return fs::path(c.path).filename() == fileName;
                });
            if (!wanted) fs::remove(file.path(), ec);
        }
        if (fs::is_empty(folder.path(), ec)) fs::remove(folder.path(), ec);
    }
    if (fs::is_empty(root, ec)) fs::remove(root, ec);
}

std::string pictureMarkup(const CopyPlan& plan, const std::string& fileName,
                          const std::string& name) {
    const std::string size = " width=\"" + std::to_string(plan.width) + "\" height=\"" +
                             std::to_string(plan.height) + "\"";
    const std::string common = " class=\"qz-picture\" id=\"qz-picture\"" + size + " alt=\"" +
                               escapeHtml(name) + "\" fetchpriority=\"high\" draggable=\"false\">";
    if (plan.copies.empty()) return "<img src=\"" + percentEncode(fileName) + "\"" + common;

    auto url = [](const PictureCopy& copy) {
        // Every segment of the path percent-encoded; "/" stays.
        std::string out;
        std::size_t start = 0;
        for (std::size_t slash; (slash = copy.path.find('/', start)) != std::string::npos;
             start = slash + 1)
            out += percentEncode(copy.path.substr(start, slash - start)) + "/";
        return out + percentEncode(copy.path.substr(start));
    };
    auto srcset = [&](CopyFormat format) {
        std::string out;
        for (const PictureCopy& copy : plan.copies)
            if (copy.format == format)
                out +=
                    (out.empty() ? "" : ", ") + url(copy) + " " + std::to_string(copy.width) + "w";
        return out;
    };
    // Shown at its own width in CSS pixels, never wider than the window.
    const std::string w = std::to_string(plan.width);
    const std::string sizes = " sizes=\"(max-width: " + w + "px) 100vw, " + w + "px\"";
    // The fallback for a browser that reads no srcset: the JPEG nearest to a laptop's width.
    const PictureCopy* fallback = nullptr;
    for (const PictureCopy& copy : plan.copies)
        if (copy.format == CopyFormat::Jpeg &&
            (!fallback || std::abs(copy.width - 1280) < std::abs(fallback->width - 1280)))
            fallback = &copy;
    return "<picture><source type=\"image/webp\" srcset=\"" + srcset(CopyFormat::Webp) + "\"" +
           sizes + "><img src=\"" + url(*fallback) + "\" srcset=\"" + srcset(CopyFormat::Jpeg) +
           "\"" + sizes + common + "</picture>";
}

} // namespace publish
