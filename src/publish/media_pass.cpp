#include "publish/media_pass.h"

#include "common/file_io.h"
#include "common/helpers.h"
#include "project/region_attributes.h"
#include "publish/converter_pool.h"
#include "publish/export_settings.h"
#include "publish/publisher.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace publish {

namespace {

// Enough of a file's state to tell whether a converter run touched it.
struct FileStamp {
    bool exists = false;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static FileStamp of(const std::string& path) {
        FileStamp stamp;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return stamp;
        stamp.exists = true;
        stamp.inode = st.st_ino;
        stamp.size = st.st_size;
        stamp.modified = st.st_mtim;
        return stamp;
    }
    bool operator==(const FileStamp& o) const {
        return exists == o.exists && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool olderThan(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// One walk over the table, deciding what a pass one run after another would do, as if every
// copy and run succeeded: an output written earlier in the walk counts as there and new.
class Planner {
  public:
    Planner(const ExportSettings& settings, const std::string& imagePath)
        : m_settings(settings), m_folder(mediaFolderOf(imagePath)),
          m_hasConverter(common::fileExists(settings.ffmpegPath)) {}

    std::vector<MediaStep> plan(const project::RegionAttributes& attrs) {
        for (int c = 0; c < attrs.rowCount && c < project::kColorCount; ++c) {
            for (int e = 0; e < project::kEventCount; ++e) {
                if (const std::string& s = attrs.get(project::sound, c, e); !s.empty())
                    convertSound(s);
                if (const std::string& v = attrs.get(project::video, c, e); !v.empty())
                    convertVideo(v, attrs.get(project::videoWidth, c, e),
                                 attrs.get(project::videoHeight, c, e));
                if (const std::string& p = attrs.get(project::picture, c, e); !p.empty())
                    copyPicture(p);
            }
        }
        if (!attrs.backgroundMusic.empty()) convertSound(attrs.backgroundMusic);
        return std::move(m_steps);
    }

  private:
    void convertSound(const std::string& source) {
        if (!prepare(source)) return;
        const std::string base = common::stripExtension(common::fileNameOf(source));
        for (const char* target : {".mp3", ".ogg"}) {
            const std::string output = m_folder + base + target;
            if (m_settings.soundRewrite != 1 && upToDate(output, source)) continue;
            if (equalsIgnoringCase(common::extensionOf(source), target))
                add({MediaStep::Copy, source, output, {}});
            else if (m_hasConverter)
                add({MediaStep::Convert, source, output,
                     soundArguments(m_settings, source, output)});
        }
    }

    void convertVideo(const std::string& source, const std::string& width,
                      const std::string& height) {
        if (!prepare(source)) return;
        const std::string base = common::stripExtension(common::fileNameOf(source));
        for (const char* target : {".mp4", ".ogv", ".webm"}) {
            const std::string output = m_folder + base + target;
            if ((m_settings.videoRewrite == 1 || !upToDate(output, source)) && m_hasConverter)
                add({MediaStep::Convert, source, output,
                     videoArguments(m_settings, source, width, height, output)});
        }
    }

    void copyPicture(const std::string& source) {
        if (prepare(source))
            add({MediaStep::Copy, source, m_folder + common::fileNameOf(source), {}});
    }

    // The source exists; the media folder is made before the first step that needs it.
    bool prepare(const std::string& source) {
        if (!common::fileExists(source) && m_written.count(source) == 0) {
            m_steps.push_back({MediaStep::Missing, source, {}, {}});
            return false;
        }
        if (!m_folderPlanned) {
            m_folderPlanned = true;
            std::error_code ec;
            if (!std::filesystem::is_directory(m_folder, ec))
                m_steps.push_back({MediaStep::MakeFolder, {}, m_folder, {}});
        }
        return true;
    }

    // With rewriting off an output is kept when it is there and not older than its source: a
    // source replaced under the same name is converted again.
    bool upToDate(const std::string& output, const std::string& source) const {
        if (m_written.count(output) > 0) return true;
        const FileStamp out = FileStamp::of(output);
        return out.exists && !olderThan(out.modified, FileStamp::of(source).modified);
    }

    void add(MediaStep step) {
        m_written.insert(step.output);
        m_steps.push_back(std::move(step));
    }

    const ExportSettings& m_settings;
    const std::string m_folder;
    const bool m_hasConverter;
    bool m_folderPlanned = false;
    std::set<std::string> m_written;
    std::vector<MediaStep> m_steps;
};

// Carries out a plan. Steps start in the plan's order; a run or copy waits while a run going on
// writes a file it reads or writes, or reads the file it writes, so every file sees its steps in
// the order a pass one run after another gives them.
class Executor {
  public:
    Executor(const ExportSettings& settings, ConverterPool& pool, PublishReporter& reporter,
             const ProgressCallback& progress, int total, const CopyWork* copies)
        : m_settings(settings), m_pool(pool), m_reporter(reporter), m_progress(progress),
          m_total(total), m_copies(copies) {}

    // False when cancelled.
    bool run(const std::vector<MediaStep>& steps) {
        for (const MediaStep& step : steps) {
            if (m_pool.cancelRequested()) break;
            if (step.kind == MediaStep::Missing) {
                m_reporter.info("Нет файла " + step.source + "!");
            } else if (step.kind == MediaStep::MakeFolder) {
                if (!makeFolder(step.output)) break;
            } else if (step.kind == MediaStep::Copy) {
                if (!waitUntil([&] { return !conflicts(step); })) break;
                // A failed copy is deliberately not reported; the pass goes on with the next item.
                (void)common::copyFileBytes(step.source, step.output);
            } else { // Convert, Resize
                const int capacity = m_pool.capacity();
                if (!waitUntil(
                        [&] { return int(m_running.size()) < capacity && !conflicts(step); }))
                    break;
                start(step);
            }
        }
        waitUntil([&] { return m_running.empty(); });
        if (!m_pool.cancelRequested()) return true;

        for (const RunEnd& end : m_pool.stopAll())
            finish(end);
        // What the stopped runs had begun to write is unfinished.
        for (const Running& r : m_running)
            removeIfTouched(r);
        m_running.clear();
        m_reporter.info("Публикация прервана: преобразовано " + std::to_string(m_finished) +
                        " из " + std::to_string(m_total) + ".");
        return false;
    }

  private:
    struct Running {
        int id = -1;
        ConversionRun run;
        FileStamp before;
        bool copy = false; // a picture copy, reported when it fails
    };

    bool makeFolder(const std::string& folder) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!ec && std::filesystem::is_directory(folder, ec)) return true;
        // Nothing of the pass could be written: say so once and end the pass.
        m_reporter.error("Не удалось создать папку \"" + folder + "\": " + ec.message());
        return false;
    }

    bool conflicts(const MediaStep& step) const {
        return std::any_of(m_running.begin(), m_running.end(), [&](const Running& r) {
            return r.run.output == step.output || r.run.output == step.source ||
                   r.run.source == step.output;
        });
    }

    // Takes ended runs until `ready` holds; false when the pass is cancelled meanwhile.
    template <typename Ready> bool waitUntil(Ready ready) {
        while (!ready()) {
            if (m_pool.cancelRequested()) return false;
            const RunEnd end = m_pool.waitForAny();
            if (end.id < 0) {
                if (m_pool.cancelRequested()) return false;
                // Nothing going on that could make `ready` hold: a bug in the pool.
                assert(!"waitForAny returned with runs still going on");
                return false;
            }
            finish(end);
        }
        return !m_pool.cancelRequested();
    }

    void start(const MediaStep& step) {
        Running r{-1, {step.source, step.output}, FileStamp::of(step.output)};
        if (step.kind == MediaStep::Resize) {
            r.copy = true;
            r.id = m_pool.startTask(copyTask(step.output));
        } else {
            r.id = m_pool.start(m_settings.ffmpegPath, step.args);
        }
        if (r.id < 0) {
            // Could not be started: a failed run, not reported.
            removeIfTouched(r);
            ++m_finished;
            report(&r.run);
            return;
        }
        m_running.push_back(std::move(r));
        report(nullptr);
    }

    void finish(const RunEnd& end) {
        const auto it = std::find_if(m_running.begin(), m_running.end(),
                                     [&](const Running& r) { return r.id == end.id; });
        assert(it != m_running.end());
        if (it == m_running.end()) return;
        const Running r = *it;
        m_running.erase(it);
        // A failed run is not reported, but what it had begun to write must not pass for a
        // finished copy on the next save (with rewriting off it would never be redone).
        if (end.status != 0) removeIfTouched(r);
        // The first copy that fails is told; the others would most likely say the same.
        if (end.status != 0 && r.copy && !m_pool.cancelRequested() && !m_copyFailureTold) {
            std::lock_guard lock(*m_copyErrors);
            if (!m_copyErrors->messages.empty()) {
                m_reporter.error(m_copyErrors->messages.front());
                m_copyFailureTold = true;
            }
        }
        ++m_finished;
        report(&r.run);
    }

    static void removeIfTouched(const Running& r) {
        if (!(FileStamp::of(r.run.output) == r.before)) ::unlink(r.run.output.c_str());
    }

    // Makes the copies of the width whose JPEG is `output` on the pool's thread; a failure is
    // kept for this thread to report.
    ConverterPool::Task copyTask(const std::string& output) {
        std::vector<PictureCopy> copies;
        int width = 0;
        for (const PictureCopy& c : m_copies->plan.copies)
            if (m_copies->pageFolder + "/" + c.path == output) width = c.width;
        for (const PictureCopy& c : m_copies->plan.copies)
            if (c.width == width && !common::fileExists(m_copies->pageFolder + "/" + c.path))
                copies.push_back(c);
        return [work = m_copies, copies, errors = m_copyErrors](const std::atomic<bool>& stop) {
            const common::Status made =
                makePictureCopies(*work->picture, work->iccProfile, work->pageFolder, copies, stop);
            if (made) return 0;
            std::lock_guard lock(*errors);
            errors->messages.push_back(made.message());
            return 1;
        };
    }

    void report(const ConversionRun* ended) {
        if (!m_progress) return;
        ConversionProgress p;
        p.finished = m_finished;
        p.total = m_total;
        for (const Running& r : m_running)
            p.inWork.push_back(r.run);
        p.ended = ended;
        m_progress(p);
    }

    const ExportSettings& m_settings;
    ConverterPool& m_pool;
    PublishReporter& m_reporter;
    const ProgressCallback& m_progress;
    const int m_total;
    const CopyWork* const m_copies;
    struct CopyErrors : std::mutex {
        std::vector<std::string> messages;
    };
    std::shared_ptr<CopyErrors> m_copyErrors = std::make_shared<CopyErrors>();
    bool m_copyFailureTold = false;
    int m_finished = 0;
    std::vector<Running> m_running;
};

} // namespace

std::string soundBitrateArgument(const std::string& soundBitrate) {
    for (const char* known : kSoundBitrates)
        if (soundBitrate == known) return soundBitrate.substr(0, soundBitrate.size() - 1) + "000";
    return soundBitrateArgument(kDefaultSoundBitrate);
}

std::string videoBitrateArgument(const std::string& videoBitrate) {
    for (const char* known : kVideoBitrates)
        if (videoBitrate == known) return videoBitrate;
    return kDefaultVideoBitrate;
}

namespace {

std::vector<std::string> commonArguments(const ExportSettings& settings,
                                         const std::string& source) {
    return {"-i",  source,
            "-ab", soundBitrateArgument(settings.soundBitrate),
            "-ac", settings.soundChannels == 1 ? "1" : "2"};
}

} // namespace

std::vector<std::string> soundArguments(const ExportSettings& settings, const std::string& source,
                                        const std::string& output) {
    std::vector<std::string> args = commonArguments(settings, source);
    args.insert(args.end(), {"-y", output});
    return args;
}

std::vector<std::string> videoArguments(const ExportSettings& settings, const std::string& source,
                                        const std::string& width, const std::string& height,
                                        const std::string& output) {
    std::vector<std::string> args = commonArguments(settings, source);
    args.insert(args.end(), {"-b", videoBitrateArgument(settings.videoBitrate)});
    // Without both sizes the list keeps its length: the two size elements become "-y".
    if (!width.empty() && !height.empty())
        args.insert(args.end(), {"-s", width + "x" + height});
    else
        args.insert(args.end(), {"-y", "-y"});
    args.insert(args.end(), {"-y", output});
    return args;
}

std::string mediaFolderOf(const std::string& imagePath) {
    return pageFolderOf(imagePath) + "/qiv_zarim/";
}

std::vector<MediaStep> planMediaPass(const project::RegionAttributes& attrs,
                                     const std::string& imagePath, const ExportSettings& settings) {
    return Planner(settings, imagePath).plan(attrs);
}

std::vector<MediaStep> planCopySteps(const CopyWork& work) {
    std::vector<MediaStep> steps;
    if (!work.picture) return steps;
    // One step a width, named by its JPEG, for every width with a copy missing: a copy on disk
    // is named after the picture's content, so it is the one wanted. Widest first: the longest
    // work starts first, so the pool's slots end together.
    for (auto copy = work.plan.copies.rbegin(); copy != work.plan.copies.rend(); ++copy) {
        if (common::fileExists(work.pageFolder + "/" + copy->path)) continue;
        std::string jpeg;
        for (const PictureCopy& c : work.plan.copies)
            if (c.width == copy->width && c.format == CopyFormat::Jpeg)
                jpeg = work.pageFolder + "/" + c.path;
        if (steps.empty() || steps.back().output != jpeg)
            steps.push_back({MediaStep::Resize, work.imagePath, jpeg, {}});
    }
    return steps;
}

bool runMediaPass(const project::RegionAttributes& attrs, const std::string& imagePath,
                  const ExportSettings& settings, ConverterPool& pool, PublishReporter& reporter,
                  const ProgressCallback& progress, const CopyWork* copies) {
    std::vector<MediaStep> steps;
    if (copies) steps = planCopySteps(*copies);
    std::vector<MediaStep> media = planMediaPass(attrs, imagePath, settings);
    steps.insert(steps.end(), std::make_move_iterator(media.begin()),
                 std::make_move_iterator(media.end()));
    const int total = int(std::count_if(steps.begin(), steps.end(), [](const MediaStep& s) {
        return s.kind == MediaStep::Convert || s.kind == MediaStep::Resize;
    }));
    return Executor(settings, pool, reporter, progress, total, copies).run(steps);
}

} // namespace publish
