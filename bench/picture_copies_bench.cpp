// The page's sized copies of a 24 MP photo (6000 x 4000 JPEG): JPEG and WebP at every width
// of the ladder (12 files). In each round, in turn:
//   - the program's way: the media pass with nothing but the copies, made from the decoded
//     picture in memory, as many at once as the machine has cores;
//   - libvips' command-line tool: vipsthumbnail once per file, from the JPEG, with the same
//     widths, qualities and options, one after another, and again two at a time.
// Then a second save of the unchanged picture (deciding that nothing is to be made).
// Prints the best wall time of each, the ratio against the goal (the program at most 1.0 x
// the tool), the program's peak resident memory over the decoded picture, and the load average.
// The photo is made with ffmpeg once into build/bench-data/copies-24mp.jpg.
// Options: --rounds=N (default 3), --copies-at-once=N (default: the machine's cores).
#include "common/file_io.h"
#include "common/raster.h"
#include "project/jpeg_decoder.h"
#include "project/region_attributes.h"
#include "publish/export_settings.h"
#include "publish/media_pass.h"
#include "publish/picture_copies.h"
#include "publish/posix_converter_pool.h"
#include "publish/publisher.h"
#include "support/load_average.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kData = QZ_BINARY_DIR "/bench-data";
const std::string kPhoto = kData + "/copies-24mp.jpg";

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "picture_copies_bench: %s\n", why.c_str());
    std::exit(1);
}

long residentKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

class NoMessages : public publish::PublishReporter {
  public:
    void info(const std::string&) override {}
    void error(const std::string& message) override { fail(message); }
};

double seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The tool's runs for the ladder, each one list of arguments.
std::vector<std::vector<std::string>> toolRuns(const std::string& out) {
    std::vector<std::vector<std::string>> runs;
    for (int width : publish::copyWidths(6000)) {
        const std::string w = std::to_string(width);
        runs.push_back({"vipsthumbnail", kPhoto, "--size", w + "x", "-o",
                        out + "/" + w + ".jpg[Q=" + std::to_string(publish::kCopyJpegQuality) +
                            ",interlace,optimize_coding]"});
        runs.push_back(
            {"vipsthumbnail", kPhoto, "--size", w + "x", "-o",
             out + "/" + w + ".webp[Q=" + std::to_string(publish::kCopyWebpQuality) + "]"});
    }
    return runs;
}

