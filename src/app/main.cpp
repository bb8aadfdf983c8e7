// Start-up: the headless publishing mode, or the application with all its windows.
#include "app/command_line_qt.h"
#include "app/editor_main_qt.h"

int main(int argc, char** argv) {
    if (app::isHeadlessPublish(argc, argv)) return app::runHeadlessPublish(argc, argv);
    return app::runEditor(argc, argv);
}
