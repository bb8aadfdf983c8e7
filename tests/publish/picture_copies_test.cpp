// The page's sized copies of the picture: the ladder, the files made, their reuse and removal,
// and the picture element that lists them.
#include "publish/picture_copies.h"

#include "common/raster.h"
#include "project/project_state.h"
#include "publish/export_settings.h"
#include "publish/media_pass.h"
#include "publish/posix_converter_pool.h"
#include "publish/publisher.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using publish::CopyFormat;
using testing_support::readFile;
using testing_support::writeFile;

// What a copy on disk holds, read back through the same library the browser's decoders agree
// with.
struct Decoded {
    // Width and height come from the decoded image; icc holds the raw profile bytes and stays
    // empty when the file has none; exif is true when any EXIF metadata is present.
    int width = 0, height = 0;
    std::string icc;
    bool exif = false;
    std::vector<unsigned char> rgb; // rows of width × 3 bytes
    // Row-major lookup with three bytes per pixel, so x=2, y=1, width 10, channel 2 reads index
    // (1×10+2)×3+2 = 38; callers keep x and y inside the picture.
    int at(int x, int y, int channel) const {
        return rgb[(std::size_t(y) * width + x) * 3 + channel];
    }
};

// Loads a copy with vips. An unreadable file records a test failure and returns the zero-sized
// Decoded, so the caller's width and height checks fail as well.
Decoded decode(const std::string& path) {
    Decoded out;
    VipsImage* image = vips_image_new_from_file(path.c_str(), nullptr);
    if (!image) {
        ADD_FAILURE() << "cannot read " << path << ": " << vips_error_buffer();
        vips_error_clear();
        return out;
    }
    out.width = image->Xsize;
    out.height = image->Ysize;
    const void* data = nullptr;
    size_t size = 0;
    // The profile is copied only when the field exists and reading the blob succeeds; otherwise
    // icc stays empty, which the profile check then catches.
    if (vips_image_get_typeof(image, VIPS_META_ICC_NAME) &&
        vips_image_get_blob(image, VIPS_META_ICC_NAME, &data, &size) == 0)
        out.icc.assign(static_cast<const char*>(data), size);
    out.exif = vips_image_get_typeof(image, VIPS_META_EXIF_NAME) != 0;
    size_t bytes = 0;
    // The whole image comes back as one buffer; the size check confirms three one-byte bands, the
    // layout that at() assumes. The buffer is freed once copied.
    void* pixels = vips_image_write_to_memory(image, &bytes);
    EXPECT_EQ(bytes, std::size_t(out.width) * out.height * 3) << path;
    out.rgb.assign(static_cast<unsigned char*>(pixels),
                   static_cast<unsigned char*>(pixels) + bytes);
    g_free(pixels);
    g_object_unref(image);
    return out;
}

// A picture whose left half is red and right half blue, with a white top row band: a copy
// that is turned, mirrored or cut shows it.
common::Raster twoTone(int width, int height) {
    common::Raster r(width, height);
    // The top eighth is white, e.g. rows 0–124 for a height of 1000; below that, columns left of
    // width/2 are red and the rest are blue.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            r.setPixel(x, y, y < height / 8 ? 0xFFFFFF : x < width / 2 ? 0xE01010 : 0x1010E0);
    return r;
}

std::string fileIn(const fs::path& folder, const std::string& relative) {
    return (folder / relative).string();
}

// Pictures up to 800 wide get no copies. Wider ones take ladder steps of 640, 1024, 1600, 2400,
// 3200 and 4096 that lie below the picture's width, then the picture's own width. The widest copy
// is capped at 4096, so 6000 and 12000 give the same ladder.
TEST(PictureCopies, TheLadderStopsBelowThePictureAndAtTheWidestCopy) {
    struct Case {
        int width;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {1, {}},
        {800, {}}, // small enough to be sent as it is
        {801, {640, 801}},
        {1000, {640, 1000}},
        {1279, {640, 1279}}, // 1024 is too near the widest copy to be worth it
        {2000, {640, 1024, 1600, 2000}},
        {3000, {640, 1024, 1600, 2400, 3000}},
        {4000, {640, 1024, 1600, 2400, 3200, 4000}},
        {4096, {640, 1024, 1600, 2400, 3200, 4096}},
        {6000, {640, 1024, 1600, 2400, 3200, 4096}},
        {12000, {640, 1024, 1600, 2400, 3200, 4096}},
    };
    // Each failing case is reported with its width.
    for (const Case& c : cases)
        EXPECT_EQ(publish::copyWidths(c.width), c.widths) << c.width;
}

