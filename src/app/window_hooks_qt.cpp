/*
 * Gives other parts of the program free functions that reach the registered windows through
 * windows(). Each function looks its window up and does nothing, or returns false or a default
 * value, when that window is absent. The palette, music, export and brightness windows are shown
 * from here. Attribute edits are refreshed or committed, and colour changes reach the main window.
 * The media pass is wrapped in a function that builds its process runner on each call.
 */
#include "app/window_hooks_qt.h"

#include "app/main_window.h"
#include "app/window_registry.h"
#include "editors/attribute_window.h"
#include "editors/background_music_window.h"
#include "editors/palette_window.h"
#include "project/project_state.h"
#include "project/region_attributes.h"
#include "publish/effect_window.h"
#include "publish/export_settings.h"
#include "publish/export_settings_window.h"
#include "publish/media_pass.h"
#include "publish/process_runner_qt.h"
#include "recorder/recorder_window.h"

namespace app::hooks {

void showPalette() {
    if (editors::TForm4* palette = windows().Form4) {
        palette->show();
        palette->raise();
        palette->activateWindow();
    }
}

// Moving before showing puts the window at (x, y).
void showPaletteAt(int x, int y) {
    if (editors::TForm4* palette = windows().Form4) {
        palette->move(x, y);
        showPalette();
    }
}

void showBackgroundMusic() {
    if (windows().Form9) windows().Form9->exec();
}

void showExportSettings() {
    if (windows().Form10) windows().Form10->exec();
}

void showBrightness() {
    if (windows().Form11) windows().Form11->exec();
}

void refreshAttributes() {
    if (windows().Form8) windows().Form8->N1Click();
}

void commitAttributes() {
    if (windows().Form8) windows().Form8->N2Click();
}

// False tells the caller there is no palette window to select through.
bool selectPaletteColor(int n) {
    if (!windows().Form4) return false;
    windows().Form4->selectColorCell(n);
    return true;
}

void currentColorChanged() {
    if (windows().Form1) windows().Form1->followCurrentColor();
}

void loadBackgroundMusic(const project::RegionAttributes& attrs) {
    if (windows().Form9) windows().Form9->loadBackgroundMusic(attrs);
}

void storeBackgroundMusic(project::RegionAttributes& attrs) {
    if (windows().Form9) windows().Form9->storeBackgroundMusic(attrs);
}

// True when there is no recorder window; otherwise the recorder decides.
bool recorderMayQuit() {
    return !windows().Form7 || windows().Form7->mayQuit();
}

publish::EffectSettings effectSettings() {
    // Without the brightness window the settings are default-constructed.
    if (windows().Form11) return windows().Form11->effectSettings();
    return {};
}

std::function<bool(publish::PublishReporter&, const publish::CopyWork&)>
mediaPass(const publish::ExportSettings& settings, const project::ProjectState& state) {
    // The settings are captured by copy and the state by reference, so the project must outlive
    // the returned function. The runner is created anew, from the main window, each time the
    // function is called.
    return [settings, &state](publish::PublishReporter& reporter, const publish::CopyWork& copies) {
        publish::QtProcessRunner runner(windows().Form1, {});
        return runMediaPass(state, settings, runner, reporter, copies);
    };
}

bool runMediaPass(const project::ProjectState& state, const publish::ExportSettings& settings,
                  publish::QtProcessRunner& runner, publish::PublishReporter& reporter,
                  const publish::CopyWork& copies) {
    // The progress callback forwards each ConversionProgress to the runner's showProgress, and the
    // copies are passed by address.
    return publish::runMediaPass(
        state.myAttrs, state.imagePath, settings, runner, reporter,
        [&runner](const publish::ConversionProgress& p) { runner.showProgress(p); }, &copies);
}

} // namespace app::hooks
