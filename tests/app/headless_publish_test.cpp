// The program's headless publishing mode, run as a separate process as a script would.
#include "project/attribute_file.h"
#include "project/region_attributes.h"
#include "publish/export_settings.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <vips/vips.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using testing_support::ProgramRun;

// Each test runs the built editor itself, on the sample files that SetUp copied into `dir`.
ProgramRun runEditor(const std::vector<std::string>& args, const testing_support::TempDir& dir) {
    return testing_support::runProgram(QZ_BINARY_DIR "/qiv-zarim-editor", args,
                                       dir.path().string());
}

class HeadlessPublish : public ::testing::Test {
  protected:
    // Skips when the editor is not built. Otherwise it copies the sample picture, map and
    // attributes into the test's fresh temporary folder, so publishing reads and writes only
    // there; copy_file would throw if a name already existed.
    void SetUp() override {
        if (!std::filesystem::exists(QZ_BINARY_DIR "/qiv-zarim-editor"))
            GTEST_SKIP() << "the editor is not built";
        for (const char* name : {"sample.png", "sample.map", "sample.zarm"})
            std::filesystem::copy_file(std::string(QZ_SOURCE_DIR "/data/sample/") + name,
                                       dir.path() / name);
    }
    testing_support::TempDir dir;
};

} // namespace

// The default publish must print exactly one line and nothing else. The script must carry the
// picture's 800 × 500 size, the effect block and the default 20 × 20 grid.
TEST_F(HeadlessPublish, PublishesTheSampleProject) {
    const ProgramRun run = runEditor({"--publish", dir.file("sample.png")}, dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "Данные сохранены!\n");
    for (const char* name : {"sample.html", "zarm_sample.js", "qiv_zarim.css"})
        EXPECT_TRUE(std::filesystem::exists(dir.path() / name)) << name;
    const std::string script = testing_support::readFile(dir.file("zarm_sample.js"));
    EXPECT_NE(script.find("SRC_WIDTH=800; SRC_HEIGHT=500;"), std::string::npos);
    EXPECT_NE(script.find("// Image effects"), std::string::npos);
    EXPECT_NE(script.find("MM=20; NN=20;"), std::string::npos);
}