// Runs the lists `atOnce` at a time, each to its end.
double runTool(const std::vector<std::vector<std::string>>& runs, int atOnce) {
    const auto start = Clock::now();
    std::vector<pid_t> going;
    auto waitOne = [&] {
        int status = 0;
        const pid_t pid = ::wait(&status);
        if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("vipsthumbnail failed");
        going.erase(std::find(going.begin(), going.end(), pid));
    };
    for (const auto& args : runs) {
        while (int(going.size()) >= atOnce)
            waitOne();
        const pid_t pid =
            publish::spawnConverter("/usr/bin/vipsthumbnail", {args.begin() + 1, args.end()});
        if (pid < 0) fail("cannot start vipsthumbnail (Debian's libvips-tools)");
        going.push_back(pid);
    }
    while (!going.empty())
        waitOne();
    return seconds(start);
}

} // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0)
            rounds = std::max(1, std::atoi(argv[i] + 9));
        if (std::strncmp(argv[i], "--copies-at-once=", 17) == 0)
            cores = unsigned(std::max(1, std::atoi(argv[i] + 17)));
    }

    fs::create_directories(kData);
    if (!fs::exists(kPhoto)) {
        const pid_t pid =
            publish::spawnConverter("/usr/bin/ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi",
                                                        "-i", "mandelbrot=size=6000x4000:end_pts=1",
                                                        "-frames:v", "1", "-q:v", "3", kPhoto});
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) < 0 || status != 0) fail("ffmpeg failed");
    }
    std::string bytes;
    if (!common::readFileBytes(kPhoto, bytes)) fail("cannot read " + kPhoto);
    common::Raster picture;
    if (!project::decodeJpegBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                  picture))
        fail("cannot decode " + kPhoto);
    bytes.clear();
    bytes.shrink_to_fit();

    const fs::path work = kData + "/copies-work";
    double ours = 1e9, sequential = 1e9, paired = 1e9, again = 1e9;
    const long baseKb = residentKb();
    std::vector<long> peaksKb; // per round
    std::size_t ourBytes = 0, toolBytes = 0;
    for (int round = 0; round < rounds; ++round) {
        fs::remove_all(work);
        fs::create_directories(work / "page");
        fs::create_directories(work / "tool");
        fs::copy_file(kPhoto, work / "page/photo.jpg");

        publish::CopyWork copies;
        copies.imagePath = (work / "page/photo.jpg").string();
        copies.picture = &picture;
        copies.pageFolder = (work / "page").string();
        NoMessages reporter;
        project::RegionAttributes attrs;
        publish::ExportSettings settings;

        auto start = Clock::now();
        copies.plan = publish::planPictureCopies(copies.imagePath, "photo", picture.width(),
                                                 picture.height());
        copies.iccProfile = publish::readColourProfile(copies.imagePath);
        {
            publish::PosixConverterPool pool{int(cores)};
            // Resident size sampled while the copies are made.
            std::atomic<bool> done{false};
            long peakKb = 0;
            std::thread sampler([&] {
                while (!done) {
                    peakKb = std::max(peakKb, residentKb());
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            });
            if (!publish::runMediaPass(attrs, copies.imagePath, settings, pool, reporter, {},
                                       &copies))
                fail("the pass stopped");
            done = true;
            sampler.join();
            peaksKb.push_back(peakKb - baseKb);
        }
        ours = std::min(ours, seconds(start));

        start = Clock::now();
        const publish::CopyWork unchanged = [&] {
            publish::CopyWork w = copies;
            w.plan = publish::planPictureCopies(copies.imagePath, "photo", picture.width(),
                                                picture.height());
            return w;
        }();
        if (!publish::planCopySteps(unchanged).empty()) fail("an unchanged picture was made again");
        again = std::min(again, seconds(start));

        const auto runs = toolRuns((work / "tool").string());
        sequential = std::min(sequential, runTool(runs, 1));
        paired = std::min(paired, runTool(runs, 2));

        ourBytes = toolBytes = 0;
        for (const auto& entry : fs::recursive_directory_iterator(work / "page/qiv_zarim"))
            if (entry.is_regular_file()) ourBytes += entry.file_size();
        for (const auto& entry : fs::directory_iterator(work / "tool"))
            toolBytes += entry.file_size();
    }
    fs::remove_all(work);

    std::printf(
        "Sized copies of a 24 MP photo (6000x4000), 12 files, best of %d rounds, %u cores\n",
        rounds, cores);
    std::printf("  program, from the picture in memory:   %6.2f s  (%zu bytes written)\n", ours,
                ourBytes);
    std::printf("  vipsthumbnail, one after another:      %6.2f s  (%zu bytes written)\n",
                sequential, toolBytes);
    std::printf("  vipsthumbnail, two at a time:          %6.2f s\n", paired);
    std::printf("  ratio program / tool one after another: %.2f (goal <= 1.00)%s\n",
                ours / sequential, ours / sequential <= 1.0 ? "" : "  MISS");
    std::printf("  ratio program / tool two at a time:     %.2f\n", ours / paired);
    std::printf("  second save of the unchanged picture:  %6.3f s (deciding only)\n", again);
    std::printf("  peak resident memory over the decoded picture, each round:");
    for (long kb : peaksKb)
        std::printf(" %.0f MB", kb / 1024.0);
    std::printf(" (the picture: %.0f MB)\n", picture.byteSize() / 1048576.0);
    std::printf("  load average: %s\n", loadAverage().c_str());
    return 0;
}
