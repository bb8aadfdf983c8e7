/*
 * Runs converter programs and in-process tasks, each watched by a thread of its own that records
 * the run's end in m_ended under m_mutex and wakes waitForAny through m_changed. start spawns the
 * program and gives it await as its waiter; startTask runs the task itself on its thread.
 * waitForAny hands out one end at a time and joins that run's thread. stopAll kills unreaped
 * programs, raises m_stopTasks, joins every thread and returns the ends not yet handed out.
 */
#include "publish/posix_converter_pool.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace publish {

pid_t spawnConverter(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Descriptor 2 becomes a copy of 1, so the child's error output goes to /dev/null as well.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns an error number instead of setting errno; every failure becomes -1.
    return spawned == 0 ? pid : -1;
}

int runStatusOf(int waitStatus) {
    // A child killed by a signal, as stopAll does, has not exited and so reports -1.
    if (!WIFEXITED(waitStatus)) return -1;
    // 127 is what the child reports when the program could not be executed after all.
    return WEXITSTATUS(waitStatus) == 127 ? -1 : WEXITSTATUS(waitStatus);
}

PosixConverterPool::PosixConverterPool(int capacity) : m_capacity(std::max(1, capacity)) {}

PosixConverterPool::~PosixConverterPool() {
    (void)stopAll();
}

int PosixConverterPool::start(const std::string& program, const std::vector<std::string>& args) {
    const pid_t pid = spawnConverter(program, args);
    if (pid < 0) return -1;
    // The waiter locks m_mutex before looking up its id, so creating it under this lock ensures it
    // finds the entry even if the program ends at once.
    std::lock_guard lock(m_mutex);
    const int id = m_nextId++;
    Run& run = m_runs[id];
    run.pid = pid;
    run.waiter = std::thread(&PosixConverterPool::await, this, id, pid);
    return id;
}

int PosixConverterPool::startTask(Task task) {
    std::lock_guard lock(m_mutex);
    const int id = m_nextId++;
    // A task's pid stays -1, so stopAll never signals it; its end counts only while its entry is
    // still in m_runs.
    m_runs[id].waiter = std::thread([this, id, task = std::move(task)] {
        const int status = task(m_stopTasks);
        std::lock_guard lock(m_mutex);
        auto it = m_runs.find(id);
        if (it == m_runs.end()) return; // stopped: its end is not reported
        it->second.reaped = true;
        m_ended.push_back({id, status});
        m_changed.notify_all();
    });
    return id;
}

void PosixConverterPool::await(int id, pid_t pid) {
    // Wait without reaping first: until the run is marked reaped under the lock, its pid cannot
    // be reused, so stopAll may still signal it safely.
    siginfo_t info{};
    while (::waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    std::lock_guard lock(m_mutex);
    int status = 0;
    // Reaping under the lock keeps stopAll's kill from reaching a pid already freed for reuse.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    auto it = m_runs.find(id);
    if (it == m_runs.end()) return; // stopped: its end is not reported
    it->second.reaped = true;
    m_ended.push_back({id, runStatusOf(status)});
    m_changed.notify_all();
}

RunEnd PosixConverterPool::waitForAny() {
    std::unique_lock lock(m_mutex);
    // Also wakes when nothing runs any more, which returns an empty RunEnd.
    m_changed.wait(lock, [this] { return m_cancel || !m_ended.empty() || m_runs.empty(); });
    if (m_cancel || m_ended.empty()) return {};
    const RunEnd end = m_ended.front();
    m_ended.pop_front();
    auto it = m_runs.find(end.id);
    // Joined after unlocking, because the waiter may still need m_mutex to finish.
    std::thread waiter = std::move(it->second.waiter);
    m_runs.erase(it);
    lock.unlock();
    waiter.join();
    return end;
}

std::vector<RunEnd> PosixConverterPool::stopAll() {
    std::map<int, Run> runs;
    std::vector<RunEnd> ended;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [id, run] : m_runs)
            if (!run.reaped && run.pid > 0) ::kill(run.pid, SIGKILL);
        m_stopTasks = true;
        // Waiters that end later find m_runs empty and report nothing; they are joined outside the
        // lock because they take m_mutex.
        runs.swap(m_runs);
        ended.assign(m_ended.begin(), m_ended.end());
        m_ended.clear();
    }
    for (auto& [id, run] : runs)
        run.waiter.join();
    // Later tasks may run again, unless a cancel was requested.
    m_stopTasks = m_cancel.load();
    return ended;
}

void PosixConverterPool::requestCancel() {
    m_cancel = true;
    m_stopTasks = true;
    // Notifying under the lock keeps a waitForAny between its check and its wait from missing the
    // cancel.
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

} // namespace publish
