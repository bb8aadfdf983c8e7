/*
 * Checks the media pass of publishing. Given a project's region attributes and the page image
 * path, the pass copies pictures, and sounds already in a target format, into a qiv_zarim folder
 * beside the image, and has a converter pool run the converter for the other outputs. The
 * MediaPassTest fixture builds a temporary tree with bin/, src/ and page/ and installs a shell
 * script as the converter; each call the script receives is logged to bin/calls.log and compared
 * with the Call values that sound() and video() build. SequentialPass restates the
 * one-run-after-another behaviour, so that planMediaPass and runMediaPass with a RecordingPool can
 * be checked against it. Timed converters log start and end times, which shows runs overlapping
 * and shows that runs on one output never do; PosixConverterPool and sameNameIgnoringCase are also
 * tested on their own.
 */
#include "publish/media_pass.h"

#include "project/region_attributes.h"
#include "publish/export_settings.h"
#include "publish/posix_converter_pool.h"
#include "publish/publisher.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using testing_support::readFile;
using testing_support::writeFile;

// Keeps every message with its level in front, so a test can compare the whole sequence at once
// and tell "info: …" from "error: …".
class RecordingReporter : public publish::PublishReporter {
  public:
    void info(const std::string& message) override { messages.push_back("info: " + message); }
    void error(const std::string& message) override { messages.push_back("error: " + message); }
    std::vector<std::string> messages;
};

// A stand-in converter: logs its own path and each argument on a line of their own, then
// writes its last argument (the output) naming the source. The failing variants write part
// of the output first, or nothing at all, and exit with an error.
const char* const kConverter = R"(#!/bin/sh
log="$(dirname "$0")/calls.log"
{ printf '%s\n' "$0"; for a in "$@"; do printf '%s\n' "$a"; done; printf -- '--\n'; } >> "$log"
for last; do :; done
MODE
)";

// One converter call as read back from calls.log: the program path the script saw as $0, then each
// argument in order. The defaulted == lets EXPECT_EQ compare whole vectors of calls.
struct Call {
    std::string program;
    Args args;
    bool operator==(const Call&) const = default;
};

// gtest finds this through argument-dependent lookup, since it shares Call's namespace, and uses
// it to print a Call in a failure. Each argument is bracketed, so spaces and empty arguments stay
// visible.
void PrintTo(const Call& call, std::ostream* os) {
    *os << call.program;
    for (const std::string& a : call.args)
        *os << " [" << a << "]";
}

class MediaPassTest : public ::testing::Test {
  protected:
    // The image is page/photo.jpg, so the media folder the pass writes is page/qiv_zarim. The
    // trailing "/" lets tests append output names directly. The default converter writes
    // "converted <$2>", and $2 is always the source because every argument list begins "-i",
    // source.
    void SetUp() override {
        fs::create_directories(dir.path() / "bin");
        fs::create_directories(dir.path() / "src");
        fs::create_directories(dir.path() / "page");
        ffmpeg = installConverter("ffmpeg", "printf 'converted %s' \"$2\" > \"$last\"");
        settings.ffmpegPath = ffmpeg;
        imagePath = dir.file("page/photo.jpg");
        media = dir.file("page/qiv_zarim") + "/";
        attrs.rowCount = 200;
    }

    // Puts a shell fragment in place of the MODE placeholder in kConverter and writes the script
    // to bin/<name>. Every variant logs to the same bin/calls.log, because the script finds the
    // log beside itself through dirname "$0".
    std::string installConverter(const std::string& name, const std::string& mode) {
        std::string script = kConverter;
        // 4 is the length of "MODE"; kConverter holds the placeholder exactly once.
        script.replace(script.find("MODE"), 4, mode);
        const std::string path = dir.file("bin/" + name);
        writeFile(path, script);
        // owner_all includes the execute bit, which the pool needs to start the script.
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }

    // A source file under src/ with its name as content.
    std::string source(const std::string& name) {
        const std::string path = dir.file("src/" + name);
        // Creates the parent folders that names such as "clips/sea.avi" or "a/bell.wav" need.
        fs::create_directories(fs::path(path).parent_path());
        writeFile(path, "source " + name);
        return path;
    }

    // One run at a time, so that the converter's log shows the plan's order.
    bool run(int capacity = 1) {
        // With a capacity of 1, runs go strictly one at a time, so the order of calls.log matches
        // the order of the plan. The callback records "finished/total output-name" only for events
        // where a run ended.
        publish::PosixConverterPool pool(capacity);
        return publish::runMediaPass(
            attrs, imagePath, settings, pool, reporter,
            [this](const publish::ConversionProgress& p) {
                if (p.ended)
                    progress.push_back(std::to_string(p.finished) + "/" + std::to_string(p.total) +
                                       " " + fs::path(p.ended->output).filename().string());
            });
    }

    // Reads calls.log block by block. The first line of a block is the program, each following
    // line until "--" is one argument, and "--" closes the Call and resets for the next.
    std::vector<Call> calls() const {
        std::vector<Call> out;
        std::istringstream log(readFile(dir.file("bin/calls.log")));
        std::string line;
        Call call;
        bool first = true;
        while (std::getline(log, line)) {
            if (line == "--") {
                out.push_back(call);
                call = {};
                first = true;
            } else if (first) {
                call.program = line;
                first = false;
            } else {
                call.args.push_back(line);
            }
        }
        return out;
    }

    // The call the pass is expected to make for one sound output. The converter is handed the
    // partial name of the output rather than the output itself; the partial file takes the
    // output's place only after a good run. "128000" and "2" are what default settings give.
    Call sound(const std::string& src, const std::string& out, const std::string& ab = "128000",
               const std::string& ac = "2") const {
        return {ffmpeg,
                {"-i", src, "-ab", ab, "-ac", ac, "-y", publish::partialOutputOf(media + out)}};
    }

    // Indexes 0–7 are "-i", source, "-ab", ab, "-ac", ac, "-b" and the video bitrate; "512k" comes
    // from default settings. sizeFlag and size are "-s", "WxH" when both dimensions are known and
    // "-y", "-y" otherwise, which keeps every argument at a fixed position.
    Call video(const std::string& src, const std::string& out, const std::string& sizeFlag,
               const std::string& size) const {
        return {ffmpeg,
                {"-i", src, "-ab", "128000", "-ac", "2", "-b", "512k", sizeFlag, size, "-y",
                 publish::partialOutputOf(media + out)}};
    }