// The height is the width-scaled height rounded to nearest: 6000×4000 at 640 gives 426.67, so 427.
// A very flat picture still gets at least one row. Folder names prefix "_" to ".." and to the
// empty name, so the folder is neither a parent link nor the sized folder itself.
TEST(PictureCopies, HeightsKeepTheProportionsRounded) {
    EXPECT_EQ(publish::copyHeight(6000, 4000, 640), 427); // 426.67
    EXPECT_EQ(publish::copyHeight(4000, 6000, 640), 960); // upright phone photo
    EXPECT_EQ(publish::copyHeight(1000, 333, 640), 213);  // 213.12
    EXPECT_EQ(publish::copyHeight(10000, 1, 640), 1);     // never 0
    EXPECT_EQ(publish::copyFolderOf("photo"), "qiv_zarim/sized/photo/");
    EXPECT_EQ(publish::copyFolderOf(".."), "qiv_zarim/sized/_../");
    EXPECT_EQ(publish::copyFolderOf(""), "qiv_zarim/sized/_/");
}

class PictureCopiesOnDisk : public ::testing::Test {
  protected:
    // The picture file holds placeholder bytes. The plan's key depends on this file, while the
    // pixels always come from the Raster handed to work().
    void SetUp() override {
        picturePath = dir.file("photo.jpg");
        writeFile(picturePath, "the picture file's bytes");
    }

    // The work keeps a pointer to the raster, so the raster must outlive it. The page folder is
    // the temporary folder and the plan is built from the file on disk.
    publish::CopyWork work(const common::Raster& picture, const std::string& name = "photo") {
        publish::CopyWork w;
        w.imagePath = picturePath;
        w.picture = &picture;
        w.pageFolder = dir.path().string();
        w.plan = publish::planPictureCopies(picturePath, name, picture.width(), picture.height());
        return w;
    }

    // Makes every missing copy as publishing does.
    void make(const publish::CopyWork& w, int expectedSteps = -1) {
        // Each step is a Resize whose output is one copy's path under the page folder. The loop
        // finds that copy and gathers both formats of its width, expecting exactly two (JPEG and
        // WebP) per width.
        const std::vector<publish::MediaStep> steps = publish::planCopySteps(w);
        if (expectedSteps >= 0) {
            EXPECT_EQ(int(steps.size()), expectedSteps);
        }
        std::atomic<bool> stop{false};
        for (const publish::MediaStep& step : steps) {
            EXPECT_EQ(step.kind, publish::MediaStep::Resize);
            std::vector<publish::PictureCopy> sameWidth;
            for (const publish::PictureCopy& copy : w.plan.copies)
                if (w.pageFolder + "/" + copy.path == step.output)
                    for (const publish::PictureCopy& other : w.plan.copies)
                        if (other.width == copy.width) sameWidth.push_back(other);
            EXPECT_EQ(sameWidth.size(), 2u) << step.output;
            // With stop left false, makePictureCopies writes the whole group from the raster and
            // the work's profile.
            const common::Status made =
                publish::makePictureCopies(*w.picture, w.iccProfile, w.pageFolder, sameWidth, stop);
            EXPECT_TRUE(made) << made.message();
        }
    }

    testing_support::TempDir dir;
    std::string picturePath;
};

