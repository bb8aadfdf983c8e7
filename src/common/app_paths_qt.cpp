#include "common/app_paths_qt.h"

#include <QCoreApplication>
#include <QStandardPaths>

namespace common {

AppPaths appPathsOfThisRun() {
    const auto location = [](QStandardPaths::StandardLocation type) {
        return QStandardPaths::writableLocation(type).toStdString();
    };
    UserFolders user;
    user.config = location(QStandardPaths::GenericConfigLocation);
    user.data = location(QStandardPaths::GenericDataLocation);
    user.cache = location(QStandardPaths::GenericCacheLocation);
    return resolveAppPaths(QCoreApplication::applicationDirPath().toStdString(), user);
}

} // namespace common
