// The recovery journal: what recording one pointer movement costs the editor's thread, and how
// long an operation waits before it is on the disk (the work a kill can lose), measured from
// the moment it is recorded to the moment the file, read as recovery reads it, holds it.
// The journal lives in the build folder, on the disk the user's state folder would be on.
#include "project/recovery_journal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::string journalFolder() {
    const std::string folder = QZ_BINARY_DIR "/bench-journal";
    fs::remove_all(folder);
    return folder;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_RecordPointerMovement(benchmark::State& state) {
    const std::string folder = journalFolder();
    {
        project::RecoveryJournal journal(folder);
        journal.start({"/bench/picture.jpg", 6000, 4000, std::nullopt});
        journal.stroke(12, 30, 100, 100);
        journal.changed(project::RegionAttributes());
        int x = 100, y = 100;
        for (auto _ : state) {
            x = (x + 7) % 6000;
            y = (y + 3) % 4000;
            journal.strokePoint(x, y);
        }
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_RecordPointerMovement);

// Operations at random moments, while a stroke goes on; the time until each can be recovered.
void BM_TimeUntilOnDisk(benchmark::State& state) {
    const std::string folder = journalFolder();
    double worst = 0, total = 0;
    int count = 0;
    {
        project::RecoveryJournal journal(folder);
        journal.start({"/bench/picture.jpg", 6000, 4000, std::nullopt});
        journal.stroke(12, 3, 0, 0);
        journal.changed(project::RegionAttributes());
        journal.flush();
        std::mt19937 random(7);
        int n = 0;
        for (auto _ : state) {
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 700));
            const std::string point = std::to_string(++n) + " 1 ";
            const auto recorded = std::chrono::steady_clock::now();
            journal.strokePoint(n, 1);
            project::JournalContent content;
            for (;;) {
                if (project::parseJournal(readAll(journal.path()), content) &&
                    content.operations.size() >= point.size() &&
                    content.operations.compare(content.operations.size() - point.size(),
                                               point.size(), point) == 0)
                    break;
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            const double waited = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - recorded)
                                      .count();
            worst = std::max(worst, waited);
            total += waited;
            ++count;
        }
    }
    fs::remove_all(folder);
    state.counters["worst_ms"] = worst;
    state.counters["mean_ms"] = count ? total / count : 0;
}
BENCHMARK(BM_TimeUntilOnDisk)->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