    // The outputs in the media folder (not its hidden record).
    std::vector<std::string> mediaFiles() const {
        std::vector<std::string> names;
        // With no media folder, the list is empty instead of the iterator throwing.
        if (fs::is_directory(media))
            for (const auto& entry : fs::directory_iterator(media))
                if (entry.path().filename().string()[0] != '.')
                    names.push_back(entry.path().filename().string());
        // directory_iterator gives no set order, so the names are sorted before they are compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    testing_support::TempDir dir;
    std::string ffmpeg;
    std::string imagePath;
    std::string media;
    publish::ExportSettings settings;
    project::RegionAttributes attrs;
    RecordingReporter reporter;
    std::vector<std::string> progress;
};

// For each target extension: a source whose extension matches it, ignoring case, is copied, and
// every other target is converted. "two.dots.mp3" keeps "two.dots" as its base. "noextension" has
// no base at all, so its outputs are named just ".mp3" and ".ogg".
TEST_F(MediaPassTest, SoundsAlreadyInATargetFormatAreCopiedTheRestConverted) {
    struct Case {
        const char* name;
        std::vector<const char*> copied;    // outputs that are byte copies of the source
        std::vector<const char*> converted; // outputs made by the converter, in order
    };
    const Case cases[] = {
        {"bell.MP3", {"bell.mp3"}, {"bell.ogg"}},
        {"bell.ogg", {"bell.ogg"}, {"bell.mp3"}},
        {"bell.Ogg", {"bell.ogg"}, {"bell.mp3"}},
        {"bell.wav", {}, {"bell.mp3", "bell.ogg"}},
        {"two.dots.mp3", {"two.dots.mp3"}, {"two.dots.ogg"}},
        {"noextension", {}, {".mp3", ".ogg"}}, // base name empty without a "."
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty folder, an empty log and fresh attributes, so outputs
        // from an earlier case are never found and kept.
        fs::remove_all(media);
        fs::remove(dir.file("bin/calls.log"));
        attrs.clearAll();
        attrs.rowCount = 1;
        const std::string src = source(c.name);
        // The set arguments are field, colour, event, value, as the labels in
        // WalksColoursThenEventsThenKindsThenTheMusic show.
        attrs.set(project::sound, 0, 1, src);
        run();
        for (const char* out : c.copied)
            EXPECT_EQ(readFile(media + out), "source " + std::string(c.name)) << out;
        std::vector<Call> expected;
        for (const char* out : c.converted) {
            expected.push_back(sound(src, out));
            EXPECT_EQ(readFile(media + out), "converted " + src) << out;
        }
        // Where both targets need a run, .mp3 comes before .ogg.
        EXPECT_EQ(calls(), expected);
        EXPECT_TRUE(reporter.messages.empty());
    }
}

// A sound bitrate such as "40k" becomes bits per second ("40000"). One channel gives "1", and any
// other count (0, 2 or 3) gives "2". A bitrate outside the list falls back to 128000, and a video
// bitrate outside it, such as "2M", falls back to 512k.
TEST_F(MediaPassTest, ArgumentValuesFollowTheSettings) {
    struct Case {
        int channels;
        const char* bitrate;
        const char* ab;
        const char* ac;
    };
    const Case cases[] = {
        {1, "40k", "40000", "1"},
        {2, "64k", "64000", "2"},
        {0, "96k", "96000", "2"},
        {3, "128k", "128000", "2"},
        {2, "192k", "192000", "2"},
        {1, "256k", "256000", "1"},
        {2, "320k", "320000", "2"},
        // Not in the list (the settings window would have corrected it): the default.
        {2, "100k", "128000", "2"},
    };
    const std::string src = source("a.wav");
    for (const Case& c : cases) {
        settings.soundChannels = c.channels;
        settings.soundBitrate = c.bitrate;
        EXPECT_EQ(publish::soundArguments(settings, src, "/o/a.ogg"),
                  (Args{"-i", src, "-ab", c.ab, "-ac", c.ac, "-y", "/o/a.ogg"}))
            << c.bitrate;
    }
    // Resets the sound settings so the video cases run on defaults.
    settings = {};
    for (const char* vbr : {"384k", "512k", "768k", "1024k"}) {
        settings.videoBitrate = vbr;
        // Index 7 is the value that follows "-b".
        EXPECT_EQ(publish::videoArguments(settings, src, "320", "240", "/o/a.mp4")[7], vbr);
    }
    settings.videoBitrate = "2M";
    EXPECT_EQ(publish::videoArguments(settings, src, "320", "240", "/o/a.mp4")[7], "512k");
}

// Every video is converted to .mp4, .ogv and .webm, even one that is already .MP4. The size goes
// in only when both width and height are set.
TEST_F(MediaPassTest, VideosAreAlwaysConvertedWithOrWithoutASize) {
    attrs.rowCount = 2;
    const std::string sea = source("clips/sea.avi");
    const std::string mp4 = source("film.MP4"); // already a target format: still converted
    attrs.set(project::video, 0, 0, sea);
    attrs.set(project::videoWidth, 0, 0, "320");
    attrs.set(project::videoHeight, 0, 0, "240");
    attrs.set(project::video, 1, 0, mp4);
    attrs.set(project::videoWidth, 1, 0, "320"); // height missing: no size at all
    // Colour 1, event 1 names film.MP4 again. Its outputs were made moments earlier at event 0 and
    // rewriting is off, so no call follows for it.
    attrs.set(project::video, 1, 1, mp4);
    attrs.set(project::videoHeight, 1, 1, "240"); // width missing, and already converted
    run();
    EXPECT_EQ(calls(), (std::vector<Call>{
                           video(sea, "sea.mp4", "-s", "320x240"),
                           video(sea, "sea.ogv", "-s", "320x240"),
                           video(sea, "sea.webm", "-s", "320x240"),
                           video(mp4, "film.mp4", "-y", "-y"),
                           video(mp4, "film.ogv", "-y", "-y"),
                           video(mp4, "film.webm", "-y", "-y"),
                       }));
    EXPECT_EQ(readFile(media + "film.mp4"), "converted " + mp4);
}

// The expected messages show the walk order: colours from 0 up to rowCount-1; within each colour,
// events 0 to 2; within an event, sound, then video, then picture; and the background music last.
// Colour 3 lies outside rowCount 3, so it is never reached.
TEST_F(MediaPassTest, WalksColoursThenEventsThenKindsThenTheMusic) {
    // Every source is missing, so each step shows in the messages, in the order it is taken.
    attrs.rowCount = 3;
    attrs.set(project::picture, 2, 0, "/x/c2e0-picture.png");
    attrs.set(project::sound, 2, 0, "/x/c2e0-sound.wav");
    attrs.set(project::video, 2, 0, "/x/c2e0-video.avi");
    attrs.set(project::sound, 0, 2, "/x/c0e2-sound.wav");
    attrs.set(project::video, 0, 1, "/x/c0e1-video.avi");
    attrs.set(project::sound, 3, 0, "/x/beyond-rowCount.wav");
    attrs.backgroundMusic = "/x/music.mp3";
    run();
    EXPECT_EQ(reporter.messages, (std::vector<std::string>{
                                     "info: Нет файла /x/c0e1-video.avi!",
                                     "info: Нет файла /x/c0e2-sound.wav!",
                                     "info: Нет файла /x/c2e0-sound.wav!",
                                     "info: Нет файла /x/c2e0-video.avi!",
                                     "info: Нет файла /x/c2e0-picture.png!",
                                     "info: Нет файла /x/music.mp3!",
                                 }));
    // The folder is made only when a source is found, so with every source missing it never
    // appears.
    EXPECT_FALSE(fs::exists(media)); // nothing to write, so no folder either
    EXPECT_TRUE(calls().empty());
}

// A directory under a file name counts as missing. The same missing path named twice is reported
// twice, so reports are not merged.
TEST_F(MediaPassTest, MissingSourcesAreReportedEachTimeAndSkipped) {
    attrs.rowCount = 1;
    fs::create_directories(dir.path() / "src" / "folder.wav"); // a folder is not a file
    const std::string ok = source("ok.png");
    attrs.set(project::sound, 0, 0, dir.file("src/folder.wav"));
    attrs.set(project::picture, 0, 0, ok);
    attrs.set(project::sound, 0, 1, dir.file("src/gone.wav"));
    attrs.set(project::sound, 0, 2, dir.file("src/gone.wav"));
    run();
    EXPECT_EQ(reporter.messages,
              (std::vector<std::string>{"info: Нет файла " + dir.file("src/folder.wav") + "!",
                                        "info: Нет файла " + dir.file("src/gone.wav") + "!",
                                        "info: Нет файла " + dir.file("src/gone.wav") + "!"}));
    EXPECT_EQ(mediaFiles(), (std::vector<std::string>{"ok.png"}));
}

// The folder sits two levels below folders that do not exist yet, so every parent has to be
// created along with it.
TEST_F(MediaPassTest, TheFirstSaveCreatesTheMediaFolderWithItsParents) {
    imagePath = dir.file("new/deeper/photo.jpg");
    media = dir.file("new/deeper/qiv_zarim") + "/";
    attrs.rowCount = 1;
    const std::string pic = source("p.gif");
    attrs.set(project::picture, 0, 0, pic);
    run();
    EXPECT_EQ(readFile(media + "p.gif"), "source p.gif");
    EXPECT_TRUE(reporter.messages.empty());
}

// The "old" outputs are written after the sources, so they are newer and are left alone when
// rewriting is off. Pictures are copied whatever the flags say.
TEST_F(MediaPassTest, RewriteFlagsDecideWhetherExistingOutputsAreRedone) {
    attrs.rowCount = 1;
    const std::string wav = source("bell.wav");
    const std::string mp3 = source("bell.mp3");
    const std::string avi = source("sea.avi");
    const std::string png = source("p.png");
    attrs.set(project::sound, 0, 0, mp3);
    attrs.set(project::video, 0, 0, avi);
    attrs.set(project::picture, 0, 0, png);
    attrs.set(project::sound, 0, 1, wav);

    for (int rewrite : {0, 1}) {
        SCOPED_TRACE(rewrite);
        fs::remove(dir.file("bin/calls.log"));
        fs::create_directories(media);
        for (const char* out : {"bell.mp3", "bell.ogg", "sea.mp4", "sea.ogv", "sea.webm", "p.png"})
            writeFile(media + out, "old");
        settings.soundRewrite = rewrite;
        settings.videoRewrite = rewrite;
        run();
        // Pictures are copied on every save.
        EXPECT_EQ(readFile(media + "p.png"), "source p.png");
        // Rewriting is off and every output already exists, so the converter is never started.
        if (rewrite == 0) {
            EXPECT_TRUE(calls().empty());
            for (const char* out : {"bell.mp3", "bell.ogg", "sea.mp4", "sea.ogv", "sea.webm"})
                EXPECT_EQ(readFile(media + out), "old") << out;
        } else {
            // bell.mp3 is copied, then bell.wav's conversion replaces it: the last one wins.
            EXPECT_EQ(calls(), (std::vector<Call>{
                                   sound(mp3, "bell.ogg"),
                                   video(avi, "sea.mp4", "-y", "-y"),
                                   video(avi, "sea.ogv", "-y", "-y"),
                                   video(avi, "sea.webm", "-y", "-y"),
                                   sound(wav, "bell.mp3"),
                                   sound(wav, "bell.ogg"),
                               }));
            EXPECT_EQ(readFile(media + "bell.mp3"), "converted " + wav);
        }
    }
}

// Without rewriting, an output that an earlier step already produces counts as existing.
// b/bell.mp3 therefore adds nothing, and neither does the second mention of a/bell.wav. Progress
// counts runs only, which gives a total of 2.
TEST_F(MediaPassTest, SharedOutputsGoToTheFirstSourceUnlessRewriting) {
    // Two sounds with one base name from different folders, and a sound named twice.
    attrs.rowCount = 2;
    const std::string wav = source("a/bell.wav");
    const std::string mp3 = source("b/bell.mp3");
    attrs.set(project::sound, 0, 0, wav);
    attrs.set(project::sound, 0, 1, mp3);
    attrs.set(project::sound, 1, 2, wav);
    run();
    EXPECT_EQ(calls(), (std::vector<Call>{sound(wav, "bell.mp3"), sound(wav, "bell.ogg")}));
    EXPECT_EQ(readFile(media + "bell.mp3"), "converted " + wav);
    EXPECT_EQ(progress, (std::vector<std::string>{"1/2 bell.mp3", "2/2 bell.ogg"}));

    fs::remove_all(media);
    fs::remove(dir.file("bin/calls.log"));
    progress.clear();
    settings.soundRewrite = 1;
    // Rewriting brings in all three references. a/bell.wav gives 2 runs; b/bell.mp3 gives a copy
    // plus 1 run; a/bell.wav again gives 2 runs. That makes 5 runs, and the copy between them is
    // not counted.
    run();
    // Every reference is processed again: the sound named twice is converted twice.
    EXPECT_EQ(calls(), (std::vector<Call>{sound(wav, "bell.mp3"), sound(wav, "bell.ogg"),
                                          sound(mp3, "bell.ogg"), sound(wav, "bell.mp3"),
                                          sound(wav, "bell.ogg")}));
    EXPECT_EQ(progress, (std::vector<std::string>{"1/5 bell.mp3", "2/5 bell.ogg", "3/5 bell.ogg",
                                                  "4/5 bell.mp3", "5/5 bell.ogg"}));
}

// Three paths count as no converter: an empty path, a path that does not exist, and a directory.
// Only the copies are made: bell.ogg, because its extension matches, and the picture. There are no
// messages and no progress events.
TEST_F(MediaPassTest, WithoutAConverterOnlyTheCopiesAreMade) {
    attrs.rowCount = 1;
    attrs.set(project::sound, 0, 0, source("bell.ogg"));
    attrs.set(project::video, 0, 0, source("sea.avi"));
    attrs.set(project::picture, 0, 0, source("p.jpg"));
    for (std::string path : {std::string(), dir.file("bin/none"), dir.file("bin")}) {
        SCOPED_TRACE(path);
        fs::remove_all(media);
        settings.ffmpegPath = path;
        run();
        EXPECT_EQ(mediaFiles(), (std::vector<std::string>{"bell.ogg", "p.jpg"}));
        EXPECT_TRUE(reporter.messages.empty());
        EXPECT_TRUE(progress.empty());
    }
}

// The first script writes part of its output and exits 1. Both runs are tried, yet no sound output
// appears, and the pass neither stops nor reports.
TEST_F(MediaPassTest, AFailedRunLeavesNoOutputItHadStarted) {
    attrs.rowCount = 1;
    const std::string wav = source("bell.wav");
    attrs.set(project::sound, 0, 0, wav);
    attrs.set(project::picture, 0, 0, source("p.png"));

    settings.ffmpegPath = installConverter("partial", "printf 'half' > \"$last\"; exit 1");
    run();
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_EQ(mediaFiles(), (std::vector<std::string>{"p.png"})); // the pass went on
    EXPECT_TRUE(reporter.messages.empty());                       // and said nothing

    // A run that fails before touching an existing output leaves it as it was.
    writeFile(media + "bell.mp3", "earlier");
    settings.soundRewrite = 1;
    settings.ffmpegPath = installConverter("refuses", "exit 1");
    run();
    EXPECT_EQ(readFile(media + "bell.mp3"), "earlier");
    EXPECT_FALSE(fs::exists(media + "bell.ogg"));

    // A converter that cannot be started at all: nothing written, nothing said.
    const std::string broken = dir.file("bin/broken");
    // A regular file without execute permission. The pass tries it as a converter, and starting it
    // fails.
    writeFile(broken, "not a program");
    settings.ffmpegPath = broken;
    fs::remove(media + "bell.mp3");
    run();
    EXPECT_EQ(mediaFiles(), (std::vector<std::string>{"p.png"}));
    EXPECT_TRUE(reporter.messages.empty());
}

// A file stands where the media folder should go. Exactly one error names that path. After it,
// nothing else is reported, not even the missing background music, and no converter runs.
TEST_F(MediaPassTest, AMediaFolderThatCannotBeMadeIsReportedOnce) {
    writeFile(dir.file("page/qiv_zarim"), "a file in the way");
    attrs.rowCount = 1;
    attrs.set(project::sound, 0, 0, source("a.wav"));
    attrs.set(project::picture, 0, 1, source("b.png"));
    attrs.backgroundMusic = dir.file("src/missing.wav");
    run();
    ASSERT_EQ(reporter.messages.size(), 1u);
    EXPECT_EQ(reporter.messages[0].rfind("error: ", 0), 0u);
    EXPECT_NE(reporter.messages[0].find(dir.file("page/qiv_zarim")), std::string::npos);
    EXPECT_TRUE(calls().empty());
}

// Quotes, "$HOME" and "*" arrive unchanged, each as a single argument. The script logs every
// argument with printf '%s\n', so the log shows them literally too.
TEST_F(MediaPassTest, EachArgumentReachesTheConverterWhole) {
    attrs.rowCount = 1;
    const std::string odd = source("it's a \"quoted\" $HOME *.wav");
    attrs.set(project::sound, 0, 0, odd);
    run();
    EXPECT_EQ(calls(), (std::vector<Call>{sound(odd, "it's a \"quoted\" $HOME *.mp3"),
                                          sound(odd, "it's a \"quoted\" $HOME *.ogg")}));
}

// The pass as it ran before its runs went side by side: each item decided and carried out in
// turn, one converter run after another. The parallel pass must take the same decisions.
struct SequentialPass {
    // The pass being compared holds settings by reference. folder ends with "/" so names can be
    // appended. calls records argument lists with the partial output name; copies records source
    // and output pairs; messages records what would be reported.
    const publish::ExportSettings& settings;
    std::string folder;
    std::vector<Args> calls;
    std::vector<std::pair<std::string, std::string>> copies;
    std::vector<std::string> messages;