TEST_F(PictureCopiesOnDisk, EveryCopyHasItsSizeTheProfileAndNoOtherMetadata) {
    // 1700 wide gives copies 640, 1024 and 1700 wide.
    const common::Raster picture = twoTone(1700, 1000);
    publish::CopyWork w = work(picture);
    // A real profile: the encoder drops one it cannot read.
    VipsBlob* profile = nullptr;
    ASSERT_EQ(vips_profile_load("p3", &profile, nullptr), 0);
    std::size_t profileSize = 0;
    const void* profileData = vips_blob_get(profile, &profileSize);
    w.iccProfile.assign(static_cast<const char*>(profileData), profileSize);
    vips_area_unref(VIPS_AREA(profile));
    ASSERT_EQ(w.plan.copies.size(), 6u); // 640, 1024, 1700 in two formats
    // A 16-character key, as in names shaped like "640-0123456789abcdef.webp".
    EXPECT_EQ(w.plan.key.size(), 16u);
    // One step per width, so three.
    make(w, 3);

    for (const publish::PictureCopy& copy : w.plan.copies) {
        SCOPED_TRACE(copy.path);
        const std::string path = fileIn(dir.path(), copy.path);
        const std::string bytes = readFile(path);
        EXPECT_EQ(bytes.find("Exif"), std::string::npos);
        EXPECT_EQ(bytes.find("EXIF"), std::string::npos);
        if (copy.format == CopyFormat::Jpeg) {
            EXPECT_EQ(bytes.substr(0, 2), "\xFF\xD8");
            // FF C2 is the JPEG start-of-frame marker for progressive coding.
            EXPECT_NE(bytes.find("\xFF\xC2"), std::string::npos) << "not progressive";
        } else {
            EXPECT_EQ(bytes.substr(0, 4), "RIFF");
            EXPECT_EQ(bytes.substr(8, 4), "WEBP");
            // The RIFF size field (little-endian, bytes 4–7) counts everything after the first 8
            // bytes, so a field of 1000 means a 1008-byte file.
            EXPECT_EQ(testing_support::readFile(path).size(),
                      8 + (std::uint8_t(bytes[4]) | std::uint8_t(bytes[5]) << 8 |
                           std::uint8_t(bytes[6]) << 16 |
                           std::uint32_t(std::uint8_t(bytes[7])) << 24));
        }
        const Decoded d = decode(path);
        EXPECT_EQ(d.width, copy.width);
        EXPECT_EQ(d.height, copy.height);
        // E.g. at 640: 1000×640/1700 = 376.47, so 376.
        EXPECT_EQ(d.height, publish::copyHeight(1700, 1000, copy.width));
        EXPECT_EQ(d.icc, w.iccProfile);
        EXPECT_FALSE(d.exif);
        // Upright and unmirrored: white band on top, red left, blue right.
        const int y = d.height * 3 / 4;
        // Only the white band has a high green channel; the red and blue both carry 0x10 green.
        EXPECT_GT(d.at(d.width / 2, 1, 1), 200);
        // At one eighth across the pixel should be red (high R, low B), and at seven eighths blue
        // (the reverse), so a mirrored copy fails.
        EXPECT_GT(d.at(d.width / 8, y, 0), 180);
        EXPECT_LT(d.at(d.width / 8, y, 2), 70);
        EXPECT_GT(d.at(d.width * 7 / 8, y, 2), 180);
        EXPECT_LT(d.at(d.width * 7 / 8, y, 0), 70);
    }
}

TEST_F(PictureCopiesOnDisk, AFineCheckerboardBecomesAnEvenGreyNotMoire) {
    common::Raster picture(3001, 1999); // odd sizes: the raster's rows are padded
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x + y) % 2 ? 0xFFFFFF : 0x000000);
    publish::CopyWork w = work(picture);
    make(w);
    for (const publish::PictureCopy& copy : w.plan.copies) {
        // The copy at the picture's own width is not scaled, so it keeps the checkerboard.
        if (copy.width == picture.width()) continue; // the full width keeps the pattern
        SCOPED_TRACE(copy.path);
        const Decoded d = decode(fileIn(dir.path(), copy.path));
        // Away from the edges every pixel is mid-grey; nearest-pixel sampling would give black,
        // white or bands.
        int lowest = 255, highest = 0;
        // A four-pixel margin keeps the filter's edge effects out of the range check.
        for (int y = 4; y < d.height - 4; ++y)
            for (int x = 4; x < d.width - 4; ++x) {
                lowest = std::min(lowest, d.at(x, y, 1));
                highest = std::max(highest, d.at(x, y, 1));
            }
        // Black and white average to about 128; 100–155 allows for filtering.
        EXPECT_GE(lowest, 100);
        EXPECT_LE(highest, 155);
    }
}

