/*
 * Opens a picture as a project: decodes it, then loads its map file and attribute file into the
 * shared state, gathering warnings and errors instead of failing. Only a picture that cannot be
 * decoded stops the opening, and then `state` is left untouched. Files that exist but cannot be
 * read are listed in unreadableFiles, so that setAsideUnreadable moves them aside before a save.
 */
#include "project/project_loader_qt.h"

#include "common/file_io.h"
#include "project/attribute_file.h"
#include "project/picture_decoder_qt.h"

namespace project {

namespace {

std::string keptAsideNote(const std::string& path) {
    return "\nПри сохранении файл будет сохранён как \"" + unreadableKeepPath(path) + "\".";
}

} // namespace

OpenOutcome openProject(const std::string& path, ProjectState& state) {
    OpenOutcome outcome;
    common::Raster picture;
    int orientation = 1;
    outcome.status = decodePicture(path, picture, &orientation);
    if (!outcome.status) return outcome;

    state.imagePath = path;
    state.imageLoaded = true;
    state.imageWidth = picture.width();
    state.imageHeight = picture.height();
    state.sourceImage = std::move(picture);
    state.displayImage = common::Raster(state.imageWidth, state.imageHeight);

    std::vector<std::string> unreadable;
    const std::string mapPath = mapFilePath(path);
    state.orientation = orientation;
    state.mapFileAtOpening.reset();
    OpenedMap opened;
    // A map file that exists but cannot be read is flagged here. mapFileAtOpening then stays empty
    // and openedMap is skipped.
    if (common::fileExists(mapPath)) {
        std::string bytes;
        if (common::Status s = common::readFileBytes(mapPath, bytes); !s) {
            opened.warnings.push_back(s.message() +
                                      "\nКарта областей не прочитана, начата пустая карта.");
            opened.unreadable = true;
        } else {
            state.mapFileAtOpening = std::move(bytes);
        }
    }
    if (!opened.unreadable)
        opened = openedMap(state.mapFileAtOpening, mapPath, orientation, state.imageWidth,
                           state.imageHeight);
    for (std::string& warning : opened.warnings)
        outcome.warnings.push_back(std::move(warning));
    if (opened.unreadable) {
        // back() exists here, because every path that sets unreadable pushes a warning first.
        outcome.warnings.back() += keptAsideNote(mapPath);
        unreadable.push_back(mapPath);
        opened.map = common::Raster(state.imageWidth, state.imageHeight);
    }
    state.colorMap = std::move(opened.map);

    state.myAttrs.clearAll();
    const std::string attrPath = attributeFilePath(path);
    if (common::fileExists(attrPath)) {
        if (common::Status s = readAttributeFile(attrPath, state.myAttrs); !s) {
            // Cleared again so that a partly read table is not kept.
            state.myAttrs.clearAll();
            outcome.errors.push_back(s.message() + keptAsideNote(attrPath));
            unreadable.push_back(attrPath);
        }
    }
    state.unreadableFiles = std::move(unreadable);
    return outcome;
}

} // namespace project