    // Lowers ASCII letters only, which is enough to match extensions such as ".MP3" with ".mp3".
    static std::string lower(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
        return s;
    }
    // A missing source, or one that is not a regular file, adds the info message and stops the
    // item. Otherwise the folder is created, which does nothing when it already exists.
    bool prepare(const std::string& source) {
        if (!fs::is_regular_file(source)) {
            messages.push_back("info: Нет файла " + source + "!");
            return false;
        }
        fs::create_directories(folder);
        return true;
    }
    void copy(const std::string& from, const std::string& to) {
        copies.emplace_back(from, to);
        // overwrite_existing lets a later source with the same output name replace the earlier
        // copy.
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
    // Runs write under the partial name first.
    void convert(Args args) {
        // Writes the final output directly with the content the script converter leaves, then
        // records the arguments with the partial name in place of the output, as the real pass
        // hands them to the pool.
        writeFile(args.back(), "converted " + args[1]);
        args.back() = publish::partialOutputOf(args.back());
        calls.push_back(args);
    }
    // Without rewriting, the fs::exists check also sees outputs written earlier in this same walk;
    // that is how the first source keeps a shared name. The cases that use this model write their
    // earlier outputs after the sources, so timestamps never require a redo.
    void sound(const std::string& src) {
        if (!prepare(src)) return;
        const std::string base = fs::path(src).stem().string();
        for (std::string target : {".mp3", ".ogg"}) {
            // Without an extension the base is empty: "noextension" gives folder + ".mp3".
            const std::string out = folder + (fs::path(src).has_extension() ? base : "") + target;
            if (fs::exists(out) && settings.soundRewrite != 1) continue;
            if (lower(fs::path(src).extension().string()) == target)
                copy(src, out);
            else if (fs::is_regular_file(settings.ffmpegPath))
                convert(publish::soundArguments(settings, src, out));
        }
    }
    // Videos are never copied. Each of the three targets is converted unless it exists and
    // videoRewrite is not 1, and a converter must be a regular file for anything to run.
    void video(const std::string& src, const std::string& w, const std::string& h) {
        if (!prepare(src)) return;
        const std::string base = fs::path(src).has_extension() ? fs::path(src).stem().string() : "";
        for (const char* target : {".mp4", ".ogv", ".webm"}) {
            const std::string out = folder + base + target;
            if ((!fs::exists(out) || settings.videoRewrite == 1) &&
                fs::is_regular_file(settings.ffmpegPath))
                convert(publish::videoArguments(settings, src, w, h, out));
        }
    }
    void run(const project::RegionAttributes& attrs) {
        for (int c = 0; c < attrs.rowCount; ++c)
            for (int e = 0; e < 3; ++e) {
                if (auto& s = attrs.get(project::sound, c, e); !s.empty()) sound(s);
                if (auto& v = attrs.get(project::video, c, e); !v.empty())
                    video(v, attrs.get(project::videoWidth, c, e),
                          attrs.get(project::videoHeight, c, e));
                // A picture is copied under its own filename every time. No rewrite flag applies
                // to pictures.
                if (auto& p = attrs.get(project::picture, c, e); !p.empty() && prepare(p))
                    copy(p, folder + fs::path(p).filename().string());
            }
        if (!attrs.backgroundMusic.empty()) sound(attrs.backgroundMusic);
    }
};

// Records every run instead of starting a process, writes its output at once and ends runs
// in the order they started, up to `capacity` at a time.
class RecordingPool : public publish::ConverterPool {
  public:
    explicit RecordingPool(int capacity) : m_capacity(capacity) {}
    int capacity() const override { return m_capacity; }
    int start(const std::string&, const Args& args) override {
        calls.push_back(args);
        writeFile(args.back(), "converted " + args[1]);
        // The id is the index in calls, so ids stay in step with calls.
        m_going.push_back(int(calls.size()) - 1);
        maxGoing = std::max(maxGoing, int(m_going.size()));
        return m_going.back();
    }
    int startTask(Task task) override {
        // The task runs at once with a stop flag that is never set. An empty entry in calls keeps
        // ids matching indexes.
        const std::atomic<bool> stop{false};
        tasks.push_back(task(stop));
        calls.emplace_back();
        m_going.push_back(int(calls.size()) - 1);
        maxGoing = std::max(maxGoing, int(m_going.size()));
        return m_going.back();
    }
    publish::RunEnd waitForAny() override {
        if (m_going.empty()) return {};
        const int id = m_going.front();
        m_going.erase(m_going.begin());
        return {id, 0};
    }
    // Runs end as soon as they start, so there is never anything to stop, and no cancel is ever
    // requested.
    std::vector<publish::RunEnd> stopAll() override { return {}; }
    bool cancelRequested() const override { return false; }