TEST_F(PictureCopiesOnDisk, AnUnchangedPictureReusesItsCopiesAChangedOneReplacesThem) {
    // 1200 wide gives 640 and 1200, so two steps.
    const common::Raster picture = twoTone(1200, 900);
    const publish::CopyWork first = work(picture);
    make(first, 2);
    struct stat before {};
    // The plan's last copy, one of the widest width.
    const std::string widest = fileIn(dir.path(), first.plan.copies.back().path);
    ASSERT_EQ(::stat(widest.c_str(), &before), 0);

    // Same content, newer date: nothing to make.
    writeFile(picturePath, "the picture file's bytes");
    const publish::CopyWork again = work(picture);
    EXPECT_EQ(again.plan.key, first.plan.key);
    EXPECT_TRUE(publish::planCopySteps(again).empty());
    struct stat after {};
    ASSERT_EQ(::stat(widest.c_str(), &after), 0);
    // An unchanged inode and nanosecond modification time show the copy was neither replaced nor
    // rewritten.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // Other content of the same size and date: new names, all made again, the old ones removed.
    writeFile(picturePath, "the picture file's bytez");
    const publish::CopyWork changed = work(picture);
    EXPECT_NE(changed.plan.key, first.plan.key);
    make(changed, 2);
    // Tidying with the new plan leaves exactly the new plan's files in the picture's folder.
    publish::tidyPictureCopies(dir.path().string(), "photo", changed.plan);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path() / "qiv_zarim/sized/photo"))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> wanted;
    for (const publish::PictureCopy& copy : changed.plan.copies)
        wanted.push_back(fs::path(copy.path).filename().string());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(left, wanted);
}

TEST_F(PictureCopiesOnDisk, TidyingRemovesOnlyCopiesNoPageUses) {
    // A name shaped like a copy, with a 16-character key.
    const fs::path sized = dir.path() / "qiv_zarim/sized";
    const std::string copyName = "640-0123456789abcdef.webp";
    struct Folder {
        const char* name;
        bool pageThere;
        bool keptAfter;
    };
    // A folder is kept while its page's HTML file exists beside the picture folder. For the page
    // being published, its plan decides file by file.
    const Folder folders[] = {
        {"photo", true, true},     // the page being published: its plan decides
        {"other", true, true},     // another page beside it
        {"renamed", false, false}, // its page is gone
        {"_..", false, false},     // the page ".." never was
    };
    const common::Raster picture = twoTone(1200, 900);
    const publish::CopyWork w = work(picture);
    make(w);
    for (const Folder& f : folders) {
        fs::create_directories(sized / f.name);
        writeFile((sized / f.name / copyName).string(), "copy");
        writeFile((sized / f.name / (copyName + ".tmp123")).string(), "half-written");
        writeFile((sized / f.name / "notes.txt").string(), "the user's own file");
        // The page file is named after the folder, e.g. other.html.
        if (f.pageThere) writeFile(dir.file(std::string(f.name) + ".html"), "<html>");
    }
    publish::tidyPictureCopies(dir.path().string(), "photo", w.plan);

    for (const Folder& f : folders) {
        SCOPED_TRACE(f.name);
        // The stray copy and its temporary file go from "photo" (not in its plan) and from folders
        // without a page; they stay only in "other".
        EXPECT_EQ(fs::exists(sized / f.name / copyName),
                  f.keptAfter && f.name != std::string("photo"));
        EXPECT_EQ(fs::exists(sized / f.name / (copyName + ".tmp123")),
                  f.keptAfter && f.name != std::string("photo"));
        // A file not shaped like a copy stays in every folder.
        EXPECT_TRUE(fs::exists(sized / f.name / "notes.txt"));
    }
    // The plan's own copies survive tidying.
    for (const publish::PictureCopy& copy : w.plan.copies)
        EXPECT_TRUE(fs::exists(dir.path() / copy.path)) << copy.path;
}

