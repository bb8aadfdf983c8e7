#pragma once
// The colour map a project starts with, made from the bytes of its ".map" file as they were at
// opening. Opening a project and recovering unsaved work from its journal both make it here, so
// the same bytes always give the same map.

#include "common/raster.h"

#include <optional>
#include <string>
#include <vector>

namespace project {

// `map` cropped or padded with black to width x height.
common::Raster fitMapToPicture(const common::Raster& map, int width, int height);

struct OpenedMap {
    common::Raster map;
    // For the user: an undecodable file (started black), a map made on the picture's stored
    // sideways form (turned upright), a map of another size (cropped or padded).
    std::vector<std::string> warnings;
    bool unreadable = false; // the file was there but could not be decoded
};

// The map of a `width` x `height` picture shown upright from stored `orientation`, from the map
// file's bytes (`mapFile`; none: black). `mapPath` names the file in messages.
OpenedMap openedMap(const std::optional<std::string>& mapFile, const std::string& mapPath,
                    int orientation, int width, int height);

} // namespace project