    std::vector<Args> calls; // empty for a task
    std::vector<int> tasks;  // what each task returned
    int maxGoing = 0;

  private:
    int m_capacity;
    std::vector<int> m_going;
};

// The outputs in `folder` with their contents (not the folder's hidden record).
std::map<std::string, std::string> filesIn(const std::string& folder) {
    std::map<std::string, std::string> out;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string()[0] != '.')
                out[entry.path().filename().string()] = readFile(entry.path().string());
    return out;
}

// Each case is set up twice: once for SequentialPass, and once for planMediaPass and runMediaPass
// with a RecordingPool at capacities 1 and 3. The runs, the copies in the plan, the messages and
// the resulting files must all match, and open runs must never exceed the capacity.
TEST_F(MediaPassTest, ThePlanIsThatOfThePassOneRunAfterAnother) {
    struct Case {
        const char* name;
        int soundRewrite = 0;
        int videoRewrite = 0;
        bool converter = true;
        std::function<void()> arrange;
    };
    // Grows rowCount to reach colour c, because arrange resets it to 0 and the pass walks no
    // further than rowCount.
    auto set = [this](project::Field f, int c, int e, const std::string& v) {
        attrs.rowCount = std::max(attrs.rowCount, c + 1);
        attrs.set(f, c, e, v);
    };
    auto sounds = [&] {
        set(project::sound, 0, 0, source("bell.MP3"));
        set(project::sound, 0, 1, source("tone.ogg"));
        set(project::sound, 1, 2, source("take.wav"));
        set(project::sound, 3, 0, source("noextension"));
        set(project::sound, 4, 1, source("take.wav")); // named twice
        attrs.backgroundMusic = source("theme.flac");
    };
    auto videos = [&] {
        set(project::video, 0, 0, source("clips/sea.avi"));
        set(project::videoWidth, 0, 0, "320");
        set(project::videoHeight, 0, 0, "240");
        set(project::video, 2, 1, source("film.MP4"));
        set(project::videoWidth, 2, 1, "320");
        set(project::video, 2, 2, source("film.MP4"));
    };
    auto mixed = [&] {
        sounds();
        videos();
        set(project::picture, 0, 0, source("p.png"));
        set(project::picture, 5, 2, source("pics/p.png")); // same output name
        set(project::sound, 5, 0, dir.file("src/gone.wav"));
        set(project::video, 5, 1, dir.file("src/gone.avi"));
        set(project::picture, 6, 0, dir.file("src/gone.gif"));
        set(project::sound, 6, 1, source("a/bell.wav")); // shares bell.mp3 and bell.ogg
        set(project::sound, 6, 2, source("b/bell.mp3"));
    };
    // The earlier outputs are written after mixed() creates the sources, so they are newer than
    // their sources.
    auto existing = [&] {
        mixed();
        fs::create_directories(media);
        for (const char* out : {"bell.mp3", "take.ogg", "sea.ogv", "film.mp4", "p.png"})
            writeFile(media + out, "earlier");
    };
    const Case cases[] = {
        {"sounds", 0, 0, true, sounds},
        {"sounds rewritten", 1, 0, true, sounds},
        {"videos", 0, 0, true, videos},
        {"videos rewritten", 0, 1, true, videos},
        {"mixed with missing files", 0, 0, true, mixed},
        {"mixed rewritten", 1, 1, true, mixed},
        {"earlier outputs kept", 0, 0, true, existing},
        {"earlier outputs redone", 1, 1, true, existing},
        {"earlier outputs, sounds only redone", 1, 0, true, existing},
        {"no converter", 0, 0, false, mixed},
        {"no converter, rewritten", 1, 1, false, existing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int capacity : {1, 3}) {
            SCOPED_TRACE(capacity);
            auto arrange = [&] {
                // Removing src/ and the media folder means each arrangement starts from fresh
                // sources and no outputs.
                fs::remove_all(dir.path() / "src");
                fs::remove_all(media);
                attrs.clearAll();
                attrs.rowCount = 0;
                settings.soundRewrite = c.soundRewrite;
                settings.videoRewrite = c.videoRewrite;
                settings.ffmpegPath = c.converter ? ffmpeg : "";
                c.arrange();
            };
            arrange();
            SequentialPass before{settings, media, {}, {}, {}};
            before.run(attrs);
            const auto filesBefore = filesIn(media);

            arrange();
            std::vector<std::pair<std::string, std::string>> copies;
            // The copies are taken from the plan's Copy steps, on the same fresh arrangement that
            // runMediaPass uses next.
            for (const publish::MediaStep& step :
                 publish::planMediaPass(attrs, imagePath, settings))
                if (step.kind == publish::MediaStep::Copy)
                    copies.emplace_back(step.source, step.output);
            RecordingPool pool(capacity);
            reporter.messages.clear();
            // true means the pass ran to its end without a cancel.
            EXPECT_TRUE(publish::runMediaPass(attrs, imagePath, settings, pool, reporter));

            EXPECT_EQ(pool.calls, before.calls);
            EXPECT_EQ(copies, before.copies);
            EXPECT_EQ(reporter.messages, before.messages);
            // RecordingPool writes the same contents as SequentialPass::convert, so equal folders
            // show that the same outputs were made and the same ones won.
            EXPECT_EQ(filesIn(media), filesBefore);
            EXPECT_LE(pool.maxGoing, capacity);
        }
    }
}

// A converter that notes when it starts and ends (nanoseconds) and what it writes; it takes a
// few tenths of a second.
const char* const kTimedConverter = R"(#!/bin/sh
for last; do :; done
start=$(date +%s%N)
sleep 0.3
printf 'converted %s' "$2" > "$last"
echo "$start $(date +%s%N) $last" >> "$(dirname "$0")/times.log"
)";

