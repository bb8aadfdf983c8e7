/*
 * Publishes a loaded picture project: it commits pending edits, writes the map and attribute
 * files, builds the data script, fills the page and script templates into files beside the
 * picture, copies the style sheet and runs the optional media pass. Each step's status goes
 * through reportFailure, so the first failure is reported once and ends the sequence, leaving the
 * files from earlier steps in place. The page is written before the media pass from a plan that
 * may name sized copies. It is written again without them when any copy is missing afterwards.
 */
#include "publish/publisher.h"

#include "common/file_io.h"
#include "common/helpers.h"
#include "project/attribute_file.h"
#include "project/map_file.h"
#include "project/project_state.h"
#include "publish/data_script.h"
#include "publish/page_template.h"
#include "publish/picture_copies.h"

#include <algorithm>

namespace publish {

namespace {

// Returns true when `status` failed, after passing its message to the reporter. Chaining calls
// with || therefore stops at the first failing step, and the later steps never run.
bool reportFailure(const common::Status& status, PublishReporter& reporter) {
    if (status) return false;
    reporter.error(status.message());
    return true;
}

} // namespace

std::string pageFolderOf(const std::string& imagePath) {
    // directoryOf gives the whole path when there is no folder part; the page then belongs in
    // the current folder, not inside a folder named after the picture.
    if (imagePath.find('/') == std::string::npos) return ".";
    return common::directoryOf(imagePath);
}

std::string pageNameOf(const std::string& imagePath) {
    return common::fileNameOf(project::projectBaseOf(imagePath));
}

bool publishProject(project::ProjectState& state, const PublishOptions& options,
                    const PublishHooks& hooks, PublishReporter& reporter) {
    if (!state.imageLoaded) {
        reporter.info("Нечего сохранять!");
        return false;
    }
    // Runs before any file is written, so whatever it commits is already in the state that the
    // files are built from.
    if (hooks.commitPendingEdits) hooks.commitPendingEdits();

    const std::string mapPath = project::mapFilePath(state.imagePath);
    if (reportFailure(project::setAsideUnreadable(state, mapPath), reporter) ||
        reportFailure(project::writeMapFile(mapPath, state.colorMap), reporter))
        return false;

    // Runs after the map file and before the attribute file and data script are built, so whatever
    // it stores can reach both of them.
    if (hooks.storeBackgroundMusic) hooks.storeBackgroundMusic();

    const std::string attrPath = project::attributeFilePath(state.imagePath);
    if (reportFailure(project::setAsideUnreadable(state, attrPath), reporter) ||
        reportFailure(project::writeAttributeFile(attrPath, state.myAttrs), reporter))
        return false;

    const std::string data =
        BuildDataScript(state.myAttrs, state.imageWidth, state.imageHeight, state.colorMap);

    const std::string folder = pageFolderOf(state.imagePath);
    const std::string fileName = common::fileNameOf(state.imagePath);
    const std::string name = pageNameOf(state.imagePath);

    CopyWork copies;
    copies.imagePath = state.imagePath;
    copies.picture = &state.sourceImage;
    copies.pageFolder = folder;
    // Sized copies are planned only when there is a media pass. Without one, the plan carries just
    // the picture's size and no copies, so the page shows the picture itself. The colour profile
    // is read only when there is a copy to make.
    if (hooks.mediaPass) {
        copies.plan = planPictureCopies(state.imagePath, name, state.imageWidth, state.imageHeight);
        if (!copies.plan.copies.empty()) copies.iccProfile = readColourProfile(state.imagePath);
    } else {
        copies.plan.width = state.imageWidth;
        copies.plan.height = state.imageHeight;
    }

    PageTemplate page;
    if (reportFailure(readTemplate(options.templateDir + "/index.html", page), reporter))
        return false;
    const std::string pagePath = folder + "/" + name + ".html";
    // Captures the template and the names by reference, so the page can be written twice from
    // different plans with the same text and path.
    auto writePage = [&](const CopyPlan& plan) {
        return common::writeFileAtomically(
            pagePath, encodeTemplateOutput(fillPageTemplate(page.text, fileName, name,
                                                            pictureMarkup(plan, fileName, name)),
                                           page.encoding));
    };
    if (reportFailure(writePage(copies.plan), reporter)) return false;

    PageTemplate script;
    if (reportFailure(readTemplate(options.templateDir + "/index.js", script), reporter))
        return false;
    std::string effect;
    if (reportFailure(BuildEffectScript(options.effect, state.sourceImage, effect), reporter))
        return false;
    if (reportFailure(
            common::writeFileAtomically(
                folder + "/zarm_" + name + ".js",
                encodeTemplateOutput(fillScriptTemplate(script.text, fileName, name, data, effect),
                                     script.encoding)),
            reporter))
        return false;

    // A missing or uncopyable style sheet is deliberately not reported: the page still works.
    (void)common::copyFileBytes(options.templateDir + "/qiv_zarim.css", folder + "/qiv_zarim.css");

    const bool passEnded = !hooks.mediaPass || hooks.mediaPass(reporter, copies);
    // A page must never point at a copy that is not there: it shows the picture itself then.
    const bool copiesMade = std::all_of(
        copies.plan.copies.begin(), copies.plan.copies.end(),
        [&](const PictureCopy& c) { return common::fileExists(folder + "/" + c.path); });
    // Whole copies of this picture stay for the next save, whether the page uses them or not.
    tidyPictureCopies(folder, name, copies.plan);
    // std::all_of on an empty plan is true, so a page without copies is never written twice. A
    // missing copy clears the list and rewrites the page to show the picture itself.
    if (!copiesMade) {
        copies.plan.copies.clear();
        if (reportFailure(writePage(copies.plan), reporter)) return false;
    }
    // Checked after the rewrite, so a stopped pass still leaves a page that points at no missing
    // copy.
    if (!passEnded) return false;

    reporter.info("Данные сохранены!");
    return true;
}

} // namespace publish