TEST_F(PictureCopiesOnDisk, AStoppedCopyLeavesNothingBehind) {
    const common::Raster picture = twoTone(1200, 900);
    const publish::CopyWork w = work(picture);
    // Stop is already set, so makePictureCopies returns a failing status and none of the asked-for
    // copies exists afterwards.
    std::atomic<bool> stop{true};
    // The last two copies: the widest width in both formats.
    const std::vector<publish::PictureCopy> widest(w.plan.copies.end() - 2, w.plan.copies.end());
    const common::Status made = publish::makePictureCopies(picture, {}, w.pageFolder, widest, stop);
    EXPECT_FALSE(made);
    for (const publish::PictureCopy& copy : widest)
        EXPECT_FALSE(fs::exists(dir.path() / copy.path)) << copy.path;
}

TEST(PictureMarkup, ListsTheCopiesForTheBrowserToChoose) {
    // The WebP source and the JPEG srcset each list every copy of their format with a width
    // descriptor, and the img falls back to the 1600 copy here. Spaces in paths become %20, sizes
    // is capped at the picture's width, and the alt text is the name.
    publish::CopyPlan plan;
    plan.width = 3000;
    plan.height = 2000;
    plan.copies = {{640, 427, CopyFormat::Jpeg, "qiv_zarim/sized/a b/640-k.jpg"},
                   {640, 427, CopyFormat::Webp, "qiv_zarim/sized/a b/640-k.webp"},
                   {1600, 1067, CopyFormat::Jpeg, "qiv_zarim/sized/a b/1600-k.jpg"},
                   {1600, 1067, CopyFormat::Webp, "qiv_zarim/sized/a b/1600-k.webp"},
                   {3000, 2000, CopyFormat::Jpeg, "qiv_zarim/sized/a b/3000-k.jpg"},
                   {3000, 2000, CopyFormat::Webp, "qiv_zarim/sized/a b/3000-k.webp"}};
    const std::string sizes = "sizes=\"(max-width: 3000px) 100vw, 3000px\"";
    EXPECT_EQ(publish::pictureMarkup(plan, "a b.jpg", "a b"),
              "<picture><source type=\"image/webp\" srcset=\"qiv_zarim/sized/a%20b/640-k.webp "
              "640w, qiv_zarim/sized/a%20b/1600-k.webp 1600w, qiv_zarim/sized/a%20b/3000-k.webp "
              "3000w\" " +
                  sizes +
                  "><img src=\"qiv_zarim/sized/a%20b/1600-k.jpg\" "
                  "srcset=\"qiv_zarim/sized/a%20b/640-k.jpg 640w, qiv_zarim/sized/a%20b/1600-k.jpg "
                  "1600w, qiv_zarim/sized/a%20b/3000-k.jpg 3000w\" " +
                  sizes +
                  " class=\"qz-picture\" id=\"qz-picture\" width=\"3000\" height=\"2000\" "
                  "alt=\"a b\" fetchpriority=\"high\" draggable=\"false\"></picture>");
}

TEST(PictureMarkup, WithoutCopiesThePictureItselfWithAnyName) {
    // With no copies there is a plain img: the file name is percent-encoded in src and
    // HTML-escaped in alt.
    publish::CopyPlan plan;
    plan.width = 800;
    plan.height = 500;
    EXPECT_EQ(publish::pictureMarkup(plan, "5% \"#1\", it's.png", "5% \"#1\", it's"),
              "<img src=\"5%25%20%22%231%22%2C%20it%27s.png\" class=\"qz-picture\" "
              "id=\"qz-picture\" width=\"800\" height=\"500\" alt=\"5% &quot;#1&quot;, "
              "it&#39;s\" fetchpriority=\"high\" draggable=\"false\">");
}

