// The media pass of publishing on a lesson of 12 sounds (20 s WAV each) and 2 videos (10 s,
// 1280 x 720): 30 converter runs. In each round, in turn:
//   - the program: "qiv-zarim-editor --publish" on the lesson (its own process, the media folder
//     removed first, so every run is made);
//   - a plain pool: the same argument lists, as many processes at once as the machine has cores;
//   - one after another: the same argument lists on a single process.
// The same again for the sounds alone (24 runs; each conversion is single-threaded, while the
// video encoders already use several threads of their own). Prints the best wall time of each,
// the ratios against their goals, the program's peak resident memory during its run (its own,
// not the converters') and the load average.
// The lesson is made with ffmpeg once into build/bench-data/media-lesson.
// Options: --rounds=N (default 3), --sounds-only (skips the whole lesson).
#include "common/file_io.h"
#include "project/attribute_file.h"
#include "project/project_state.h"
#include "project/region_attributes.h"
#include "publish/export_settings.h"
#include "publish/media_pass.h"
#include "publish/posix_converter_pool.h"
#include "support/load_average.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

const std::string kEditor = QZ_BINARY_DIR "/qiv-zarim-editor";
const std::string kLesson = QZ_BINARY_DIR "/bench-data/media-lesson";
const std::string kPicture = kLesson + "/lesson.png";
const std::string kSoundsPicture = kLesson + "/sounds.png"; // the same lesson without videos
constexpr int kSounds = 12, kVideos = 2;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "media_pass_bench: %s\n", why.c_str());
    std::exit(1);
}

// Runs `program` with `args` to its end; its exit status, -1 when it did not exit normally.
int runToEnd(const std::string& program, const Args& args) {
    const pid_t pid = publish::spawnConverter(program, args);
    if (pid < 0) return -1;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return publish::runStatusOf(status);
}

void makeLesson(const std::string& ffmpeg) {
    fs::create_directories(kLesson + "/sounds");
    fs::create_directories(kLesson + "/videos");
    auto make = [&](const std::string& out, const Args& input) {
        if (fs::exists(out)) return;
        // Made under a temporary name, so that an interrupted run leaves no half file.
        const std::string part = out + ".part" + fs::path(out).extension().string();
        Args args = {"-v", "error"};
        args.insert(args.end(), input.begin(), input.end());
        args.insert(args.end(), {"-y", part});
        if (runToEnd(ffmpeg, args) != 0) fail("ffmpeg could not make " + out);
        fs::rename(part, out);
    };
    make(kPicture, {"-f", "lavfi", "-i", "testsrc=size=640x400", "-frames:v", "1"});
    if (!fs::exists(kSoundsPicture)) fs::copy_file(kPicture, kSoundsPicture);
    project::RegionAttributes attrs;
    for (int i = 0; i < kSounds; ++i) {
        const std::string wav = kLesson + "/sounds/sound" + std::to_string(i + 1) + ".wav";
        make(wav,
             {"-f", "lavfi", "-i",
              "sine=frequency=" + std::to_string(220 + 40 * i) + ":duration=20:sample_rate=44100",
              "-ac", "2"});
        attrs.set(project::sound, 1 + i, project::onClick, wav);
    }
    project::RegionAttributes soundsOnly = attrs;
    if (!project::writeAttributeFile(project::attributeFilePath(kSoundsPicture), soundsOnly))
        fail("cannot write the lesson's attribute file");
    for (int i = 0; i < kVideos; ++i) {
        const std::string avi = kLesson + "/videos/clip" + std::to_string(i + 1) + ".avi";
        make(avi, {"-f", "lavfi", "-i", "testsrc=duration=10:size=1280x720:rate=25", "-f", "lavfi",
                   "-i", "sine=frequency=330:duration=10", "-shortest", "-q:v", "4"});
        attrs.set(project::video, 1 + kSounds + i, project::onMouseOver, avi);
    }
    if (!project::writeAttributeFile(project::attributeFilePath(kPicture), attrs))
        fail("cannot write the lesson's attribute file");
}

