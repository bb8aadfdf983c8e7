#pragma once
// Runs converter processes side by side for the media pass. One caller thread starts runs and
// waits for them; only requestCancel may come from elsewhere where an implementation says so.

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace publish {

// A run that ended on its own.
struct RunEnd {
    int id = -1;     // as returned by ConverterPool::start
    int status = -1; // exit status; -1 when the program did not exit normally
};

class ConverterPool {
  public:
    virtual ~ConverterPool() = default;

    // How many runs may go on at once; at least 1.
    virtual int capacity() const = 0;

    // Starts `program` with `args`, each element one argument (no shell), the program's own path
    // as argv[0], its input from /dev/null and its output discarded. Returns a run id (0 or
    // more), or -1 when the program could not be started.
    virtual int start(const std::string& program, const std::vector<std::string>& args) = 0;

    // Starts work of this process that goes on side by side with the runs (the picture's
    // copies): `task` runs on a thread of its own and returns 0 when it succeeded. It must
    // return soon once its `stop` is set, which stopAll and a cancel do. Its end comes back
    // through waitForAny like a run's, and what the task wrote before it returned is seen by
    // then. Returns its id.
    using Task = std::function<int(const std::atomic<bool>& stop)>;
    virtual int startTask(Task task) = 0;

    // Waits until a started run ends and returns it; returns a RunEnd with id -1 at once when a
    // cancel has been asked for or no run is going on.
    virtual RunEnd waitForAny() = 0;

    // Kills every run still going and waits until each is gone. Returns the runs that had
    // ended on their own and were not yet returned by waitForAny; the killed ones are not.
    virtual std::vector<RunEnd> stopAll() = 0;

    // True once the user or a signal has asked the pass to stop.
    virtual bool cancelRequested() const = 0;
};

} // namespace publish
