#include "common/app_paths_qt.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdlib>

namespace common {

AppPaths appPathsOfThisRun() {
    const auto location = [](QStandardPaths::StandardLocation type) {
        return QStandardPaths::writableLocation(type).toStdString();
    };
    UserFolders user;
    user.config = location(QStandardPaths::GenericConfigLocation);
    user.data = location(QStandardPaths::GenericDataLocation);
    user.cache = location(QStandardPaths::GenericCacheLocation);
    user.state = userStateFolder(std::getenv("XDG_STATE_HOME"), QDir::homePath().toStdString());
    return resolveAppPaths(QCoreApplication::applicationDirPath().toStdString(), user);
}

} // namespace common
