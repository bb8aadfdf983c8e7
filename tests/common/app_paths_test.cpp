/*
 * Tests for the component that decides, from the executable's folder, whether the program runs
 * portable or installed, and that derives every data, settings, library, work, tool and recovery
 * path from that choice. Further tests cover user folders taken from absolute XDG-style values
 * with defaults under home, and the search for oggenc and ffmpeg beside the executable and then on
 * PATH. They also check that prepareUserFolders creates the user folders, copies sample libraries
 * only on first start, reports each folder it could not make and leaves no half-copied library.
 * All work happens in temporary folders; a last check scans the source tree so that only one file
 * asks for the executable's location.
 */
#include "common/app_paths.h"
#include "common/helpers.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using common::AppPaths;
using common::Layout;
using testing_support::FileSizeLimit;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

// Creates the folder with any missing parents; an existing folder is not an error.
void makeFolder(const std::string& path) {
    fs::create_directories(path);
}

// A shell stub with all owner permissions, enough to be found as a runnable tool.
void makeExecutable(const std::string& path) {
    writeFile(path, "#!/bin/sh\n");
    fs::permissions(path, fs::perms::owner_all);
}

// Sets PATH for the test's lifetime.
class PathVariable {
  public:
    // Saves the old value and overrides PATH. If PATH was unset, m_old stays empty and the
    // destructor sets PATH to an empty string.
    explicit PathVariable(const std::string& value) {
        if (const char* old = std::getenv("PATH")) m_old = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~PathVariable() { setenv("PATH", m_old.c_str(), 1); }
    // Not copyable, so exactly one destructor restores the saved value.
    PathVariable(const PathVariable&) = delete;
    PathVariable& operator=(const PathVariable&) = delete;

  private:
    std::string m_old;
};

// Each case fixes the executable's folder and whether folders count as writable. It then checks
// the layout, the data folder and where written files, tools and recovery journals go.
TEST(AppPathsLayout, DecidesWhereEachPathBelongs) {
    TempDir dir;
    const std::string root = dir.path().string();
    // The fields are given in the order config, data, cache and state; the expected folders below
    // append the program's name to them.
    const common::UserFolders user{root + "/home/.config", root + "/home/.local/share",
                                   root + "/home/.cache", root + "/home/.local/state"};
    const std::string userConfig = user.config + "/qiv-zarim-editor";
    const std::string userData = user.data + "/qiv-zarim-editor";
    const std::string userWork = user.cache + "/qiv-zarim-editor";

    // A build folder: the executable beside its templates.
    makeFolder(root + "/build/template");
    // Installed trees, one as a package installs it, one staged under a DESTDIR.
    makeFolder(root + "/usr/bin");
    // An installed tree is recognised by share/qiv-zarim-editor/template one level above bin.
    makeFolder(root + "/usr/share/qiv-zarim-editor/template");
    makeFolder(root + "/stage/opt/qz/bin");
    makeFolder(root + "/stage/opt/qz/share/qiv-zarim-editor/template");
    // A folder with nothing of the program's but the executable.
    makeFolder(root + "/lonely");
    // A "bin" with templates of its own beside the executable and an installed tree above.
    makeFolder(root + "/both/bin/template");
    // Both kinds of template folder exist here, and the case table expects the one beside the
    // executable to win.
    makeFolder(root + "/both/share/qiv-zarim-editor/template");

    struct Case {
        const char* name;
        std::string exeDir;
        bool writable;
        Layout layout;
        std::string dataDir;
        bool userFolders; // what is written goes to the user's folders
        bool toolsBeside; // oggenc is looked for beside the executable first
    };
    // Worked example: /build has templates. When writable it is Portable and everything sits
    // beside the executable. When read-only it is Installed, with user folders for what is
    // written, but its data and tools still stay in /build.
    const Case cases[] = {
        {"writable folder with templates", root + "/build", true, Layout::Portable, root + "/build",
         false, true},
        {"installed tree", root + "/usr/bin", false, Layout::Installed,
         root + "/usr/share/qiv-zarim-editor", true, false},
        // Root may write into PREFIX/bin; the installed data still decides.
        {"installed tree, bin writable", root + "/usr/bin", true, Layout::Installed,
         root + "/usr/share/qiv-zarim-editor", true, false},
        {"installed tree under DESTDIR", root + "/stage/opt/qz/bin", false, Layout::Installed,
         root + "/stage/opt/qz/share/qiv-zarim-editor", true, false},
        {"read-only folder with templates", root + "/build", false, Layout::Installed,
         root + "/build", true, true},
        {"templates beside a bin win", root + "/both/bin", true, Layout::Portable,
         root + "/both/bin", false, true},
        {"writable folder without data", root + "/lonely", true, Layout::Portable, root + "/lonely",
         false, true},
        {"read-only folder without data", root + "/lonely", false, Layout::Installed,
         root + "/lonely", true, true},
        {"missing folder", root + "/gone/bin", false, Layout::Installed, root + "/gone/bin", true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The writability check is replaced by a lambda that answers c.writable for any folder, so
        // real permissions play no part.
        const AppPaths p = common::resolveAppPaths(c.exeDir, user,
                                                   [&c](const std::string&) { return c.writable; });
        EXPECT_EQ(p.layout, c.layout);
        EXPECT_EQ(p.exeDir, c.exeDir);
        EXPECT_EQ(p.dataDir, c.dataDir);
        EXPECT_EQ(p.templateDir, c.dataDir + "/template");
        EXPECT_EQ(p.helpDir, c.dataDir + "/help");
        EXPECT_EQ(p.sampleDir, c.dataDir + "/sample");
        EXPECT_EQ(p.samplePicturesDir, c.dataDir + "/pictures");
        EXPECT_EQ(p.sampleSoundsDir, c.dataDir + "/sounds");
        // Settings and libraries sit beside the executable only when nothing goes to the user's
        // folders.
        const std::string settingsDir = c.userFolders ? userConfig : c.exeDir;
        EXPECT_EQ(p.settingsFile, settingsDir + "/Qiv_Zarim_Editor.ini");
        const std::string libraries = c.userFolders ? userData : c.exeDir;
        EXPECT_EQ(p.picturesDir, libraries + "/pictures");
        EXPECT_EQ(p.soundsDir, libraries + "/sounds");
        EXPECT_EQ(p.workDir, c.userFolders ? userWork : c.exeDir);
        // An empty toolDir means tools are not looked for beside the executable.
        EXPECT_EQ(p.toolDir, c.toolsBeside ? c.exeDir : std::string());
        // The recovery folder comes from the user's state folder in every case here, whatever the
        // layout.
        EXPECT_EQ(p.recoveryDir, user.state + "/qiv-zarim-editor/recovery");
    }
    // Without a state folder no journals are kept.
    EXPECT_EQ(common::resolveAppPaths(root + "/usr/bin", {"/c", "/d", "/k", ""}).recoveryDir, "");
}

// userFolder takes the variable's value, the home folder and the default under home. A null
// default marks a folder with no fallback.
TEST(AppPathsLayout, UserFoldersFollowAbsoluteXdgValuesOnly) {
    struct Case {
        const char* value;
        const char* underHome;
        const char* home;
        std::string expected;
    };
    // Worked example: "rel/config" is not absolute, so the result is home plus .config, giving
    // /home/u/.config. An empty home gives an empty result.
    const Case cases[] = {
        {"/s/config", ".config", "/home/u", "/s/config"},
        // A relative value is invalid by the convention and ignored: never the current folder.
        {"rel/config", ".config", "/home/u", "/home/u/.config"},
        {"./data", ".local/share", "/home/u", "/home/u/.local/share"},
        {"cache", ".cache", "/home/u", "/home/u/.cache"},
        {"", ".local/state", "/home/u", "/home/u/.local/state"},
        {nullptr, ".local/state", "/home/u", "/home/u/.local/state"},
        {nullptr, ".config", "", ""},
        // The runtime folder has no default.
        {"/run/user/1000", nullptr, "/home/u", "/run/user/1000"},
        {"run", nullptr, "/home/u", ""},
        {nullptr, nullptr, "/home/u", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::userFolder(c.value, c.home, c.underHome), c.expected)
            << (c.value ? c.value : "(unset)") << " " << (c.underHome ? c.underHome : "");
}

// The folder is used as given, space included; a portable layout keeps no recovery journals.
TEST(AppPathsLayout, PortableIsEverythingBesideTheExecutable) {
    const AppPaths p = AppPaths::portable("/x/y z");
    EXPECT_EQ(p.layout, Layout::Portable);
    EXPECT_EQ(p.settingsFile, "/x/y z/Qiv_Zarim_Editor.ini");
    EXPECT_EQ(p.templateDir, "/x/y z/template");
    EXPECT_EQ(p.helpDir, "/x/y z/help");
    EXPECT_EQ(p.picturesDir, "/x/y z/pictures");
    EXPECT_EQ(p.soundsDir, "/x/y z/sounds");
    EXPECT_EQ(p.workDir, "/x/y z");
    EXPECT_EQ(p.toolDir, "/x/y z");
    EXPECT_EQ(p.recoveryDir, "");
}

// Without a writability function, the real filesystem decides. A temporary folder with templates
// is writable and thus Portable, and a missing folder counts as not writable.
TEST(AppPathsLayout, RealWritabilityDecidesByDefault) {
    TempDir dir;
    makeFolder(dir.file("template"));
    EXPECT_EQ(common::resolveAppPaths(dir.path().string(), {}).layout, Layout::Portable);
    EXPECT_FALSE(common::folderWritable(dir.file("missing")));
}

// PATH lists a folder that does not exist before the one holding both stubs, so the search must
// skip entries that are missing.
TEST(AppPathsTools, OggencBesideAPortableExecutableElseOnPath) {
    TempDir dir;
    const std::string beside = dir.file("exe");
    const std::string onPath = dir.file("path");
    makeFolder(beside);
    makeFolder(onPath);
    makeExecutable(onPath + "/oggenc");
    makeExecutable(onPath + "/ffmpeg");
    const PathVariable path(dir.file("empty") + ":" + onPath);

    AppPaths portable = AppPaths::portable(beside);
    EXPECT_EQ(portable.oggenc(), onPath + "/oggenc") << "nothing beside yet";
    // The file beside the executable lacks the execute bit, so the search moves on to PATH.
    writeFile(beside + "/oggenc", "not executable");
    fs::permissions(beside + "/oggenc", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(portable.oggenc(), onPath + "/oggenc") << "a file that cannot run is skipped";
    makeExecutable(beside + "/oggenc");
    EXPECT_EQ(portable.oggenc(), beside + "/oggenc");

    // Clearing toolDir gives the installed behaviour: PATH only.
    AppPaths installed = portable;
    installed.toolDir.clear();
    EXPECT_EQ(installed.oggenc(), onPath + "/oggenc");
    EXPECT_EQ(installed.ffmpeg(), onPath + "/ffmpeg");

    // Nested guard. Its destructor puts back the outer guard's value, and the outer one then
    // restores the original PATH.
    const PathVariable none(dir.file("empty"));
    // When nothing is found, oggenc falls back to its bare name, while ffmpeg gives an empty
    // string.
    EXPECT_EQ(installed.oggenc(), "oggenc") << "the bare name, so that starting it reports";
    EXPECT_EQ(installed.ffmpeg(), "");
}

// An installed layout with sample libraries in a data folder of `root`.
AppPaths installedIn(const std::string& root) {
    // Builds an installed tree under root, with sample pictures including a subfolder and one
    // sound, and user folders under root/c, root/d, root/k and root/s.
    makeFolder(root + "/usr/bin");
    const std::string data = root + "/usr/share/qiv-zarim-editor";
    makeFolder(data + "/template");
    makeFolder(data + "/pictures/more");
    makeFolder(data + "/sounds");
    writeFile(data + "/pictures/boat.png", "boat");
    writeFile(data + "/pictures/more/star.png", "star");
    writeFile(data + "/sounds/bell.ogg", "bell");
    const common::UserFolders user{root + "/c", root + "/d", root + "/k", root + "/s"};
    return common::resolveAppPaths(root + "/usr/bin", user);
}

TEST(AppPathsUserFolders, FirstStartCopiesTheSampleLibrariesOnce) {
    TempDir dir;
    const AppPaths p = installedIn(dir.path().string());
    ASSERT_EQ(p.layout, Layout::Installed);

    // The first call makes the settings folder but writes no settings file, copies both libraries
    // with their subfolders, and makes the work folder.
    ASSERT_TRUE(common::prepareUserFolders(p).ok());
    EXPECT_TRUE(fs::is_directory(dir.file("c/qiv-zarim-editor")));
    EXPECT_FALSE(fs::exists(p.settingsFile)) << "written at exit only";
    EXPECT_EQ(readFile(p.picturesDir + "/boat.png"), "boat");
    EXPECT_EQ(readFile(p.picturesDir + "/more/star.png"), "star");
    EXPECT_EQ(readFile(p.soundsDir + "/bell.ogg"), "bell");
    // No leftover picturesDir + ".part" may remain after a successful copy.
    EXPECT_FALSE(fs::exists(p.picturesDir + ".part"));
    struct stat st {};
    ASSERT_EQ(::stat(p.workDir.c_str(), &st), 0);
    // Only the permission bits are compared: 0700, so that the owner alone can use the work
    // folder.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "the work folder is the user's alone";

    // The user's changes stay: a deleted or renamed sample does not come back.
    fs::remove(p.picturesDir + "/boat.png");
    fs::rename(p.soundsDir + "/bell.ogg", p.soundsDir + "/ring.ogg");
    // A second call finds the libraries present and copies nothing, so deletions and renames by
    // the user survive.
    ASSERT_TRUE(common::prepareUserFolders(p).ok());
    EXPECT_FALSE(fs::exists(p.picturesDir + "/boat.png"));
    EXPECT_FALSE(fs::exists(p.soundsDir + "/bell.ogg"));
    EXPECT_TRUE(fs::exists(p.soundsDir + "/ring.ogg"));

    // Nothing of the installed data changes.
    EXPECT_EQ(readFile(p.samplePicturesDir + "/boat.png"), "boat");
}

// A missing sample folder is not an error; the user's library is created empty.
TEST(AppPathsUserFolders, MissingSamplesGiveEmptyLibraries) {
    TempDir dir;
    AppPaths p = installedIn(dir.path().string());
    p.samplePicturesDir = dir.file("nowhere");
    ASSERT_TRUE(common::prepareUserFolders(p).ok());
    EXPECT_TRUE(fs::is_directory(p.picturesDir));
    EXPECT_TRUE(fs::is_empty(p.picturesDir));
}

// A 64 KiB sample (65536 bytes) cannot be written under the 1024 limit. The call fails with a
// message naming picturesDir, and neither the library nor its .part folder remains.
TEST(AppPathsUserFolders, AFailedCopyLeavesNoHalfLibraryAndIsRetried) {
    TempDir dir;
    const AppPaths p = installedIn(dir.path().string());
    writeFile(p.samplePicturesDir + "/big.png", std::string(64 * 1024, 'x'));
    {
        const FileSizeLimit limit(1024);
        const common::Status s = common::prepareUserFolders(p);
        EXPECT_FALSE(s.ok());
        EXPECT_NE(s.message().find(p.picturesDir), std::string::npos) << s.message();
    }
    EXPECT_FALSE(fs::exists(p.picturesDir));
    EXPECT_FALSE(fs::exists(p.picturesDir + ".part"));

    // Without the limit the retry succeeds and copies the whole file.
    ASSERT_TRUE(common::prepareUserFolders(p).ok());
    EXPECT_EQ(fs::file_size(p.picturesDir + "/big.png"), 64u * 1024u);
}

// In the portable layout nothing is created, not even the executable's folder, so the temporary
// folder stays empty.
TEST(AppPathsUserFolders, PortableLayoutCreatesNothing) {
    TempDir dir;
    const AppPaths p = AppPaths::portable(dir.file("exe"));
    ASSERT_TRUE(common::prepareUserFolders(p).ok());
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

// A regular file used as a parent folder makes creating a folder beneath it fail. This is tried
// for one folder at a time, then for settings and sounds together.
TEST(AppPathsUserFolders, EachFolderThatCanBeMadeIsMadeAndEachThatCannotIsReported) {
    // A file in the way of one folder at a time, then of two.
    const std::vector<std::vector<std::string>> blocked = {
        {"settings"}, {"work"}, {"pictures"}, {"sounds"}, {"settings", "sounds"}};
    for (const std::vector<std::string>& names : blocked) {
        TempDir dir;
        writeFile(dir.file("file"), "in the way");
        AppPaths p = installedIn(dir.path().string());
        writeFile(p.samplePicturesDir + "/a.png", "picture");
        writeFile(p.sampleSoundsDir + "/a.ogg", "sound");
        const std::string inTheWay = dir.file("file") + "/";
        // Pointers into p, so the loop below can redirect the chosen folders under the blocking
        // file.
        std::map<std::string, std::string*> folders = {
            {"work", &p.workDir}, {"pictures", &p.picturesDir}, {"sounds", &p.soundsDir}};
        // The settings folder is the one holding settingsFile; it is redirected through
        // settingsFile itself.
        std::string settingsFolder = common::directoryOf(p.settingsFile);
        for (const std::string& name : names) {
            if (name == "settings") {
                settingsFolder = inTheWay + "config";
                p.settingsFile = settingsFolder + "/Qiv_Zarim_Editor.ini";
            } else {
                *folders[name] = inTheWay + name;
            }
        }
        // Any blocked folder makes the status fail. The checks below require every other folder to
        // be made anyway, and the message to name exactly the blocked ones.
        const common::Status s = common::prepareUserFolders(p);
        SCOPED_TRACE(s.message());
        EXPECT_FALSE(s.ok());
        auto isBlocked = [&](const std::string& name) {
            return std::find(names.begin(), names.end(), name) != names.end();
        };
        EXPECT_EQ(fs::is_directory(settingsFolder), !isBlocked("settings"));
        EXPECT_EQ(s.message().find(settingsFolder) != std::string::npos, isBlocked("settings"));
        for (const auto& [name, folder] : folders) {
            EXPECT_EQ(fs::is_directory(*folder), !isBlocked(name)) << name;
            EXPECT_EQ(s.message().find(*folder) != std::string::npos, isBlocked(name)) << name;
        }
        // Samples are copied only into libraries that could be made.
        EXPECT_EQ(fs::exists(p.picturesDir + "/a.png"), !isBlocked("pictures"));
        EXPECT_EQ(fs::exists(p.soundsDir + "/a.ogg"), !isBlocked("sounds"));
    }
}

// Every window and the command line take their paths from the one component, so that both
// layouts hold everywhere.
TEST(AppPathsLayout, OnlyTheComponentAsksForTheExecutablesFolder) {
    // QZ_SOURCE_DIR must name the source root at build time. Every regular file under src except
    // app_paths_qt.cpp is searched for both ways of finding the executable.
    for (const auto& entry : fs::recursive_directory_iterator(QZ_SOURCE_DIR "/src")) {
        const std::string path = entry.path().generic_string();
        if (!entry.is_regular_file() || path.ends_with("/src/common/app_paths_qt.cpp")) continue;
        const std::string text = readFile(path);
        EXPECT_EQ(text.find("applicationDirPath"), std::string::npos) << path;
        EXPECT_EQ(text.find("/proc/self/exe"), std::string::npos) << path;
    }
}

} // namespace