// A grid of 30x10 must appear as MM=30; NN=10, and a depth of 4 inside the 100*4/20 expression.
TEST_F(HeadlessPublish, EffectOptions) {
    ProgramRun run = runEditor(
        {"--publish", dir.file("sample.png"), "--effect-grid", "30x10", "--effect-depth", "4"},
        dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string script = testing_support::readFile(dir.file("zarm_sample.js"));
    EXPECT_NE(script.find("MM=30; NN=10;"), std::string::npos);
    EXPECT_NE(script.find("100*4/20"), std::string::npos);

    // The second run in the same folder overwrites zarm_sample.js, so the checks below see only
    // the --no-effect result, which drops both the effect block and its [EFFECT] marker.
    run = runEditor({"--publish", dir.file("sample.png"), "--no-effect"}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    script = testing_support::readFile(dir.file("zarm_sample.js"));
    EXPECT_EQ(script.find("// Image effects"), std::string::npos);
    EXPECT_EQ(script.find("[EFFECT]"), std::string::npos);
}

TEST_F(HeadlessPublish, FailuresExitNonZero) {
    // A missing picture exits with 1; bad or absent arguments exit with 2: no picture, the grid
    // 5x20, a non-numeric depth, an unknown option.
    const std::pair<std::vector<std::string>, int> cases[] = {
        {{"--publish", dir.file("missing.png")}, 1},
        {{"--publish"}, 2},
        {{"--publish", dir.file("sample.png"), "--effect-grid", "5x20"}, 2},
        {{"--publish", dir.file("sample.png"), "--effect-depth", "x"}, 2},
        {{"--publish", dir.file("sample.png"), "--bogus"}, 2},
    };
    for (const auto& [args, code] : cases) {
        const ProgramRun run = runEditor(args, dir);
        // args.back() names the failing case in the message.
        EXPECT_EQ(run.exitCode, code) << args.back();
        // Every failure must explain itself on stderr and print nothing on stdout, so a script can
        // trust stdout.
        EXPECT_FALSE(run.err.empty());
        EXPECT_EQ(run.out, "");
    }
}

TEST_F(HeadlessPublish, ReportsAnUnwritableFolderOnStderr) {
    // A folder under the page's name makes the page impossible to create; the error must name that
    // file.
    std::filesystem::create_directory(dir.path() / "sample.html"); // the page cannot be created
    const ProgramRun run = runEditor({"--publish", dir.file("sample.png")}, dir);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("sample.html"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

namespace {

// Waits up to 30 s for `condition`; true when it held.
template <typename F> bool eventually(F condition) {
    // Polls 3000 times, 10 ms apart, which makes the 30 s limit.
    for (int i = 0; i < 3000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

namespace {

// Publishing the sample with three sounds, by a copy of the program of its own (a hard link
// where possible) with the templates and a settings file naming a converter that hangs on
// sources called "slow…". Started, not waited for.
struct SlowPublish {
    std::string program, converter, picture, media, out, err;
    pid_t pid = -1;
};

SlowPublish startSlowPublish(const testing_support::TempDir& dir) {
    namespace fs = std::filesystem;
    SlowPublish run;
    const fs::path bin = dir.path() / "bin";
    fs::create_directories(bin);
    std::error_code ec;
    // A hard link avoids copying the binary; when it cannot be made (ec set), a real copy is used
    // instead.
    fs::create_hard_link(QZ_BINARY_DIR "/qiv-zarim-editor", bin / "qiv-zarim-editor", ec);
    if (ec) fs::copy_file(QZ_BINARY_DIR "/qiv-zarim-editor", bin / "qiv-zarim-editor");
    fs::copy(QZ_BINARY_DIR "/template", bin / "template", fs::copy_options::recursive);
    run.converter = (bin / "ffmpeg").string();
    // The fake converter takes its last argument as the output path. When its second argument
    // contains "slow", it writes "part" there, drops a "<output>.started" marker and becomes a 30
    // s sleep through exec. Any other source just gets "converted" written.
    testing_support::writeFile(run.converter, "#!/bin/sh\n"
                                              "for last; do :; done\n"
                                              "case \"$2\" in *slow*) printf part > \"$last\";"
                                              " touch \"$last.started\"; exec sleep 30;; esac\n"
                                              "printf converted > \"$last\"\n");
    // owner_all makes the script executable for the spawned program.
    fs::permissions(run.converter, fs::perms::owner_all);
    // The settings file beside the copied program points the converter setting at the fake script.
    testing_support::writeFile((bin / "Qiv_Zarim_Editor.ini").string(),
                               "FFMPEG=" + run.converter + "\r\n");

    project::RegionAttributes attrs;
    for (const char* name : {"quick.wav", "slow1.wav", "slow2.wav"}) {
        testing_support::writeFile(dir.file(name), name);
        // Each sound takes the next 1-based row before rowCount grows: quick.wav row 1, slow1.wav
        // row 2, slow2.wav row 3. Each file holds only its own name, which the fake converter
        // never reads.
        attrs.set(project::sound, 1 + int(attrs.rowCount), project::onClick, dir.file(name));
        attrs.rowCount += 1;
    }
    // Replaces the copied sample.zarm, so this project has exactly these three sounds.
    EXPECT_TRUE(project::writeAttributeFile(dir.file("sample.zarm"), attrs));

    run.program = (bin / "qiv-zarim-editor").string();
    run.picture = dir.file("sample.png");
    // The trailing slash lets output names be appended directly, as in media + "quick.ogg".
    run.media = dir.file("qiv_zarim/");
    // posix_spawn takes non-const char pointers, hence the casts; the strings live in `run`, which
    // outlives the spawn.
    std::vector<char*> argv{const_cast<char*>(run.program.c_str()), const_cast<char*>("--publish"),
                            const_cast<char*>(run.picture.c_str()), nullptr};
    run.out = dir.file("out.txt");
    run.err = dir.file("err.txt");
    // stdin comes from /dev/null; stdout and stderr go to files, which stay readable after the
    // process is signalled or killed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, run.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, run.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // Passes this process's environment unchanged.
    EXPECT_EQ(posix_spawn(&run.pid, run.program.c_str(), &actions, nullptr, argv.data(), environ),
              0);
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

// Stops the run with `signal` once the quick sound is converted and the first slow one has
// begun; its wait status.
int stopOnceSlowStarted(const SlowPublish& run, int signal) {
    namespace fs = std::filesystem;
    // The quick sound's two outputs must exist, together with the marker the converter touched
    // beside the ".qz-part-" name it was given for slow1.mp3. That shows the first slow conversion
    // is under way.
    const bool started = eventually([&] {
        return fs::exists(run.media + "quick.ogg") && fs::exists(run.media + "quick.mp3") &&
               fs::exists(run.media + ".qz-part-slow1.mp3.started");
    });
    ::kill(run.pid, signal);
    int status = 0;
    EXPECT_EQ(::waitpid(run.pid, &status, 0), run.pid);
    EXPECT_TRUE(started) << testing_support::readFile(run.err);
    return status;
}

} // namespace

// 130 is 128 + SIGINT (2). Three sounds in two formats make 6 conversions, and only quick's 2
// finished; the page itself must still have been written.
TEST_F(HeadlessPublish, CtrlCStopsTheConversionsAndExitsNonZero) {
    namespace fs = std::filesystem;
    const SlowPublish run = startSlowPublish(dir);
    ASSERT_GT(run.pid, 0);
    const int status = stopOnceSlowStarted(run, SIGINT);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    const std::string said = testing_support::readFile(run.out);
    EXPECT_EQ(said.find("Данные сохранены!"), std::string::npos) << said;
    EXPECT_NE(said.find("Публикация прервана: преобразовано 2 из 6."), std::string::npos) << said;
    EXPECT_NE(testing_support::readFile(run.err).find("Преобразование 2 из 6: "),
              std::string::npos);
    EXPECT_EQ(testing_support::readFile(run.media + "quick.ogg"), "converted");
    // The half-made slow1 output exists only under its ".qz-part-" name.
    EXPECT_FALSE(fs::exists(run.media + "slow1.mp3")); // stopped half-way
    EXPECT_FALSE(fs::exists(run.media + "slow2.ogg")); // never started
    EXPECT_TRUE(fs::exists(dir.file("sample.html")));
}

// A publish killed outright half-way leaves no half copy under an output's name, and the next
// one, with rewriting off, makes every copy whole and leaves nothing of the killed one.
TEST_F(HeadlessPublish, APublishKilledHalfWayAndStartedAgainGivesWholeCopies) {
    namespace fs = std::filesystem;
    const SlowPublish run = startSlowPublish(dir);
    ASSERT_GT(run.pid, 0);
    // SIGKILL gives no exit status, only a signalled one.
    EXPECT_TRUE(WIFSIGNALED(stopOnceSlowStarted(run, SIGKILL)));
    EXPECT_FALSE(fs::exists(run.media + "slow1.mp3"));
    // The orphaned converter still writes its partial file; the next publish must not care.
    testing_support::writeFile(run.converter, "#!/bin/sh\n"
                                              "for last; do :; done\n"
                                              "printf converted > \"$last\"\n");
    // Runs the same copied program, so it reads the same settings file and converter.
    const ProgramRun again =
        testing_support::runProgram(run.program, {"--publish", run.picture}, dir.path().string());
    EXPECT_EQ(again.exitCode, 0) << again.err;
    // All 3 sounds × 2 formats must be whole.
    for (const char* name : {"quick", "slow1", "slow2"})
        for (const char* extension : {".mp3", ".ogg"})
            EXPECT_EQ(testing_support::readFile(run.media + name + extension), "converted")
                << name << extension;
    // rfind(prefix, 0) is 0 only for a name that starts with the prefix; no ".qz-part-" file may
    // remain.
    for (const auto& entry : fs::directory_iterator(run.media))
        EXPECT_NE(entry.path().filename().string().rfind(".qz-part-", 0), 0u)
            << entry.path().filename();
}

// A phone photo stored on its side with a wide-gamut profile: the page's copies are upright,
// keep the profile and nothing else of the photo's metadata.
TEST_F(HeadlessPublish, APhonePhotosCopiesAreUprightWithItsColourProfile) {
    // Stored 1200 × 900 with its left edge white; orientation 6 turns that edge to the top.
    std::vector<unsigned char> pixels(1200 * 900 * 3, 0);
    // The first 100 of the 1200 stored columns are white across all 900 rows.
    for (int y = 0; y < 900; ++y)
        for (int x = 0; x < 100; ++x)
            for (int c = 0; c < 3; ++c)
                pixels[(y * 1200 + x) * 3 + c] = 255;
    // libvips reads `pixels` without copying it, so the vector must outlive `photo`, which it does
    // until after the save.
    VipsImage* photo =
        vips_image_new_from_memory(pixels.data(), pixels.size(), 1200, 900, 3, VIPS_FORMAT_UCHAR);
    ASSERT_NE(photo, nullptr);
    // Marks the three bands as sRGB colour, so the JPEG is saved in colour.
    photo->Type = VIPS_INTERPRETATION_sRGB;
    VipsBlob* profile = nullptr;
    ASSERT_EQ(vips_profile_load("p3", &profile, nullptr), 0);
    std::size_t profileSize = 0;
    const void* profileData = vips_blob_get(profile, &profileSize);
    // Keeps its own copy of the profile bytes, because `profile` is released before the
    // comparison.
    const std::string p3(static_cast<const char*>(profileData), profileSize);
    vips_image_set_blob_copy(photo, VIPS_META_ICC_NAME, p3.data(), p3.size());
    vips_image_set_int(photo, VIPS_META_ORIENTATION, 6);
    ASSERT_EQ(vips_jpegsave(photo, dir.file("phone photo.jpg").c_str(), "Q", 95, nullptr), 0);
    g_object_unref(photo);
    vips_area_unref(VIPS_AREA(profile));

    const ProgramRun run = runEditor({"--publish", dir.file("phone photo.jpg")}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The sized copies go to a folder named after the picture without its extension.
    const std::filesystem::path folder = dir.path() / "qiv_zarim/sized/phone photo";
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ++seen;
        VipsImage* copy = vips_image_new_from_file(entry.path().c_str(), nullptr);
        ASSERT_NE(copy, nullptr);
        // Files named "640-…" are 640 wide, the others 900. Integer height: 640 × 4 / 3 = 853, 900
        // × 4 / 3 = 1200.
        const int width = name.rfind("640-", 0) == 0 ? 640 : 900;
        EXPECT_EQ(copy->Xsize, width);
        EXPECT_EQ(copy->Ysize, width * 4 / 3);
        const void* icc = nullptr;
        std::size_t iccSize = 0;
        ASSERT_EQ(vips_image_get_blob(copy, VIPS_META_ICC_NAME, &icc, &iccSize), 0);
        EXPECT_EQ(std::string(static_cast<const char*>(icc), iccSize), p3);
        // A type of 0 means the copy carries no EXIF field at all.
        EXPECT_EQ(vips_image_get_typeof(copy, VIPS_META_EXIF_NAME), 0u);
        double top = 0, bottom = 0;
        double* values = nullptr;
        int n = 0;
        // Samples the first band at the middle column, 10 pixels from the top and then from the
        // bottom.
        ASSERT_EQ(vips_getpoint(copy, &values, &n, width / 2, 10, nullptr), 0);
        top = values[0];
        g_free(values);
        ASSERT_EQ(vips_getpoint(copy, &values, &n, width / 2, copy->Ysize - 10, nullptr), 0);
        bottom = values[0];
        g_free(values);
        EXPECT_GT(top, 200) << "the white edge is not on top";
        EXPECT_LT(bottom, 50);
        g_object_unref(copy);
    }
    // Four copies: 640 and 900 wide, each as JPEG and WebP.
    EXPECT_EQ(seen, 4); // 640 and 900 wide, JPEG and WebP
    const std::string page = testing_support::readFile(dir.file("phone photo.html"));
    // The page gives the upright full size, 900 × 1200.
    EXPECT_NE(page.find("width=\"900\" height=\"1200\""), std::string::npos);
    // The space in the picture's name must be URL-encoded as %20 in the copy's path.
    EXPECT_NE(page.find("qiv_zarim/sized/phone%20photo/640-"), std::string::npos);
}
