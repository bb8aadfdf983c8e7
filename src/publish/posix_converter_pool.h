#pragma once
// A converter pool on posix_spawn, without Qt: each run is waited for by a thread of its own,
// so that waitForAny wakes as soon as any run ends. For the core's tests and benchmarks; the
// program itself runs its converters through QtProcessRunner.

#include "publish/converter_pool.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include <sys/types.h>

namespace publish {

class PosixConverterPool : public ConverterPool {
  public:
    explicit PosixConverterPool(int capacity);
    ~PosixConverterPool() override; // stops what still runs
    PosixConverterPool(const PosixConverterPool&) = delete;
    PosixConverterPool& operator=(const PosixConverterPool&) = delete;

    int capacity() const override { return m_capacity; }
    int start(const std::string& program, const std::vector<std::string>& args) override;
    int startTask(Task task) override;
    RunEnd waitForAny() override;
    std::vector<RunEnd> stopAll() override;
    bool cancelRequested() const override { return m_cancel.load(); }

    // Thread-safe: wakes a waitForAny in progress.
    void requestCancel();

  private:
    struct Run {
        pid_t pid = -1;      // -1 for a task
        bool reaped = false; // set by its waiter under m_mutex; the pid is no longer ours
        std::thread waiter;
    };
    void await(int id, pid_t pid);

    const int m_capacity;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_stopTasks{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<int, Run> m_runs; // started and not yet handed out by waitForAny
    std::deque<RunEnd> m_ended;
    int m_nextId = 0;
};

// Starts `program` as ConverterPool::start describes; the pid, or -1.
pid_t spawnConverter(const std::string& program, const std::vector<std::string>& args);

// The status a pool reports for a wait status: the exit code, -1 when the program did not exit
// normally or could not be executed (127).
int runStatusOf(int waitStatus);

} // namespace publish