// One run of the timed converter as its log tells it.
struct Span {
    // Times are nanoseconds since the epoch, from date +%s%N. output is the path the run wrote to.
    long long start, end;
    std::string output;
};

// Each log line holds start, end and output. The output is read with getline after skipping
// whitespace, so a path with spaces stays whole.
std::vector<Span> timedSpans(const std::string& log) {
    std::vector<Span> spans;
    std::istringstream in(readFile(log));
    for (Span s; in >> s.start >> s.end && std::getline(in >> std::ws, s.output);)
        spans.push_back(s);
    return spans;
}

// Rewriting is on, so every reference runs: 2 outputs each for a/bell, b/bell, one, two and one
// again, plus 3 for sea, 13 in all. Every run sleeps 0.3 s, which gives overlaps time to show.
TEST_F(MediaPassTest, RunsGoOnSideBySideButNeverTwoOnOneOutput) {
    settings.ffmpegPath = dir.file("bin/timed");
    writeFile(settings.ffmpegPath, kTimedConverter);
    fs::permissions(settings.ffmpegPath, fs::perms::owner_all);
    settings.soundRewrite = 1;
    settings.videoRewrite = 1;
    attrs.rowCount = 4;
    attrs.set(project::sound, 0, 0, source("a/bell.wav"));
    attrs.set(project::sound, 0, 1, source("b/bell.wav")); // the same two outputs: b's win
    attrs.set(project::sound, 1, 0, source("one.wav"));
    attrs.set(project::sound, 1, 1, source("two.wav"));
    attrs.set(project::sound, 2, 0, source("one.wav")); // named again: converted again
    attrs.set(project::video, 3, 0, source("sea.avi"));
    const int capacity = 3;
    ASSERT_TRUE(run(capacity));
    const auto parallel = filesIn(media);

    const std::vector<Span> spans = timedSpans(dir.file("bin/times.log"));
    ASSERT_EQ(spans.size(), 13u);
    int most = 0;
    for (const Span& a : spans) {
        // Each run counts itself, since b.start <= a.start < b.end holds when b is a.
        int going = 0; // runs going on when `a` started
        for (const Span& b : spans) {
            if (b.start <= a.start && a.start < b.end) ++going;
            if (&a != &b && a.output == b.output) {
                // Two runs on one output must not overlap: one has to end before the other starts.
                EXPECT_TRUE(a.end <= b.start || b.end <= a.start) << a.output;
            }
        }
        most = std::max(most, going);
    }
    EXPECT_LE(most, capacity);
    // At least two runs at once shows that the pool really ran them side by side.
    EXPECT_GE(most, 2);

    // Every output is the one a pass one run after another leaves.
    fs::remove_all(media);
    ASSERT_TRUE(run(1));
    EXPECT_EQ(parallel, filesIn(media));
    EXPECT_EQ(parallel.at("bell.mp3"), "converted " + dir.file("src/b/bell.wav"));
    // progress was not cleared between the two passes, so it holds 13 events from each.
    EXPECT_EQ(progress.size(), 26u);
    EXPECT_EQ(progress.back(), "13/13 sea.webm");
}

