#pragma once
// The calls from one window into another, in one place. Each is safe while the window it
// needs does not exist (single-window tests, headless publishing): it then does nothing or
// gives the start value.

#include "publish/brightness.h"

#include <functional>
#include <string>

namespace project {
class RegionAttributes;
struct ProjectState;
} // namespace project
namespace publish {
struct ExportSettings;
class PublishReporter;
class QtProcessRunner;
struct CopyWork;
} // namespace publish

namespace app::hooks {

void showPalette();
void showPaletteAt(int x, int y);
void showBackgroundMusic();
void showExportSettings();
void showBrightness();

// The attribute window's refresh (N1Click) and store (N2Click).
void refreshAttributes();
void commitAttributes();

// The palette window selects index n (committing and refreshing the attribute window).
// False when there is no palette window.
bool selectPaletteColor(int n);
// The current colour may have changed: the main window's third view follows it.
void currentColorChanged();

// The background music window's controls from / into the table's three trailing members.
void loadBackgroundMusic(const project::RegionAttributes& attrs);
void storeBackgroundMusic(project::RegionAttributes& attrs);

publish::EffectSettings effectSettings();

// Before the program ends: true unless the recorder holds a recording never saved and the
// user answers "Нет" to leaving without it.
bool recorderMayQuit();

// The media conversion step of publishing for the project in `state` (read when the step
// runs), with a copy of `settings`, over the main window with its progress dialog.
std::function<bool(publish::PublishReporter&, const publish::CopyWork&)>
mediaPass(const publish::ExportSettings& settings, const project::ProjectState& state);
// The pass itself on `runner`, with the picture's `copies`, its progress shown by the runner.
// False when stopped.
bool runMediaPass(const project::ProjectState& state, const publish::ExportSettings& settings,
                  publish::QtProcessRunner& runner, publish::PublishReporter& reporter,
                  const publish::CopyWork& copies);

} // namespace app::hooks
