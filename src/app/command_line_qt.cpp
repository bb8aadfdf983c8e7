/*
 * Runs publishing without a display when "--publish" appears among the arguments. It parses the
 * picture path and the effect options, opens the project with the same loader the editor uses, and
 * settles the background music values. It then hands the project to publishProject with a console
 * reporter and a media pass whose conversions run through a cancellable process runner. A
 * termination signal cancels that runner. The exit code is 0 on success, 2 on bad arguments, 1 on
 * failure and 130 when a signal cut publishing short.
 */
#include "app/command_line_qt.h"

#include "app/signal_quit_qt.h"
#include "app/window_hooks_qt.h"
#include "common/app_paths_qt.h"
#include "editors/music_volume.h"
#include "project/project_loader_qt.h"
#include "publish/export_settings.h"
#include "publish/process_runner_qt.h"
#include "publish/publisher.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <string>

namespace app {

namespace {

// Only info goes to stdout. Errors and conversion progress lines go to stderr, so stdout carries
// nothing but the publisher's own informational messages.
class ConsoleReporter : public publish::PublishReporter {
  public:
    void info(const std::string& message) override { std::printf("%s\n", message.c_str()); }
    void error(const std::string& message) override {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
    void progress(const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); }
};

// Prints the given problem above the usage line. It returns 2, the exit code used for bad
// arguments.
int usage(const char* problem) {
    std::fprintf(stderr,
                 "%s\nUsage: qiv-zarim-editor --publish PICTURE [--no-effect] "
                 "[--effect-grid MMxNN] [--effect-depth N]\n",
                 problem);
    return 2;
}

// Accepts only 1 to 6 ASCII digits, so std::stoi can neither throw nor overflow. For example "050"
// gives 50, while "", "-5", "5a" and "1234567" fail. out is assigned before the range check, so a
// false return may leave an out-of-range value in it.
bool parseWhole(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::stoi(text);
    return out >= low && out <= high;
}

} // namespace

bool isHeadlessPublish(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--publish") == 0) return true;
    return false;
}

int runHeadlessPublish(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::string picture;
    publish::EffectSettings effect;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options that take a value need one more argument after them. "--publish" as the last
        // argument therefore falls through to the unknown-argument branch.
        const bool hasValue = i + 1 < argc;
        if (arg == "--publish" && hasValue) {
            picture = argv[++i];
        } else if (arg == "--no-effect") {
            effect.enabled = false;
        } else if (arg == "--effect-grid" && hasValue) {
            const std::string grid = argv[++i];
            // The text is split at its first 'x'. "24x40" gives MM 24 and NN 40. "24x" fails
            // because its second part is empty, and "5x40" fails the range. Both numbers are
            // stored back as decimal strings.
            const auto x = grid.find('x');
            int mm = 0, nn = 0;
            if (x == std::string::npos || !parseWhole(grid.substr(0, x), 10, 100, mm) ||
                !parseWhole(grid.substr(x + 1), 10, 100, nn))
                return usage("--effect-grid takes MMxNN with MM and NN from 10 to 100");
            effect.mm = std::to_string(mm);
            effect.nn = std::to_string(nn);
        } else if (arg == "--effect-depth" && hasValue) {
            if (!parseWhole(argv[++i], 1, 20, effect.depth))
                return usage("--effect-depth takes a whole number from 1 to 20");
        } else {
            // Any other argument ends the run with code 2, and so does a value-taking option with
            // nothing after it.
            return usage(("Unknown or incomplete argument: " + arg).c_str());
        }
    }
    // When "--publish" is given more than once, the last picture wins.
    if (picture.empty()) return usage("No picture given");

    const common::AppPaths paths = common::appPathsOfThisRun();
    const publish::ExportSettings settings =
        publish::readSettingsFile(paths.settingsFile, paths.ffmpeg());

    ConsoleReporter reporter;
    project::ProjectState state;
    // A failed open publishes nothing and exits with 1. The loader's errors and warnings are both
    // printed to stderr, and neither of them stops publishing.
    const project::OpenOutcome opened = project::openProject(picture, state);
    if (!opened.status) {
        reporter.error(opened.status.message());
        return 1;
    }
    for (const std::string& message : opened.errors)
        reporter.error(message);
    for (const std::string& message : opened.warnings)
        reporter.error(message);
    // The background values as a fresh program's background music window would leave them after
    // opening the picture and saving it: the volume limited and set on the slider's hundredths,
    // the loop flag "1" or "0".
    editors::settleBackgroundMusic(state.myAttrs);

    publish::PublishOptions options;
    options.templateDir = paths.templateDir;
    options.effect = effect;
    // Ctrl+C (or SIGTERM, SIGHUP) stops the conversions as "Отмена" does in the window.
    publish::QtProcessRunner runner(
        nullptr, [&reporter](const std::string& line) { reporter.progress(line); });
    bool interrupted = false;
    // The handler captures interrupted and runner by reference. Both live until publishProject
    // returns.
    callOnTerminationSignals([&] {
        interrupted = true;
        runner.requestCancel();
    });
    publish::PublishHooks publishHooks;
    publishHooks.mediaPass = [&](publish::PublishReporter& r, const publish::CopyWork& copies) {
        return hooks::runMediaPass(state, settings, runner, r, copies);
    };
    if (publish::publishProject(state, options, publishHooks, reporter)) return 0;
    // Returns 130 only when a signal arrived and publishing did not complete. Any other failure
    // returns 1.
    return interrupted ? 130 : 1;
}

} // namespace app