TEST_F(MediaPassTest, ACancelStopsTheRunsKeepsWhatWasFinishedAndSaysSo) {
    // Runs from sources named "slow…" write part of their output and wait until stopped.
    settings.ffmpegPath = installConverter(
        "ffmpeg-slow", "case \"$2\" in *slow*) printf 'part' > \"$last\"; exec sleep 30;; esac\n"
                       "printf 'converted %s' \"$2\" > \"$last\"");
    settings.soundRewrite = 1;
    attrs.rowCount = 2;
    const std::string quick = source("quick.mp3");
    attrs.set(project::sound, 0, 0, quick);
    attrs.set(project::sound, 0, 1, source("slow.wav"));
    attrs.set(project::sound, 1, 0, source("slower.wav"));
    attrs.set(project::picture, 1, 1, source("p.png"));
    fs::create_directories(media);
    writeFile(media + "slower.mp3", "earlier"); // never begun: stays as it was

    // The plan is one copy (quick.mp3) and 5 runs: quick.ogg, then slow's and slower's two outputs
    // each. With capacity 2, quick.ogg and slow.mp3 start first. quick.ogg ends, the cancel
    // follows, and slow.mp3 is stopped.
    publish::PosixConverterPool pool(2);
    const bool ended = publish::runMediaPass(
        attrs, imagePath, settings, pool, reporter, [&](const publish::ConversionProgress& p) {
            if (p.ended) pool.requestCancel(); // as soon as the first run ends
        });
    // false means the pass was cancelled. The message counts 1 finished run out of the 5 planned.
    EXPECT_FALSE(ended);
    EXPECT_EQ(reporter.messages,
              (std::vector<std::string>{"info: Публикация прервана: преобразовано 1 из 5."}));
    // quick.mp3 (a copy) and quick.ogg were finished; slow.mp3 was stopped half-written.
    EXPECT_EQ(mediaFiles(), (std::vector<std::string>{"quick.mp3", "quick.ogg", "slower.mp3"}));
    EXPECT_EQ(readFile(media + "quick.ogg"), "converted " + quick);
    // slower's runs never started, so its earlier output stays, even with rewriting on.
    EXPECT_EQ(readFile(media + "slower.mp3"), "earlier");
}

