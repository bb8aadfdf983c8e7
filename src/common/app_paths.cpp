/*
 * Decides where the program reads its data and writes the user's files, and makes the user's
 * folders for an installed layout. resolveAppPaths starts from the portable layout beside the
 * executable. Unless the data sits there and that folder is writable, it rewrites the data paths
 * to the found data folder and the writable paths to the user's config, data and cache folders.
 * prepareUserFolders then creates those folders and fills each new library from its sample through
 * seedLibrary. oggenc and ffmpeg search the file system on each call; nothing here keeps state
 * between calls.
 */
#include "common/app_paths.h"

#include "common/helpers.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace common {

namespace {

namespace fs = std::filesystem;

bool isFolder(const std::string& path) {
    std::error_code error;
    // The error code keeps a missing or unreadable path from throwing; such a path counts as no
    // folder.
    return fs::is_directory(fs::u8path(path), error);
}

bool isExecutableFile(const std::string& path) {
    std::error_code error;
    // Needs both a regular file (links followed) and execute permission for the current user, so a
    // folder with its x bit set is turned away by the first test.
    return fs::is_regular_file(fs::u8path(path), error) && ::access(path.c_str(), X_OK) == 0;
}

// "PREFIX/share/qiv-zarim-editor" for an `exeDir` of "PREFIX/bin"; empty for any other folder.
std::string installedDataDir(const std::string& exeDir) {
    // Example: "/usr/bin" gives "/usr/share/qiv-zarim-editor" and a bare "/bin" gives
    // "/share/qiv-zarim-editor"; "/usr/sbin" gives empty, since its last four characters are
    // "sbin".
    const std::string bin = "/bin";
    if (exeDir.size() < bin.size() ||
        exeDir.compare(exeDir.size() - bin.size(), bin.size(), bin) != 0)
        return {};
    return exeDir.substr(0, exeDir.size() - bin.size()) + "/share/" + kAppFolderName;
}

// Copies the files of `from` into a new folder `to` (created with its parents); when `from`
// is missing the library starts empty.
Status seedLibrary(const std::string& from, const std::string& to) {
    const fs::path target = fs::u8path(to);
    std::error_code error;
    // An existing library, even an emptied one, is never seeded again.
    if (fs::exists(target, error)) return Status::success();
    const fs::path partial = fs::u8path(to + ".part");
    // Leftovers of an interrupted earlier start are removed first, so the copy begins in an empty
    // folder.
    fs::remove_all(partial, error);
    fs::create_directories(partial, error);
    if (!error && isFolder(from))
        fs::copy(fs::u8path(from), partial, fs::copy_options::recursive, error);
    // The rename makes the whole library appear in one step; an error from creating, copying or
    // renaming arrives here and the partial folder is removed.
    if (!error) fs::rename(partial, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
        return Status::failure(to + ": " + error.message());
    }
    return Status::success();
}

// The read-only data: templates, help, the sample project and the samples of both libraries.
void readDataFrom(AppPaths& p, const std::string& dataDir) {
    p.dataDir = dataDir;
    p.templateDir = dataDir + "/template";
    p.helpDir = dataDir + "/help";
    p.sampleDir = dataDir + "/sample";
    p.samplePicturesDir = dataDir + "/pictures";
    p.sampleSoundsDir = dataDir + "/sounds";
}

} // namespace

