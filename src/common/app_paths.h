#pragma once
// Where the program reads its data and writes what the user makes. Two layouts:
// - portable: the executable's folder holds "template/" and is writable; everything (settings
//   file, templates, help, libraries, work file, oggenc) lives beside the executable;
// - installed: PREFIX/bin/qiv-zarim-editor with read-only data in PREFIX/share/qiv-zarim-editor
//   (found from the executable's folder, so a staged tree under DESTDIR runs too); the settings
//   file, the libraries and the work file go to the user's own folders, and the external
//   programs come from PATH.
// A read-only portable folder keeps reading its data beside the executable and writes to the
// user's folders like an installed copy. No other part of the program derives these paths.

#include "common/status.h"

#include <functional>
#include <string>

namespace common {

enum class Layout { Portable, Installed };

// The user's folders by the desktop's conventions, without the program's own subfolder
// (for example "~/.config", "~/.local/share", "~/.cache", "~/.local/state").
struct UserFolders {
    std::string config;
    std::string data;
    std::string cache;
    std::string state; // empty: no recovery journals
};

struct AppPaths {
    Layout layout = Layout::Portable;
    std::string exeDir;  // the executable's folder, without a trailing "/"
    std::string dataDir; // read-only data: "template", "help", "sample" and the sample libraries
    std::string templateDir;
    std::string helpDir;
    std::string sampleDir;         // the sample project
    std::string settingsFile;      // "Qiv_Zarim_Editor.ini"
    std::string picturesDir;       // the picture library
    std::string soundsDir;         // the sound library
    std::string samplePicturesDir; // what the picture library starts with on first start
    std::string sampleSoundsDir;   // the same for the sound library
    std::string workDir;           // folder of the recorder's work file "temp.wav"
    std::string toolDir;           // searched for oggenc before PATH; empty: PATH only
    // The recovery journals of unsaved work, one a picture, in the user's state folder for
    // either layout (journals belong to the user, not to a copy of the program); empty: none
    // are kept.
    std::string recoveryDir;

    // Everything beside `exeDir`, as the program always kept it; no recovery journals.
    static AppPaths portable(const std::string& exeDir);

    // The encoder: "oggenc" in `toolDir` when it is an executable there, else the first on
    // PATH, else the bare name (starting it then fails and is reported by the caller).
    std::string oggenc() const;
    // The converter's start value for the settings: the first "ffmpeg" on PATH, or empty.
    std::string ffmpeg() const;
};

// Name of the program's subfolder in the user's folders and in PREFIX/share.
inline constexpr const char* kAppFolderName = "qiv-zarim-editor";

// True when the current user may create files in `folder`.
bool folderWritable(const std::string& folder);

// Decides the layout for an executable in `exeDir`. Portable when `exeDir` holds "template/"
// and is writable; the installed data when `exeDir` is ".../bin" without "template/" and
// "../share/qiv-zarim-editor/template" exists; otherwise the data is read beside the
// executable, and it is portable only when that folder is writable. `writable` decides
// writability (replaceable for tests, since root may write anywhere).
AppPaths resolveAppPaths(const std::string& exeDir, const UserFolders& user,
                         const std::function<bool(const std::string&)>& writable = folderWritable);

// Makes the folders the program writes into: for an installed layout the settings folder, the
// private work folder (only the user may enter it) and the two libraries, each library filled
// with a copy of its sample on first start (when its folder does not exist yet; an emptied
// library stays empty). A library is copied in full under a temporary name and then renamed,
// so an interrupted first start leaves no half library. Each folder is made whether or not the
// others could be; the failure names every one that could not, a line each. Nothing to do for
// a portable layout.
Status prepareUserFolders(const AppPaths& paths);

// A folder of the user's, as the XDG base directory rules give it: `xdgValue` (the value of
// XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME, XDG_STATE_HOME or XDG_RUNTIME_DIR) when it is
// an absolute path, since a relative one is invalid and ignored; else `home`/`underHome`
// (".config", ".local/share", ".cache", ".local/state"; null for the runtime folder, which has
// no default); empty without either.
std::string userFolder(const char* xdgValue, const std::string& home, const char* underHome);

// Full path of the first executable `name` in the folders of PATH; empty when there is none.
std::string findOnPath(const std::string& name);

} // namespace common