TEST_F(MediaPassTest, WithoutRewritingOnlyOutputsOlderThanTheirSourceAreRedone) {
    attrs.rowCount = 1;
    const std::string take = source("take.wav"); // a new take saved over the old one
    const std::string ring = source("ring.mp3"); // replaced too: copied and converted again
    const std::string tone = source("tone.wav"); // untouched
    const std::string sea = source("sea.avi");   // replaced
    const std::string same = source("same.wav"); // exactly as old as its outputs: kept
    attrs.set(project::sound, 0, 0, take);
    attrs.set(project::sound, 0, 1, ring);
    attrs.set(project::sound, 0, 2, tone);
    attrs.set(project::video, 0, 0, sea);
    attrs.backgroundMusic = same;
    fs::create_directories(media);
    // All outputs are set one hour back. take, ring and sea were created just now, so they are
    // newer and their outputs are redone. tone is set five minutes before its outputs and same
    // exactly at their time, so both are kept: a source must be strictly newer.
    const auto outputsAt = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* out : {"take.mp3", "take.ogg", "ring.mp3", "ring.ogg", "tone.mp3", "tone.ogg",
                            "sea.mp4", "sea.ogv", "sea.webm", "same.mp3", "same.ogg"}) {
        writeFile(media + out, "old");
        fs::last_write_time(media + out, outputsAt);
    }
    fs::last_write_time(tone, outputsAt - std::chrono::minutes(5));
    fs::last_write_time(same, outputsAt);
    run();
    // Walk order at colour 0: event 0 gives the take sound and then the sea video, and event 1
    // gives ring. ring.mp3 is copied again, so only ring.ogg appears as a run.
    EXPECT_EQ(calls(), (std::vector<Call>{
                           sound(take, "take.mp3"), sound(take, "take.ogg"),
                           video(sea, "sea.mp4", "-y", "-y"), video(sea, "sea.ogv", "-y", "-y"),
                           video(sea, "sea.webm", "-y", "-y"), sound(ring, "ring.ogg")}));
    EXPECT_EQ(readFile(media + "ring.mp3"), "source ring.mp3");
    for (const char* kept : {"tone.mp3", "tone.ogg", "same.mp3", "same.ogg"})
        EXPECT_EQ(readFile(media + kept), "old") << kept;

    // Now every output is newer than its source: the next save converts nothing.
    fs::remove(dir.file("bin/calls.log"));
    run();
    EXPECT_TRUE(calls().empty());
}

// start returns an id, or -1 when the program cannot be started. waitForAny gives the exit code as
// status, and -1 for a run killed by a signal. Once nothing is running it returns id -1.
TEST(PosixConverterPool, ReportsTheExitStatusOrThatItCouldNotStart) {
    publish::PosixConverterPool pool(4);
    const int ok = pool.start("/bin/sh", {"-c", "exit 0"});
    const int three = pool.start("/bin/sh", {"-c", "sleep 0.1; exit 3"});
    const int killed = pool.start("/bin/sh", {"-c", "sleep 0.2; kill -9 $$"});
    EXPECT_EQ(pool.start("/nonexistent/ffmpeg", {}), -1);
    std::map<int, int> ends;
    for (int i = 0; i < 3; ++i) {
        const publish::RunEnd end = pool.waitForAny();
        ends[end.id] = end.status;
    }
    EXPECT_EQ(ends, (std::map<int, int>{{ok, 0}, {three, 3}, {killed, -1}}));
    EXPECT_EQ(pool.waitForAny().id, -1); // nothing left to wait for
}

TEST(PosixConverterPool, ACancelWakesTheWaitAndStopAllEndsTheRuns) {
    publish::PosixConverterPool pool(2);
    testing_support::TempDir dir;
    const std::string pidFile = dir.file("pid");
    // exec makes the shell's pid, written to the file, the pid of the sleep itself.
    ASSERT_GE(pool.start("/bin/sh", {"-c", "echo $$ > '" + pidFile + "'; exec sleep 30"}), 0);
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pool.requestCancel();
    });
    // A cancel from another thread wakes the blocked wait, which returns id -1 without any run
    // having ended.
    EXPECT_EQ(pool.waitForAny().id, -1);
    canceller.join();
    EXPECT_TRUE(pool.cancelRequested());
    // stopAll has to kill and reap the sleep. kill with signal 0 then fails, because no such
    // process exists any more.
    pool.stopAll();
    const std::string pid = readFile(pidFile);
    ASSERT_FALSE(pid.empty());
    // Killed and reaped: no such process any more.
    EXPECT_NE(::kill(std::stoi(pid), 0), 0);
}

} // namespace

// The converter writes under the partial name; only a run that exits 0 and wrote something
// replaces the output. A run that fails, is killed, or exits 0 without writing leaves nothing new,
// and with rewriting on the previous bell.mp3 survives. The stale partial for bell.ogg shows that
// a leftover partial file is never promoted, not even after a run that exits 0.
TEST_F(MediaPassTest, ARunWritesAPartialFileThatTakesTheOutputsPlaceOnlyWhenItEndedWell) {
    attrs.rowCount = 1;
    const std::string wav = source("bell.wav");
    attrs.set(project::sound, 0, 0, wav);
    const struct {
        const char* name;
        const char* mode;
        bool whole;
    } converters[] = {
        {"ends well", "printf 'converted %s' \"$2\" > \"$last\"", true},
        {"fails half-way", "printf 'half' > \"$last\"; exit 1", false},
        {"killed half-way", "printf 'half' > \"$last\"; kill -9 $$", false},
        {"ends well without writing", "exit 0", false},
    };
    for (const int rewrite : {0, 1}) {
        for (const auto& c : converters) {
            SCOPED_TRACE(std::string(c.name) + (rewrite ? ", rewriting" : ""));
            fs::remove_all(media);
            fs::create_directories(media);
            if (rewrite) writeFile(media + "bell.mp3", "complete from the previous save");
            // A partial file a killed pass left: never taken for an output.
            writeFile(publish::partialOutputOf(media + "bell.ogg"), "stale");
            settings.soundRewrite = rewrite;
            settings.ffmpegPath = installConverter("c", c.mode);
            run();
            if (c.whole) {
                EXPECT_EQ(readFile(media + "bell.mp3"), "converted " + wav);
                EXPECT_EQ(readFile(media + "bell.ogg"), "converted " + wav);
            } else {
                EXPECT_EQ(fs::exists(media + "bell.mp3"), rewrite == 1);
                if (rewrite) {
                    EXPECT_EQ(readFile(media + "bell.mp3"), "complete from the previous save");
                }
                EXPECT_FALSE(fs::exists(media + "bell.ogg"));
            }
            // Two outputs after a good run; otherwise only the earlier bell.mp3, which exists only
            // when rewriting.
            EXPECT_EQ(mediaFiles().size(), c.whole ? 2u : std::size_t(rewrite));
            for (const auto& entry : fs::directory_iterator(media))
                EXPECT_NE(entry.path().filename().string().rfind(".qz-part-", 0), 0u)
                    << entry.path();
        }
    }
}

