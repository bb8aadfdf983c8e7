// The editor killed with SIGKILL in the middle of its work (or ended by a logout's SIGTERM),
// started again and answered "Да": what it then saves is what an uninterrupted run saved, byte
// for byte.
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;

const fs::path kDriver = QZ_BINARY_DIR "/recovery_driver";

// A portable copy of the driven editor in `folder`, with the sample project beside it.
void setUpCopy(const std::string& folder) {
    fs::create_directories(folder);
    fs::copy_file(kDriver, folder + "/recovery_driver");
    testing_support::writeMinimalTemplates(folder);
    for (const char* name : {"sample.png", "sample.map", "sample.zarm"})
        fs::copy_file(fs::path(QZ_SOURCE_DIR "/data/sample") / name, folder + "/" + name);
}

pid_t startDriver(const std::string& folder, const std::string& mode, const std::string& state,
                  bool withPicture) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("XDG_STATE_HOME=", 0) != 0 &&
            v.rfind("SDL_AUDIODRIVER=", 0) != 0)
            env.push_back(v);
    }
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("XDG_STATE_HOME=" + state);
    env.push_back("QZ_DRIVE=" + mode);
    env.push_back("QZ_DRIVE_DONE=" + folder + "/done");
    std::vector<std::string> args{folder + "/recovery_driver"};
    if (withPicture) args.push_back(folder + "/sample.png");
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// Waits up to a minute for `path` to appear; false when it did not.
bool waitForFile(const std::string& path) {
    for (int i = 0; i < 600; ++i) {
        if (fs::exists(path)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

// Waits up to a minute for the process to end; its exit code, or -1 when it did not exit by
// itself (killed by a signal, or by this after the minute).
int waitForExit(pid_t pid) {
    for (int i = 0; i < 600; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// The journals in the state folder (not their locks, which a kill leaves behind, free).
std::vector<std::string> journalsIn(const std::string& state) {
    std::vector<std::string> found;
    const fs::path folder = fs::path(state) / "qiv-zarim-editor/recovery";
    if (!fs::exists(folder)) return found;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".journal")
            found.push_back(entry.path().filename().string());
    return found;
}

} // namespace

TEST(CrashRecovery, KilledWorkComesBackAsTheUninterruptedRunSavedIt) {
    if (!fs::exists(kDriver)) GTEST_SKIP() << "the driven editor is not built";
    TempDir dir;

    // The uninterrupted run.
    const std::string reference = dir.file("reference");
    setUpCopy(reference);
    const pid_t whole = startDriver(reference, "paint-save", dir.file("reference-state"), true);
    ASSERT_GT(whole, 0);
    ASSERT_EQ(waitForExit(whole), 0);
    const std::string map = readFile(reference + "/sample.map");
    const std::string zarm = readFile(reference + "/sample.zarm");
    ASSERT_NE(map, readFile(QZ_SOURCE_DIR "/data/sample/sample.map")) << "the work changed the map";
    ASSERT_NE(zarm.find("page.html"), std::string::npos);
    EXPECT_TRUE(journalsIn(dir.file("reference-state")).empty()) << "a save removes the journal";

    const char* const bareQuestion =
        "Последняя работа над «sample.png» не была сохранена. Открыть и восстановить?";
    const struct {
        const char* name;
        int signal;
        int secondsBefore; // between the end of the work and the signal
        bool withPicture;  // started again on the picture, else bare
        const char* question;
    } restarts[] = {
        // The journal's promise: what is older than two seconds survives a kill.
        {"killed, opening the picture", SIGKILL, 2, true, "Найдены несохранённые изменения от "},
        {"killed, started bare", SIGKILL, 2, false, bareQuestion},
        // A termination signal writes the journal at once.
        {"terminated at once", SIGTERM, 0, false, bareQuestion},
    };
    for (const auto& restart : restarts) {
        SCOPED_TRACE(restart.name);
        const std::string folder = dir.file(restart.name);
        const std::string state = folder + "/state";
        setUpCopy(folder);
        const pid_t painter = startDriver(folder, "paint", state, true);
        ASSERT_GT(painter, 0);
        if (!waitForFile(folder + "/done")) kill(painter, SIGKILL);
        std::this_thread::sleep_for(std::chrono::seconds(restart.secondsBefore));
        kill(painter, restart.signal);
        // A kill leaves no exit status; a termination signal ends the editor with status 0.
        EXPECT_EQ(waitForExit(painter), restart.signal == SIGTERM ? 0 : -1);
        ASSERT_EQ(journalsIn(state).size(), 1u);
        EXPECT_EQ(readFile(folder + "/sample.map"),
                  readFile(QZ_SOURCE_DIR "/data/sample/sample.map"))
            << "nothing was saved before the kill";

        fs::remove(folder + "/done");
        const pid_t again = startDriver(folder, "recover-save", state, restart.withPicture);
        ASSERT_GT(again, 0);
        ASSERT_EQ(waitForExit(again), 0);
        EXPECT_NE(readFile(folder + "/done").find(restart.question), std::string::npos)
            << readFile(folder + "/done");
        EXPECT_TRUE(readFile(folder + "/sample.map") == map) << "the map as the whole run saved it";
        EXPECT_EQ(readFile(folder + "/sample.zarm"), zarm);
        EXPECT_TRUE(journalsIn(state).empty());
    }
}

TEST(CrashRecovery, TwoEditorsOnOnePictureEachKeepTheirWork) {
    if (!fs::exists(kDriver)) GTEST_SKIP() << "the driven editor is not built";
    TempDir dir;
    // What each piece of work saves when it runs alone.
    struct Saved {
        std::string map, zarm;
    };
    const auto alone = [&](const std::string& mode) {
        const std::string folder = dir.file("alone-" + mode);
        setUpCopy(folder);
        const pid_t pid = startDriver(folder, mode, folder + "/state", true);
        EXPECT_EQ(waitForExit(pid), 0);
        return Saved{readFile(folder + "/sample.map"), readFile(folder + "/sample.zarm")};
    };
    const Saved first = alone("paint-save");
    const Saved second = alone("other-save");
    ASSERT_NE(first.map, second.map);

    // Both on one picture: the first paints and is killed, the second paints and saves.
    const std::string folder = dir.file("together");
    const std::string state = folder + "/state";
    setUpCopy(folder);
    const pid_t painter = startDriver(folder, "paint", state, true);
    ASSERT_GT(painter, 0);
    ASSERT_TRUE(waitForFile(folder + "/done"));
    // Its journal is written within about half a second of the work; a loaded machine may take
    // longer.
    for (int i = 0; i < 600 && journalsIn(state).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(journalsIn(state).size(), 1u) << "the first window's journal is written";
    fs::remove(folder + "/done");
    const pid_t other = startDriver(folder, "other-save", state, true);
    ASSERT_EQ(waitForExit(other), 0);
    EXPECT_NE(readFile(folder + "/done").find("«sample.png» уже открыт в другом окне."),
              std::string::npos)
        << readFile(folder + "/done");
    EXPECT_TRUE(readFile(folder + "/sample.map") == second.map) << "the second window's work alone";
    EXPECT_EQ(readFile(folder + "/sample.zarm"), second.zarm);
    EXPECT_EQ(journalsIn(state).size(), 1u) << "the first window's journal stays";

    std::this_thread::sleep_for(std::chrono::seconds(2));
    kill(painter, SIGKILL);
    waitForExit(painter);
    fs::remove(folder + "/done");
    const pid_t again = startDriver(folder, "recover-save", state, false);
    ASSERT_EQ(waitForExit(again), 0);
    EXPECT_TRUE(readFile(folder + "/sample.map") == first.map) << "the first window's work alone";
    EXPECT_EQ(readFile(folder + "/sample.zarm"), first.zarm);
    EXPECT_TRUE(journalsIn(state).empty());
}