bool folderWritable(const std::string& folder) {
    // Creating a file needs write permission, and reaching the folder's entries needs search (X)
    // permission as well.
    return isFolder(folder) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

AppPaths AppPaths::portable(const std::string& exeDir) {
    AppPaths p;
    p.layout = Layout::Portable;
    p.exeDir = exeDir;
    readDataFrom(p, exeDir);
    p.settingsFile = exeDir + "/Qiv_Zarim_Editor.ini";
    p.picturesDir = p.samplePicturesDir;
    p.soundsDir = p.sampleSoundsDir;
    p.workDir = exeDir;
    p.toolDir = exeDir;
    return p;
}

AppPaths resolveAppPaths(const std::string& exeDir, const UserFolders& user,
                         const std::function<bool(const std::string&)>& writable) {
    std::string dataDir = exeDir;
    if (!isFolder(exeDir + "/template")) {
        const std::string shared = installedDataDir(exeDir);
        if (!shared.empty() && isFolder(shared + "/template")) dataDir = shared;
    }
    AppPaths p = AppPaths::portable(exeDir);
    // Set before the portable return, so a portable run also keeps journals when the state folder
    // is known.
    if (!user.state.empty()) p.recoveryDir = user.state + "/" + kAppFolderName + "/recovery";
    // Example: a writable exeDir holding "template/" returns here; a read-only one goes on with
    // dataDir still equal to exeDir and becomes Installed, reading its data beside the executable.
    if (dataDir == exeDir && writable(exeDir)) return p;

    p.layout = Layout::Installed;
    // Rewrites every data path that portable() set; exeDir keeps the executable's folder.
    readDataFrom(p, dataDir);
    const std::string config = user.config + "/" + kAppFolderName;
    const std::string data = user.data + "/" + kAppFolderName;
    p.settingsFile = config + "/Qiv_Zarim_Editor.ini";
    p.picturesDir = data + "/pictures";
    p.soundsDir = data + "/sounds";
    p.workDir = user.cache + "/" + kAppFolderName;
    // A portable folder may carry its own encoder; an installed program uses the system's.
    p.toolDir = dataDir == exeDir ? exeDir : std::string();
    return p;
}

Status prepareUserFolders(const AppPaths& paths) {
    if (paths.layout == Layout::Portable) return Status::success();
    // Each folder on its own: one that cannot be made keeps none of the others from being made.
    std::vector<std::string> failures;
    std::error_code error;
    fs::create_directories(fs::u8path(directoryOf(paths.settingsFile)), error);
    if (error) failures.push_back(directoryOf(paths.settingsFile) + ": " + error.message());
    const fs::path work = fs::u8path(paths.workDir);
    error.clear();
    fs::create_directories(work, error);
    // owner_all with replace gives the work folder mode 0700, whatever the umask made it.
    if (!error) fs::permissions(work, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) failures.push_back(paths.workDir + ": " + error.message());
    if (Status s = seedLibrary(paths.samplePicturesDir, paths.picturesDir); !s)
        failures.push_back(s.message());
    if (Status s = seedLibrary(paths.sampleSoundsDir, paths.soundsDir); !s)
        failures.push_back(s.message());
    if (failures.empty()) return Status::success();
    // One line per failure, in the order the folders were tried.
    std::string message = failures.front();
    for (std::size_t i = 1; i < failures.size(); ++i)
        message += "\n" + failures[i];
    return Status::failure(message);
}

std::string AppPaths::oggenc() const {
    if (!toolDir.empty() && isExecutableFile(toolDir + "/oggenc")) return toolDir + "/oggenc";
    const std::string onPath = findOnPath("oggenc");
    return onPath.empty() ? std::string("oggenc") : onPath;
}

std::string AppPaths::ffmpeg() const {
    return findOnPath("ffmpeg");
}

std::string userFolder(const char* xdgValue, const std::string& home, const char* underHome) {
    if (xdgValue && xdgValue[0] == '/') return xdgValue;
    // Example: a relative XDG_CONFIG_HOME "conf" with home "/home/u" and ".config" gives
    // "/home/u/.config"; an empty home or a null underHome gives empty.
    return home.empty() || !underHome ? std::string() : home + "/" + underHome;
}

std::string findOnPath(const std::string& name) {
    const char* env = std::getenv("PATH");
    if (!env) return {};
    const std::string paths(env);
    std::size_t start = 0;
    // The "<=" lets the piece after a trailing ':' be read. Example: PATH "/usr/bin:" tries
    // "/usr/bin/name" and then "./name", since an empty piece means the current folder; an empty
    // PATH tries only "./name".
    while (start <= paths.size()) {
        std::size_t end = paths.find(':', start);
        if (end == std::string::npos) end = paths.size();
        std::string dir = paths.substr(start, end - start);
        if (dir.empty()) dir = ".";
        const std::string candidate = dir + "/" + name;
        if (isExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

} // namespace common
