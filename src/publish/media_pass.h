#pragma once
// The media pass of publishing: every sound, video and picture named in the attribute table,
// and the background music, copied or transcoded by ffmpeg into the folder "qiv_zarim" beside
// the page. Runs on the calling thread; the converter runs go on side by side in a pool.

#include "publish/picture_copies.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace common {
class Raster;
}
namespace project {
class RegionAttributes;
}

namespace publish {

class ConverterPool;
struct ExportSettings;
class PublishReporter;

// The settings' bitrates in the order of the export settings window's lists.
inline constexpr std::array<const char*, 7> kSoundBitrates = {"40k",  "64k",  "96k", "128k",
                                                              "192k", "256k", "320k"};
inline constexpr std::array<const char*, 4> kVideoBitrates = {"384k", "512k", "768k", "1024k"};
inline constexpr const char* kDefaultSoundBitrate = "128k";
inline constexpr const char* kDefaultVideoBitrate = "512k";

// One step of the pass. Every step a pass one run after another would take, in its order.
struct MediaStep {
    enum Kind {
        Missing,    // "Нет файла " + source + "!" is shown
        MakeFolder, // the media folder (`output`) is made with its parents
        Copy,       // source copied to output, replacing it
        Convert,    // the converter run with `args`, writing output
        Resize,     // the sized copies of one width of the picture (`source`), made in this
                    // process; `output` names the JPEG, the WebP beside it is made too
    };
    Kind kind = Missing;
    std::string source;
    std::string output;
    std::vector<std::string> args; // after the program name; Convert only

    bool operator==(const MediaStep&) const = default;
};

// The picture's sized copies, made by the pass along with the media.
struct CopyWork {
    std::string imagePath;                   // the picture's file
    const common::Raster* picture = nullptr; // upright; must outlive the pass
    std::string iccProfile;                  // embedded in every copy; may be empty
    std::string pageFolder;
    CopyPlan plan;
};

// The Resize steps of the widths in `work` with a copy not on disk yet, widest first.
std::vector<MediaStep> planCopySteps(const CopyWork& work);

// A converter run of the pass.
struct ConversionRun {
    std::string source; // file being converted
    std::string output; // file being written
};

// Where the pass stands, given each time a run starts or ends.
struct ConversionProgress {
    int finished = 0;                     // runs that have ended so far
    int total = 0;                        // runs the pass plans
    std::vector<ConversionRun> inWork;    // runs going on now, in the order they started
    const ConversionRun* ended = nullptr; // the run that just ended; null when one just started
};
using ProgressCallback = std::function<void(const ConversionProgress&)>;

// The value after "-ab": "128k" → "128000"; an unknown bitrate counts as the default one.
std::string soundBitrateArgument(const std::string& soundBitrate);
// The value after "-b": the setting itself; an unknown bitrate counts as the default one.
std::string videoBitrateArgument(const std::string& videoBitrate);

// Converter arguments after the program name. `width`/`height` empty: no size ("-y" "-y").
std::vector<std::string> soundArguments(const ExportSettings& settings, const std::string& source,
                                        const std::string& output);
std::vector<std::string> videoArguments(const ExportSettings& settings, const std::string& source,
                                        const std::string& width, const std::string& height,
                                        const std::string& output);

// The media folder of the picture at `imagePath`, ending in "/".
std::string mediaFolderOf(const std::string& imagePath);

// What a converter run writes before it has ended well and the file is renamed to `output`: a
// hidden name in the same folder with the same extension (the converter's format follows it).
std::string partialOutputOf(const std::string& output);

// The file in the media folder that records what each copy and conversion was made from (a hash
// of the source's path, its size, modification time to the nanosecond and inode).
inline constexpr const char* kMadeFromFile = ".qz-made-from";

// True when `a` and `b` name one file on a disk that ignores letter case (vfat, exFAT).
bool sameNameIgnoringCase(const std::string& a, const std::string& b);

// The steps of the pass for the picture at `imagePath` over colours 0..rowCount−1, events
// 0..2, then the background music, decided as a pass one run after another decides them when
// every copy and run succeeds. Reads the file system; writes nothing. With a rewrite flag off,
// an existing output is kept when the media folder's record says it was made from the source as
// it is now; an output the record does not know (made before there was one) is kept unless it
// is older than its source.
std::vector<MediaStep> planMediaPass(const project::RegionAttributes& attrs,
                                     const std::string& imagePath, const ExportSettings& settings);

// Plans the pass, with the missing copies of `copies` first when given, and runs it: as many
// converter runs at once as `pool` allows, each started in the plan's order once no run going on
// reads or writes its files (names that differ only in letter case count as one file), so that
// every output ends as a pass one run after another leaves it. A missing source is reported with
// reporter.info("Нет файла …!"). Failed runs and failed copies of media are not reported. A run
// writes under partialOutputOf(output) and its output takes that file's place only when the run
// ended well: a run that fails or is stopped, or a pass killed, leaves the previous output as it
// was. When the pool asks to cancel, the runs going on are stopped, nothing more is started,
// finished outputs stay, and "Публикация прервана: преобразовано n из N." is reported.
// `progress` may be empty. The picture's copies count as runs; the first that fails is reported
// with reporter.error. True when the pass ran to its end.
bool runMediaPass(const project::RegionAttributes& attrs, const std::string& imagePath,
                  const ExportSettings& settings, ConverterPool& pool, PublishReporter& reporter,
                  const ProgressCallback& progress = {}, const CopyWork* copies = nullptr);

} // namespace publish
