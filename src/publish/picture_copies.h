#pragma once
// Sized copies of the picture for the page: JPEG and WebP at a ladder of widths, upright, with
// the picture's colour profile and no other metadata, made from the decoded picture in memory.
// The page lists them so that the browser fetches the smallest copy that is sharp at the size
// it shows. Copies are named after the picture file's content: a picture that changed gets new
// names (no visitor's cache shows an old copy) and one that did not is never made again.
//
// Layout beside the page: "qiv_zarim/sized/NAME/WIDTH-KEY.jpg" and ".webp", NAME the page's
// name, KEY 16 hex digits of the picture file's content and of how copies are made.

#include "common/status.h"

#include <atomic>
#include <string>
#include <vector>

namespace common {
class Raster;
}

namespace publish {

enum class CopyFormat { Jpeg, Webp };

struct PictureCopy {
    int width = 0;
    int height = 0;
    CopyFormat format = CopyFormat::Jpeg;
    std::string path; // relative to the page folder, "/" separated

    bool operator==(const PictureCopy&) const = default;
};

struct CopyPlan {
    int width = 0, height = 0;       // the upright picture
    std::string folder;              // relative to the page folder, ending in "/"
    std::string key;                 // 16 hex digits; empty when the picture could not be read
    std::vector<PictureCopy> copies; // narrowest first, JPEG before WebP of each width
};

// Quality of the copies (0..100), chosen by measurement on photographs: JPEG where more
// quality costs much more size, WebP at the same structural similarity as that JPEG.
inline constexpr int kCopyJpegQuality = 80;
inline constexpr int kCopyWebpQuality = 80;

// Widths of the copies of a picture `width` pixels wide, rising: the ladder's steps below the
// widest copy, never wider than the picture nor than 4096, the widest copy the picture's own
// width up to 4096. Empty for a picture at most 800 pixels wide, which the page sends as it is.
std::vector<int> copyWidths(int width);

// Height of a copy `copyWidth` wide of a picture width × height, at least 1.
int copyHeight(int width, int height, int copyWidth);

// The folder of the copies of page `name`, relative to the page folder, ending in "/".
std::string copyFolderOf(const std::string& name);

// The copies of the picture at `imagePath` (upright size width × height) for page `name`.
// Reads the picture file for its key; one that cannot be read gets no copies (the page then
// shows the picture itself).
CopyPlan planPictureCopies(const std::string& imagePath, const std::string& name, int width,
                           int height);

// The bytes of the colour profile embedded in the picture file; empty when it has none.
std::string readColourProfile(const std::string& imagePath);

// Makes `copies` of `picture` (upright, plan.width × plan.height), all of one width, into
// `pageFolder`: resampled once (area averaging, then Lanczos), encoded in each copy's format
// with `iccProfile` embedded, each written to a temporary file and renamed, so a copy on disk
// is always whole. Stops early with a failure once `stop` is set. Safe to run on several
// threads at once.
common::Status makePictureCopies(const common::Raster& picture, const std::string& iccProfile,
                                 const std::string& pageFolder,
                                 const std::vector<PictureCopy>& copies,
                                 const std::atomic<bool>& stop);

// Removes from `pageFolder`'s copies what no page uses any more: copies of page `plan`'s page
// that are not in the plan, and the copies of pages whose NAME.html is gone. Removes only
// files named as copies are.
void tidyPictureCopies(const std::string& pageFolder, const std::string& name,
                       const CopyPlan& plan);

// The page's picture element: a <picture> with the WebP copies as a <source> and an <img>
// with the JPEG copies, both with `srcset` and `sizes`, the mid-sized JPEG as `src`; without
// copies, an <img> of the picture file itself. Always with width, height and
// fetchpriority="high", id and class "qz-picture", alt `name`.
std::string pictureMarkup(const CopyPlan& plan, const std::string& fileName,
                          const std::string& name);

} // namespace publish
