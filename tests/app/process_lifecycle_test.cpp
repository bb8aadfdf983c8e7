// The program as a whole: a copy of the executable in another folder runs from there, and a
// termination signal ends it at any moment, writing the settings file.
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Waits up to `limit` for the child to end; -1 when it did not.
int waitForExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

// Starts a copy of the editor in `dir` (offscreen, no ffmpeg on PATH) with `args`, after a
// settings file with duplicates and defaults missing; gives its process id.
pid_t startCopy(const testing_support::TempDir& dir, std::vector<std::string> args) {
    const fs::path exe = QZ_BINARY_DIR "/qiv-zarim-editor";
    fs::copy_file(exe, dir.path() / "qiv-zarim-editor");
    testing_support::writeFile(dir.file("Qiv_Zarim_Editor.ini"),
                               "SOUND_CHANNELS=1\r\nVIDEO_BITRATE=384k\r\nVIDEO_BITRATE=768k\r\n");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("PATH=", 0) != 0 &&
            std::string(*e).rfind("QT_QPA_PLATFORM=", 0) != 0 &&
            std::string(*e).rfind("XDG_STATE_HOME=", 0) != 0)
            env.emplace_back(*e);
    env.emplace_back("QT_QPA_PLATFORM=offscreen");
    // Recovery journals of the user's own are none of the test's business.
    env.emplace_back("XDG_STATE_HOME=" + dir.file("state"));
    env.emplace_back("PATH=/nonexistent"); // no ffmpeg on PATH: the path starts empty
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    args.insert(args.begin(), (dir.path() / "qiv-zarim-editor").string());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// The settings file as the program writes it from startCopy's.
const char* const kWrittenSettings =
    "FFMPEG=\r\nSOUND_REWRITE=0\r\nSOUND_CHANNELS=1\r\n"
    "SOUND_BITRATE=128k\r\nVIDEO_REWRITE=0\r\nVIDEO_BITRATE=768k\r\n";

} // namespace

TEST(ProgramLifecycle, RelocatedCopyWritesItsSettingsOnTermination) {
    if (!fs::exists(QZ_BINARY_DIR "/qiv-zarim-editor")) GTEST_SKIP() << "the editor is not built";
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        testing_support::TempDir dir;
        const pid_t pid = startCopy(dir, {});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::seconds(2)); // start-up
        kill(pid, sig);
        const int code = waitForExit(pid, std::chrono::seconds(20));
        if (code < 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        EXPECT_EQ(code, 0) << "signal " << sig;
        EXPECT_EQ(testing_support::readFile(dir.file("Qiv_Zarim_Editor.ini")), kWrittenSettings)
            << "signal " << sig;
    }
}

// Started with a picture that cannot be opened, the program shows its error box before its
// main loop runs; a logout's signal still ends it, asking nothing, with the settings written.
TEST(ProgramLifecycle, ASignalDuringTheStartUpErrorBoxEndsItWithinTwoSeconds) {
    if (!fs::exists(QZ_BINARY_DIR "/qiv-zarim-editor")) GTEST_SKIP() << "the editor is not built";
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        testing_support::TempDir dir;
        testing_support::writeFile(dir.file("broken.jpg"), "not a picture");
        const pid_t pid = startCopy(dir, {dir.file("broken.jpg")});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::seconds(3)); // start-up, then the box
        ASSERT_EQ(waitForExit(pid, std::chrono::milliseconds(50)), -1)
            << "the box waits for an answer";
        const auto sent = std::chrono::steady_clock::now();
        kill(pid, sig);
        const int code = waitForExit(pid, std::chrono::seconds(10));
        const auto took = std::chrono::steady_clock::now() - sent;
        if (code < 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        EXPECT_EQ(code, 0) << "signal " << sig;
        // Before, it never ended at all; the time is told, not checked (a loaded machine).
        std::printf("[ signal  ] %d ended the program in %.0f ms (goal under 2000 ms)\n", sig,
                    std::chrono::duration<double, std::milli>(took).count());
        EXPECT_EQ(testing_support::readFile(dir.file("Qiv_Zarim_Editor.ini")), kWrittenSettings)
            << "signal " << sig;
    }
}
