/*
 * Runs converter programs as QProcess and tasks on std::thread, all driven from the thread that
 * owns the runner. A program's end comes through QProcess::finished, a task's end is queued to
 * m_context; both append to m_ended and quit the nested event loop of waitForAny, which then hands
 * out one end and drops that run. showProgress creates the modal dialog on first use, or with no
 * parent passes a line to the callback. Tasks share m_stopTasks with stopAll and requestCancel,
 * which raise it to stop them.
 */
#include "publish/process_runner_qt.h"

#include "common/helpers.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QProcess>
#include <QProgressDialog>
#include <QStringList>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <climits>

namespace publish {

namespace {

// A task's shared status holds this until the task has returned.
constexpr int kTaskGoing = INT_MIN;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// The pass's progress dialog: its close box does nothing; "Отмена" and Escape stop the pass.
class ConversionDialog : public QProgressDialog {
  public:
    explicit ConversionDialog(QWidget* parent)
        : QProgressDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setObjectName("ConversionDialog");
        setWindowTitle("Qiv Zarim Editor");
        setCancelButtonText("Отмена");
        // The dialog neither hides nor resets when its value reaches the maximum; it shows at
        // once.
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(0);
        setMinimumWidth(420);
        setWindowModality(Qt::ApplicationModal);
    }

  protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    void reject() override { cancel(); } // Escape
};

} // namespace

QtProcessRunner::QtProcessRunner(QWidget* dialogParent,
                                 std::function<void(const std::string&)> progressLine, int capacity)
    : m_parent(dialogParent), m_progressLine(std::move(progressLine)),
      m_capacity(std::max(1, capacity > 0 ? capacity : QThread::idealThreadCount())),
      m_context(std::make_unique<QObject>()) {}

QtProcessRunner::~QtProcessRunner() {
    (void)stopAll();
    // m_dialog is null if the parent window has already deleted it.
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
    }
}

void QtProcessRunner::showProgress(const ConversionProgress& progress) {
    if (!m_parent) {
        // With no dialog, a line is passed only for progress that reports an ended run.
        if (m_progressLine && progress.ended)
            m_progressLine("Преобразование " + std::to_string(progress.finished) + " из " +
                           std::to_string(progress.total) + ": " + progress.ended->source + " -> " +
                           progress.ended->output);
        return;
    }
    if (!m_dialog) {
        m_dialog = new ConversionDialog(m_parent); // owned by the parent window
        // Using the dialog as context ends the connection together with the dialog.
        QObject::connect(m_dialog, &QProgressDialog::canceled, m_dialog,
                         [this] { requestCancel(); });
    }
    // After a cancel the label keeps the "Отмена…" that requestCancel set.
    if (m_cancel) return;
    QString text = QString("Преобразовано %1 из %2").arg(progress.finished).arg(progress.total);
    for (const ConversionRun& run : progress.inWork)
        text += QString("\n%1 → %2")
                    .arg(qs(common::fileNameOf(run.source)), qs(common::fileNameOf(run.output)));
    // At least 1, since a range of 0 to 0 would turn the dialog into a busy indicator.
    m_dialog->setRange(0, std::max(1, progress.total));
    m_dialog->setLabelText(text);
    m_dialog->setValue(progress.finished);
    m_dialog->show();
}

int QtProcessRunner::start(const std::string& program, const std::vector<std::string>& args) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(qs(program));
    QStringList list;
    for (const std::string& a : args)
        list << qs(a);
    process->setArguments(list);
    // The converter's console is of no use to anyone; it must not wait for input either.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    // Waits until started or failed; on failure the QProcess is destroyed as the unique_ptr goes.
    if (!process->waitForStarted(-1)) return -1;

    const int id = m_nextId++;
    // The process is the context, so the handler is disconnected once waitForAny or stopAll
    // destroys it; a crash reports -1.
    QObject::connect(process.get(), &QProcess::finished, process.get(),
                     [this, id](int code, QProcess::ExitStatus status) {
                         m_ended.push_back({id, status == QProcess::NormalExit ? code : -1});
                         if (m_waiting) m_waiting->quit();
                     });
    m_running.emplace(id, std::move(process));
    return id;
}

int QtProcessRunner::startTask(Task task) {
    const int id = m_nextId++;
    // Shared, because the thread and its queued handler still read it after the TaskRun may have
    // been erased.
    auto status = std::make_shared<std::atomic<int>>(kTaskGoing);
    QObject* context = m_context.get();
    std::thread thread([this, id, status, context, task = std::move(task)] {
        *status = task(m_stopTasks);
        // Handed to this runner's thread; dropped with the context when the runner is gone
        // (its destructor waits for this thread first).
        QMetaObject::invokeMethod(
            context,
            [this, id, status] {
                // Ends queued after stopAll cleared m_tasks are dropped here.
                if (m_tasks.count(id) == 0) return; // handed out by stopAll already
                m_ended.push_back({id, status->load()});
                if (m_waiting) m_waiting->quit();
            },
            Qt::QueuedConnection);
    });
    m_tasks.emplace(id, TaskRun{std::move(thread), status});
    return id;
}

RunEnd QtProcessRunner::waitForAny() {
    // The loop runs only when nothing is ready and something is still running; each end or a
    // cancel quits it.
    if (m_ended.empty() && !m_cancel && (!m_running.empty() || !m_tasks.empty())) {
        // Keeps the dialog painted and its "Отмена" working; its modality keeps every window
        // from edits meanwhile.
        QEventLoop loop;
        m_waiting = &loop;
        loop.exec();
        m_waiting = nullptr;
    }
    // After a cancel, ends stay in m_ended so that stopAll returns them.
    if (m_cancel || m_ended.empty()) return {};
    const RunEnd end = m_ended.front();
    m_ended.pop_front();
    // Destroys the QProcess of a program run; for a task the id is in m_tasks only.
    m_running.erase(end.id);
    if (auto task = m_tasks.find(end.id); task != m_tasks.end()) {
        // The task has already queued its end, so its thread returns promptly.
        task->second.thread.join();
        m_tasks.erase(task);
    }
    return end;
}

std::vector<RunEnd> QtProcessRunner::stopAll() {
    // A run may have ended without the event loop having noticed yet: collect it first.
    for (auto& [id, process] : m_running)
        process->waitForFinished(0);
    std::vector<RunEnd> ended(m_ended.begin(), m_ended.end());
    m_ended.clear();
    for (const RunEnd& end : ended)
        m_running.erase(end.id);
    for (auto& [id, process] : m_running) {
        // Disconnected first so that the kill reports no end of its own.
        process->disconnect();
        process->kill();
        process->waitForFinished(-1);
    }
    m_running.clear();
    // Tasks are asked to stop; one that had finished its work counts as ended on its own.
    m_stopTasks = true;
    for (auto& [id, task] : m_tasks) {
        task.thread.join();
        const bool reported = std::any_of(ended.begin(), ended.end(),
                                          [id = id](const RunEnd& e) { return e.id == id; });
        // A task that returned 0 but whose queued end has not been delivered is reported here; one
        // that returned another status is not reported.
        if (!reported && task.status->load() == 0) ended.push_back({id, 0});
    }
    m_tasks.clear();
    // Later tasks may run again, unless a cancel was requested.
    m_stopTasks = m_cancel;
    return ended;
}

void QtProcessRunner::requestCancel() {
    m_cancel = true;
    m_stopTasks = true;
    if (m_dialog) m_dialog->setLabelText("Отмена…");
    // Makes a waitForAny in progress return an empty RunEnd.
    if (m_waiting) m_waiting->quit();
}

} // namespace publish
