#include "publish/media_pass.h"

#include "common/file_io.h"
#include "common/fnv_hash.h"
#include "common/helpers.h"
#include "project/region_attributes.h"
#include "publish/converter_pool.h"
#include "publish/export_settings.h"
#include "publish/publisher.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace publish {

namespace {

// Whether a file is there (a folder is not) and when it was last written.
struct FileStamp {
    bool exists = false;
    timespec modified{};

    static FileStamp of(const std::string& path) {
        FileStamp stamp;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return stamp;
        stamp.exists = true;
        stamp.modified = st.st_mtim;
        return stamp;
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

constexpr const char* kPartPrefix = ".qz-part-";

// What a copy is made from, as the media folder's record keeps it: a hash of the source's path
// (the record is published with the page; paths stay private), its size, modification time
// and inode. Empty when the source cannot be read.
std::string madeFromOf(const std::string& source) {
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0) return {};
    char text[96];
    std::snprintf(text, sizeof text, " %lld %lld.%09ld %llu", static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), long(st.st_mtim.tv_nsec),
                  static_cast<unsigned long long>(st.st_ino));
    return common::hex16(common::fnv1a64(source)) + text;
}

// The media folder's record: one line per output, "NAME<TAB>MADE-FROM".
class MadeFromRecord {
  public:
    explicit MadeFromRecord(std::string folder) : m_path(std::move(folder) + kMadeFromFile) {
        std::string bytes;
        if (!common::readFileBytes(m_path, bytes)) return;
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            std::size_t end = bytes.find('\n', pos);
            if (end == std::string::npos) end = bytes.size();
            const std::string line = bytes.substr(pos, end - pos);
            if (const std::size_t tab = line.find('\t'); tab != std::string::npos)
                m_lines[line.substr(0, tab)] = line.substr(tab + 1);
            pos = end + 1;
        }
    }
    const std::string* find(const std::string& name) const {
        const auto it = m_lines.find(name);
        return it == m_lines.end() ? nullptr : &it->second;
    }
    void set(const std::string& name, const std::string& madeFrom) {
        if (madeFrom.empty())
            m_lines.erase(name);
        else
            m_lines[name] = madeFrom;
    }
    // Writes the record when it changed; a record that cannot be written only costs
    // conversions done again, so that is deliberately not reported.
    void save() {
        std::string bytes;
        for (const auto& [name, madeFrom] : m_lines)
            bytes += name + "\t" + madeFrom + "\n";
        if (bytes == m_saved) return;
        if (common::writeFileAtomically(m_path, bytes)) m_saved = bytes;
    }

  private:
    std::string m_path;
    std::map<std::string, std::string> m_lines;
    std::string m_saved;
};

// One character of a file name as a disk that ignores letter case compares it: the upper and
// lower case of ASCII, Latin-1 and Cyrillic letters are one.
std::vector<std::uint32_t> foldedName(const std::string& name) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < name.size();) {
        const auto b = std::uint8_t(name[i]);
        std::uint32_t c = b;
        std::size_t n = 1;
        if (b >= 0xC0 && b < 0xE0 && i + 1 < name.size()) {
            c = ((b & 0x1Fu) << 6) | (std::uint8_t(name[i + 1]) & 0x3Fu);
            n = 2;
        }
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
            (c >= 0x410 && c <= 0x42F))
            c += 0x20;
        else if (c >= 0x400 && c <= 0x40F)
            c += 0x50;
        out.push_back(c);
        i += n;
    }
    return out;
}

// One walk over the table, deciding what a pass one run after another would do, as if every
// copy and run succeeded: an output written earlier in the walk counts as there and new.
class Planner {
  public:
    Planner(const ExportSettings& settings, const std::string& imagePath, MadeFromRecord& record)
        : m_settings(settings), m_folder(mediaFolderOf(imagePath)),
          m_hasConverter(common::fileExists(settings.ffmpegPath)), m_record(record) {}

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

