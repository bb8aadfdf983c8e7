/*
 * Turns the bytes of a project's map file into the colour map of an upright picture, with warnings
 * for the user. openedMap decodes the bytes through readMapBytes. It then keeps a map of the
 * picture's size, turns upright a map whose sides match the stored sideways picture, or crops or
 * pads a map of any other size through fitMapToPicture. With no bytes, or with bytes that cannot
 * be decoded, it ends with a new map of the picture's size.
 */
#include "project/opened_map.h"

#include "project/map_file.h"
#include "project/orientation.h"

#include <algorithm>
#include <cstring>

namespace project {

common::Raster fitMapToPicture(const common::Raster& map, int width, int height) {
    common::Raster fitted(width, height);
    // Only the overlap is copied, and the rest keeps the new raster's initial content: a 4x3 map
    // fitted to 6x2 copies 4 pixels from each of 2 rows.
    const int w = std::min(width, map.width()), h = std::min(height, map.height());
    for (int y = 0; y < h; ++y)
        std::memcpy(fitted.row(y), map.row(y), std::size_t(w) * 3);
    return fitted;
}

OpenedMap openedMap(const std::optional<std::string>& mapFile, const std::string& mapPath,
                    int orientation, int width, int height) {
    OpenedMap out;
    common::Raster& map = out.map;
    if (mapFile) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(mapFile->data());
        if (common::Status s = readMapBytes(data, mapFile->size(), map, mapPath); !s) {
            out.warnings.push_back(s.message() +
                                   "\nКарта областей не прочитана, начата пустая карта.");
            out.unreadable = true;
            // Cleared so that the empty check below replaces whatever readMapBytes left behind
            // with a map of the picture's size.
            map = common::Raster();
        } else if (swapsSides(orientation) && width != height && map.width() == height &&
                   map.height() == width) {
            // A map of the picture as stored, on its side: painted before the picture was shown
            // upright. It is turned with the picture, and saved upright from now on.
            map = uprightRaster(map, orientation);
            out.warnings.push_back(
                "Карта областей была нарисована на изображении, лежащем на боку, и повёрнута "
                "вместе с ним. При сохранении карта будет записана в новом положении.");
        } else if (map.width() != width || map.height() != height) {
            out.warnings.push_back("Размеры карты областей (" + std::to_string(map.width()) + "x" +
                                   std::to_string(map.height()) +
                                   ") не совпадают с размерами изображения (" +
                                   std::to_string(width) + "x" + std::to_string(height) +
                                   "). Карта обрезана или дополнена чёрным цветом.");
            map = fitMapToPicture(map, width, height);
        }
    }
    if (map.isEmpty()) map = common::Raster(width, height);
    return out;
}

} // namespace project