// The publishing sequence with a real media pass: the page names the copies only when they are
// all there.
class PublishedCopies : public ::testing::Test {
  protected:
    // The template carries the [PICTURE], [DATA] and [EFFECT] placeholders that publishing fills.
    // The state holds a 1500×1000 picture with its effect disabled.
    void SetUp() override {
        fs::create_directory(dir.path() / "template");
        options.templateDir = (dir.path() / "template").string();
        writeFile(options.templateDir + "/index.html", "<html><body>[PICTURE]</body></html>\n");
        writeFile(options.templateDir + "/index.js", "var C=new Array();\n[DATA]\n[EFFECT]\n");
        writeFile(options.templateDir + "/qiv_zarim.css", "");
        state.imageLoaded = true;
        state.imagePath = dir.file("photo.jpg");
        writeFile(state.imagePath, "bytes of the photo");
        state.sourceImage = twoTone(1500, 1000);
        state.imageWidth = 1500;
        state.imageHeight = 1000;
        state.colorMap = common::Raster(1500, 1000);
        options.effect.enabled = false;
        // Publishing hands the copy work to a real media pass run by a pool of two converters.
        hooks.mediaPass = [this](publish::PublishReporter& r, const publish::CopyWork& copies) {
            return publish::runMediaPass(state.myAttrs, state.imagePath, settings, pool, r, {},
                                         &copies);
        };
    }

    struct Reporter : publish::PublishReporter {
        void info(const std::string& m) override { messages.push_back("info: " + m); }
        void error(const std::string& m) override { messages.push_back("error: " + m); }
        std::vector<std::string> messages;
    };

    // The page is named after the picture file.
    std::string page() const { return readFile(dir.file("photo.html")); }

    testing_support::TempDir dir;
    project::ProjectState state;
    publish::PublishOptions options;
    publish::PublishHooks hooks;
    publish::ExportSettings settings;
    publish::PosixConverterPool pool{2};
    Reporter reporter;
};

TEST_F(PublishedCopies, ThePageNamesTheCopiesOnceMade) {
    // A clean publish reports only the saved message.
    ASSERT_TRUE(publish::publishProject(state, options, hooks, reporter));
    EXPECT_EQ(reporter.messages, std::vector<std::string>{"info: Данные сохранены!"});
    const std::string html = page();
    EXPECT_NE(html.find("<picture>"), std::string::npos) << html;
    // Planning again from the same file yields the same key, so the paths match those in the page.
    const publish::CopyPlan plan = publish::planPictureCopies(state.imagePath, "photo", 1500, 1000);
    ASSERT_EQ(plan.copies.size(), 6u); // 640, 1024 and 1500 wide
    for (const publish::PictureCopy& copy : plan.copies) {
        // Each copy appears in a srcset as "path widthw".
        EXPECT_NE(html.find(copy.path + " " + std::to_string(copy.width) + "w"), std::string::npos);
        EXPECT_TRUE(fs::exists(dir.path() / copy.path)) << copy.path;
    }
}

TEST_F(PublishedCopies, WhenACopyCannotBeWrittenThePageShowsThePictureItself) {
    // A file where the copies' folder must go: every copy fails, as on a full disk.
    writeFile(dir.file("qiv_zarim"), "in the way");
    EXPECT_TRUE(publish::publishProject(state, options, hooks, reporter));
    ASSERT_EQ(reporter.messages.size(), 2u); // one message for all the copies
    // rfind at position 0 tests whether the message starts with the prefix.
    EXPECT_EQ(reporter.messages.front().rfind("error: Не удалось создать", 0), 0u)
        << reporter.messages.front();
    EXPECT_EQ(reporter.messages.back(), "info: Данные сохранены!");
    const std::string html = page();
    EXPECT_EQ(html.find("<picture>"), std::string::npos) << html;
    EXPECT_NE(html.find("<img src=\"photo.jpg\""), std::string::npos) << html;
}

} // namespace