    // With rewriting off an output is kept when it is there and was made from the source as it
    // is now: a source replaced under the same name, whatever its date, is converted again. An
    // output the record does not know is judged by the dates once, and recorded when kept.
    bool upToDate(const std::string& output, const std::string& source) {
        if (m_written.count(output) > 0) return true;
        const FileStamp out = FileStamp::of(output);
        if (!out.exists) return false;
        const std::string name = common::fileNameOf(output);
        const std::string madeFrom = madeFromOf(source);
        if (const std::string* known = m_record.find(name)) {
            if (*known != madeFrom) return false;
        } else if (olderThan(out.modified, FileStamp::of(source).modified)) {
            return false;
        } else {
            m_record.set(name, madeFrom);
        }
        // Kept: later references to the same output find it there, as the first one left it.
        m_written.insert(output);
        return true;
    }

    void add(MediaStep step) {
        m_written.insert(step.output);
        m_steps.push_back(std::move(step));
    }

    const ExportSettings& m_settings;
    const std::string m_folder;
    const bool m_hasConverter;
    MadeFromRecord& m_record;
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
             const ProgressCallback& progress, int total, const std::string& folder,
             MadeFromRecord& record, const CopyWork* copies)
        : m_settings(settings), m_pool(pool), m_reporter(reporter), m_progress(progress),
          m_total(total), m_folder(folder), m_record(record), m_copies(copies) {}

    // False when cancelled.
    bool run(const std::vector<MediaStep>& steps) {
        removePartials();
        for (const MediaStep& step : steps) {
            if (m_pool.cancelRequested()) break;
            if (step.kind == MediaStep::Missing) {
                m_reporter.info("Нет файла " + step.source + "!");
            } else if (step.kind == MediaStep::MakeFolder) {
                if (!makeFolder(step.output)) break;
            } else if (step.kind == MediaStep::Copy) {
                if (!waitUntil([&] { return !conflicts(step); })) break;
                // A failed copy is deliberately not reported; the pass goes on with the next item.
                const std::string madeFrom = madeFromOf(step.source);
                if (common::copyFileBytes(step.source, step.output)) {
                    m_record.set(common::fileNameOf(step.output), madeFrom);
                    m_record.save();
                }
            } else { // Convert, Resize
                const int capacity = m_pool.capacity();
                if (!waitUntil(
                        [&] { return int(m_running.size()) < capacity && !conflicts(step); }))
                    break;
                start(step);
            }
        }
        waitUntil([&] { return m_running.empty(); });
        m_record.save();
        if (!m_pool.cancelRequested()) return true;

        for (const RunEnd& end : m_pool.stopAll())
            finish(end);
        // What the stopped runs had begun to write is unfinished; their outputs stay as they were.
        for (const Running& r : m_running)
            ::unlink(r.partial.c_str());
        m_running.clear();
        m_reporter.info("Публикация прервана: преобразовано " + std::to_string(m_finished) +
                        " из " + std::to_string(m_total) + ".");
        return false;
    }

  private:
    struct Running {
        int id = -1;
        ConversionRun run;
        std::string partial;  // what the run writes; none for a picture copy
        std::string madeFrom; // the source as the run started
        // A picture copy's failure, written by its task before it ends; null for a run.
        std::shared_ptr<std::string> copyError;
    };

    // What runs of a pass that was killed left half-written.
    void removePartials() const {
        DIR* dir = ::opendir(m_folder.c_str());
        if (!dir) return;
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name).rfind(kPartPrefix, 0) == 0)
                names.push_back(entry->d_name);
        ::closedir(dir);
        for (const std::string& name : names)
            ::unlink((m_folder + name).c_str());
    }

    bool makeFolder(const std::string& folder) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!ec && std::filesystem::is_directory(folder, ec)) return true;
        // Nothing of the pass could be written: say so once and end the pass.
        m_reporter.error("Не удалось создать папку \"" + folder + "\": " + ec.message());
        return false;
    }

    bool conflicts(const MediaStep& step) const {
        // On a disk that ignores letter case, "Bell.mp3" and "bell.mp3" are one file.
        return std::any_of(m_running.begin(), m_running.end(), [&](const Running& r) {
            return sameNameIgnoringCase(r.run.output, step.output) ||
                   sameNameIgnoringCase(r.run.output, step.source) ||
                   sameNameIgnoringCase(r.run.source, step.output);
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
        Running r{-1, {step.source, step.output}, {}, {}, {}};
        if (step.kind == MediaStep::Resize) {
            // Each copy is written whole under its own name by the task.
            r.copyError = std::make_shared<std::string>();
            r.id = m_pool.startTask(copyTask(step.output, r.copyError));
        } else {
            r.partial = partialOutputOf(step.output);
            r.madeFrom = madeFromOf(step.source);
            // The output is the last argument; the run writes the partial file in its place.
            std::vector<std::string> args = step.args;
            assert(!args.empty() && args.back() == step.output);
            args.back() = r.partial;
            ::unlink(r.partial.c_str()); // a stale one a killed run may still be writing
            r.id = m_pool.start(m_settings.ffmpegPath, args);
        }
        if (r.id < 0) {
            // Could not be started: a failed run, not reported.
            ::unlink(r.partial.c_str());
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
        if (r.copyError) {
            // The first copy that fails is told; the others would most likely say the same.
            if (end.status != 0 && !r.copyError->empty() && !m_pool.cancelRequested() &&
                !m_copyFailureTold) {
                m_reporter.error(*r.copyError);
                m_copyFailureTold = true;
            }
        } else if (end.status == 0 && std::rename(r.partial.c_str(), r.run.output.c_str()) == 0) {
            // A failed run is not reported; what it had begun to write never takes the place of
            // the output (with rewriting off it would pass for a finished copy for good).
            m_record.set(common::fileNameOf(r.run.output), r.madeFrom);
            m_record.save();
        } else {
            ::unlink(r.partial.c_str());
        }
        ++m_finished;
        report(&r.run);
    }

    // Makes the copies of the width whose JPEG is `output` on the pool's thread; a failure is
    // left in `error` for this thread to report once the task has ended.
    ConverterPool::Task copyTask(const std::string& output, std::shared_ptr<std::string> error) {
        std::vector<PictureCopy> copies;
        int width = 0;
        for (const PictureCopy& c : m_copies->plan.copies)
            if (m_copies->pageFolder + "/" + c.path == output) width = c.width;
        for (const PictureCopy& c : m_copies->plan.copies)
            if (c.width == width && !common::fileExists(m_copies->pageFolder + "/" + c.path))
                copies.push_back(c);
        return [work = m_copies, copies, error](const std::atomic<bool>& stop) {
            const common::Status made =
                makePictureCopies(*work->picture, work->iccProfile, work->pageFolder, copies, stop);
            if (made) return 0;
            *error = made.message();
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
    const std::string m_folder;
    MadeFromRecord& m_record;
    const CopyWork* const m_copies;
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

std::string partialOutputOf(const std::string& output) {
    const std::size_t slash = output.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    return output.substr(0, name) + kPartPrefix + output.substr(name);
}

bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
    return a == b || foldedName(a) == foldedName(b);
}

std::vector<MediaStep> planMediaPass(const project::RegionAttributes& attrs,
                                     const std::string& imagePath, const ExportSettings& settings) {
    MadeFromRecord record(mediaFolderOf(imagePath));
    return Planner(settings, imagePath, record).plan(attrs);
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
    const std::string folder = mediaFolderOf(imagePath);
    MadeFromRecord record(folder);
    std::vector<MediaStep> steps;
    if (copies) steps = planCopySteps(*copies);
    std::vector<MediaStep> media = Planner(settings, imagePath, record).plan(attrs);
    steps.insert(steps.end(), std::make_move_iterator(media.begin()),
                 std::make_move_iterator(media.end()));
    const int total = int(std::count_if(steps.begin(), steps.end(), [](const MediaStep& s) {
        return s.kind == MediaStep::Convert || s.kind == MediaStep::Resize;
    }));
    return Executor(settings, pool, reporter, progress, total, folder, record, copies).run(steps);
}

} // namespace publish