// Both runs write part of their output and then sleep. bell.ogg is second in plan order, so once
// its partial file shows, both runs have started; the thread waits up to 600 × 50 ms for that.
// After the cancel, the complete earlier outputs must still be there.
TEST_F(MediaPassTest, ACancelKeepsTheCopiesTheRunsWouldHaveReplaced) {
    settings.ffmpegPath =
        installConverter("ffmpeg-slow", "printf 'part' > \"$last\"; exec sleep 30");
    settings.soundRewrite = 1;
    attrs.rowCount = 1;
    attrs.set(project::sound, 0, 0, source("bell.wav"));
    fs::create_directories(media);
    writeFile(media + "bell.mp3", "complete");
    writeFile(media + "bell.ogg", "complete");
    publish::PosixConverterPool pool(2);
    std::thread cancel([&] {
        for (int i = 0; i < 600 && !fs::exists(publish::partialOutputOf(media + "bell.ogg")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pool.requestCancel();
    });
    EXPECT_FALSE(publish::runMediaPass(attrs, imagePath, settings, pool, reporter));
    cancel.join();
    EXPECT_EQ(readFile(media + "bell.mp3"), "complete");
    EXPECT_EQ(readFile(media + "bell.ogg"), "complete");
    EXPECT_EQ(mediaFiles(), (std::vector<std::string>{"bell.mp3", "bell.ogg"}));
}

TEST_F(MediaPassTest, WithoutRewritingASourceReplacedInAnyWayIsConvertedAgain) {
    attrs.rowCount = 1;
    const std::string take = source("take.wav");
    const std::string clip = source("clip.avi");
    attrs.set(project::sound, 0, 0, take);
    attrs.set(project::video, 0, 0, clip);
    // The first save makes 5 runs: 2 sound outputs and 3 video outputs.
    run();
    ASSERT_EQ(calls().size(), 5u);
    // The time the first outputs were made. The "older take" case dates its replacement 24 h
    // before this, so the modification time alone would say to keep the outputs.
    const auto outputsMadeAt = fs::last_write_time(media + "take.mp3");
    const struct {
        const char* name;
        std::function<void(const std::string&)> replace;
        bool again;
    } cases[] = {
        {"untouched", [](const std::string&) {}, false},
        {"an older take of another size",
         [&](const std::string& p) {
             writeFile(p, "an older take");
             fs::last_write_time(p, outputsMadeAt - std::chrono::hours(24));
         },
         true},
        {"a copy with its date kept, same size",
         [&](const std::string& p) {
             const auto was = fs::last_write_time(p);
             const std::string copy = p + ".new";
             writeFile(copy, "source " + fs::path(p).filename().string());
             fs::last_write_time(copy, was);
             fs::rename(copy, p); // another file, the same size and date
         },
         true},
        {"rewritten in place, date put back",
         [&](const std::string& p) {
             const auto was = fs::last_write_time(p);
             writeFile(p, "a different take!!");
             fs::last_write_time(p, was);
         },
         true},
    };
    // The cases act on the same two files in turn. Each redo brings the outputs up to date, and
    // the second save in every case converts nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.replace(take);
        c.replace(clip);
        fs::remove(dir.file("bin/calls.log"));
        run();
        EXPECT_EQ(calls().size(), c.again ? 5u : 0u);
        // And kept at the next save.
        fs::remove(dir.file("bin/calls.log"));
        run();
        EXPECT_TRUE(calls().empty());
    }
}

// Names that differ only in letter case count as the same, and this covers Cyrillic (including
// Ё/ё) and accented Latin letters. Folder parts are compared the same way ("/M" against "/m").
// Names that differ in a letter stay different.
TEST(MediaNames, NamesThatDifferOnlyInLetterCaseAreOneOnACaseBlindDisk) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"/m/bell.mp3", "/m/bell.mp3", true}, {"/m/Bell.MP3", "/m/bell.mp3", true},
        {"/m/Звон.ogg", "/m/звон.OGG", true}, {"/m/ЁЛКА.mp4", "/m/ёлка.mp4", true},
        {"/m/ÉTÉ.mp3", "/m/été.mp3", true},   {"/m/bell.mp3", "/m/bell.ogg", false},
        {"/m/bell.mp3", "/m/bel.mp3", false}, {"/m/звон.ogg", "/m/звен.ogg", false},
        {"/M/bell.mp3", "/m/bell.mp3", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(publish::sameNameIgnoringCase(c.a, c.b), c.same) << c.a << " " << c.b;
}

// Bell, bell and BELL give 6 outputs that are one file on a case-blind disk. Even at capacity 3,
// runs whose output names match when case is ignored must not overlap.
TEST_F(MediaPassTest, OutputsWhoseNamesDifferOnlyInCaseNeverRunTogether) {
    settings.ffmpegPath = dir.file("bin/timed");
    writeFile(settings.ffmpegPath, kTimedConverter);
    fs::permissions(settings.ffmpegPath, fs::perms::owner_all);
    settings.soundRewrite = 1;
    attrs.rowCount = 2;
    attrs.set(project::sound, 0, 0, source("a/Bell.wav"));
    attrs.set(project::sound, 0, 1, source("b/bell.wav"));
    attrs.set(project::sound, 1, 0, source("c/BELL.flac"));
    ASSERT_TRUE(run(3));
    const std::vector<Span> spans = timedSpans(dir.file("bin/times.log"));
    ASSERT_EQ(spans.size(), 6u);
    for (const Span& a : spans)
        for (const Span& b : spans)
            if (&a != &b && publish::sameNameIgnoringCase(a.output, b.output)) {
                EXPECT_TRUE(a.end <= b.start || b.end <= a.start) << a.output << " " << b.output;
            }
}
