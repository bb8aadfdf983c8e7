/*
 * Builds the four user folders from the XDG variables, falling back under the home folder, and
 * resolves the layout for the running executable's folder.
 */
#include "common/app_paths_qt.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdlib>

namespace common {

AppPaths appPathsOfThisRun() {
    const std::string home = QDir::homePath().toStdString();
    UserFolders user;
    user.config = userFolder(std::getenv("XDG_CONFIG_HOME"), home, ".config");
    user.data = userFolder(std::getenv("XDG_DATA_HOME"), home, ".local/share");
    user.cache = userFolder(std::getenv("XDG_CACHE_HOME"), home, ".cache");
    user.state = userFolder(std::getenv("XDG_STATE_HOME"), home, ".local/state");
    return resolveAppPaths(QCoreApplication::applicationDirPath().toStdString(), user);
}

} // namespace common
