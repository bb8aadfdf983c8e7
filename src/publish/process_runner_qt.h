#pragma once
// The converter pool of the program: QProcess with an argument list, as many runs at once as
// the machine has cores, waited for in the event loop. With a parent window it shows a modal
// progress dialog for the whole pass ("Преобразовано n из N", the files in work) whose
// "Отмена" stops the pass; without one it hands a progress line to a callback as each run ends
// (headless publishing prints it). Lives on the user interface thread for one media pass.

#include "publish/converter_pool.h"
#include "publish/media_pass.h"

#include <QPointer>
#include <QProgressDialog>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

class QEventLoop;
class QObject;
class QProcess;
class QWidget;

namespace publish {

class QtProcessRunner : public ConverterPool {
  public:
    // `dialogParent`: the window the progress dialog is modal over, or null for no dialog.
    // `progressLine`: receives a line per ended run when there is no dialog; may be empty.
    // `capacity`: runs at once; 0 for QThread::idealThreadCount().
    QtProcessRunner(QWidget* dialogParent, std::function<void(const std::string&)> progressLine,
                    int capacity = 0);
    ~QtProcessRunner() override; // stops what still runs

    // Shows where the pass stands: in the dialog, or as a line when a run has ended.
    void showProgress(const ConversionProgress& progress);

    int capacity() const override { return m_capacity; }
    int start(const std::string& program, const std::vector<std::string>& args) override;
    int startTask(Task task) override;
    RunEnd waitForAny() override;
    std::vector<RunEnd> stopAll() override;
    bool cancelRequested() const override { return m_cancel; }

    // "Отмена", or a termination signal in headless publishing: the pass stops at the next
    // chance, a wait in progress at once.
    void requestCancel();

    // The dialog while it is shown; null before the first progress and without a parent.
    QProgressDialog* dialog() const { return m_dialog.data(); }

  private:
    QPointer<QWidget> m_parent;
    std::function<void(const std::string&)> m_progressLine;
    const int m_capacity;
    QPointer<QProgressDialog> m_dialog; // owned by the parent window, removed at the end
    std::map<int, std::unique_ptr<QProcess>> m_running;
    struct TaskRun {
        std::thread thread;
        std::shared_ptr<std::atomic<int>> status; // kTaskGoing until the task returns
    };
    std::map<int, TaskRun> m_tasks;
    std::atomic<bool> m_stopTasks{false};
    std::unique_ptr<QObject> m_context; // receives the tasks' ends on this thread
    std::deque<RunEnd> m_ended;
    QEventLoop* m_waiting = nullptr; // the loop of a waitForAny in progress
    bool m_cancel = false;
    int m_nextId = 0;
};

} // namespace publish