// The program on the lesson, with its peak resident size (kB) read from /proc while it runs.
double runProgram(const std::string& picture, long& peakKb) {
    fs::remove_all(kLesson + "/qiv_zarim");
    const auto start = Clock::now();
    const pid_t pid = publish::spawnConverter(kEditor, {"--publish", picture, "--no-effect"});
    if (pid < 0) fail("cannot start " + kEditor);
    peakKb = 0;
    const std::string status = "/proc/" + std::to_string(pid) + "/status";
    int code = 0;
    for (;;) {
        std::ifstream in(status);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmHWM:", 0) == 0)
                peakKb = std::max(peakKb, std::atol(line.c_str() + 6));
        const pid_t done = ::waitpid(pid, &code, WNOHANG);
        if (done == pid) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (publish::runStatusOf(code) != 0) fail("qiv-zarim-editor --publish failed");
    return seconds;
}

// The argument lists run by `workers` threads, each taking the next list and waiting for it.
double runPlain(const std::string& ffmpeg, const std::vector<Args>& lists, int workers) {
    fs::remove_all(kLesson + "/qiv_zarim");
    fs::create_directories(kLesson + "/qiv_zarim");
    const auto start = Clock::now();
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < lists.size();)
                if (runToEnd(ffmpeg, lists[i]) != 0) failed = true;
        });
    for (std::thread& t : threads)
        t.join();
    if (failed) fail("a conversion failed");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    bool soundsOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sounds-only") == 0) soundsOnly = true;
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
    }
    const std::string ffmpeg = publish::findOnPath("ffmpeg");
    if (ffmpeg.empty()) fail("no ffmpeg on PATH");
    if (!common::fileExists(kEditor)) fail("the editor is not built");
    const publish::ExportSettings programSettings =
        publish::readSettingsFile(QZ_BINARY_DIR "/Qiv_Zarim_Editor.ini", ffmpeg);
    if (programSettings.ffmpegPath != ffmpeg)
        fail("the editor's settings name another converter than " + ffmpeg);
    makeLesson(ffmpeg);

    // The argument lists the program runs, with an empty media folder.
    auto plan = [&](const std::string& picture) {
        fs::remove_all(kLesson + "/qiv_zarim");
        project::RegionAttributes attrs;
        if (!project::readAttributeFile(project::attributeFilePath(picture), attrs))
            fail("cannot read the lesson's attribute file");
        std::vector<Args> lists;
        for (const publish::MediaStep& step :
             publish::planMediaPass(attrs, picture, programSettings))
            if (step.kind == publish::MediaStep::Convert) lists.push_back(step.args);
        return lists;
    };
    struct Lesson {
        const char* name;
        std::string picture;
        std::vector<Args> lists;
        double program = 1e9, pool = 1e9, sequential = 1e9;
    };
    Lesson lessons[] = {{"whole lesson", kPicture, plan(kPicture)},
                        {"sounds alone", kSoundsPicture, plan(kSoundsPicture)}};
    if (lessons[0].lists.size() != 2 * kSounds + 3 * kVideos ||
        lessons[1].lists.size() != 2 * kSounds)
        fail("unexpected plan");

    const int cores = int(std::thread::hardware_concurrency());
    std::printf(
        "Lesson: %d sounds of 20 s, %d videos of 10 s 1280x720: %zu conversions; %d cores\n",
        kSounds, kVideos, lessons[0].lists.size(), cores);
    std::printf("Load average before: %s\n", loadAverage().c_str());
    long peakKb = 0;
    for (int r = 0; r < rounds; ++r)
        for (Lesson& l : lessons) {
            if (soundsOnly && &l == &lessons[0]) continue;
            long peak = 0;
            const double p = runProgram(l.picture, peak);
            const double q = runPlain(ffmpeg, l.lists, cores);
            const double s = runPlain(ffmpeg, l.lists, 1);
            std::printf("  round %d, %s: program %.2f s, pool %.2f s, one after another %.2f s "
                        "(load %s)\n",
                        r + 1, l.name, p, q, s, loadAverage().c_str());
            std::fflush(stdout);
            l.program = std::min(l.program, p);
            l.pool = std::min(l.pool, q);
            l.sequential = std::min(l.sequential, s);
            peakKb = std::max(peakKb, peak);
        }
    for (const Lesson& l : lessons) {
        if (soundsOnly && &l == &lessons[0]) continue;
        std::printf("\n%s (%zu conversions), best of %d rounds, wall:\n", l.name, l.lists.size(),
                    rounds);
        std::printf("  program (qiv-zarim-editor --publish)   %6.2f s\n", l.program);
        std::printf("  plain pool of %d processes              %6.2f s\n", cores, l.pool);
        std::printf("  one after another                      %6.2f s\n", l.sequential);
        std::printf("  program / pool                 %5.2f x  (goal at most 1.1 x) %s\n",
                    l.program / l.pool, l.program / l.pool <= 1.1 ? "met" : "NOT MET");
        std::printf("  one after another / program    %5.2f x  (goal at least 1.6 x) %s\n",
                    l.sequential / l.program, l.sequential / l.program >= 1.6 ? "met" : "NOT MET");
    }
    std::printf("\nPeak memory of the program during the pass: %.1f MB\n", peakKb / 1024.0);
    std::printf("Load average after: %s\n", loadAverage().c_str());
    fs::remove_all(kLesson + "/qiv_zarim");
    return 0;
}
