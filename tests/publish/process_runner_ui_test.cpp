// The program's converter pool: arguments, exit status, runs side by side, and the progress
// dialog with its "Отмена".
#include "publish/process_runner_qt.h"

#include "support/test_files.h"
#include "support/wait_for.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;

class QtProcessRunnerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Logs its arguments one per line, waits a little, writes its last argument.
        script = dir.file("convert");
        testing_support::writeFile(script, "#!/bin/sh\n"
                                           "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n"
                                           "sleep ${WAIT:-0.2}\n"
                                           "for last; do :; done\n"
                                           "printf done > \"$last\"\n"
                                           "exit ${CODE:-0}\n");
        fs::permissions(script, fs::perms::owner_all);
    }

    publish::ConversionProgress progressOf(int finished, int total) {
        publish::ConversionProgress p;
        p.finished = finished;
        p.total = total;
        p.inWork = {{"/media/in/sea wave.avi", dir.file("sea wave.webm")},
                    {"/media/in/bell.wav", dir.file("bell.ogg")}};
        return p;
    }

    // Runs `program` alone in `runner` to its end; its status.
    static int runAlone(publish::QtProcessRunner& runner, const std::string& program,
                        const std::vector<std::string>& args) {
        const int id = runner.start(program, args);
        if (id < 0) return -1;
        const publish::RunEnd end = runner.waitForAny();
        EXPECT_EQ(end.id, id);
        return end.status;
    }

    testing_support::TempDir dir;
    std::string script;
};

TEST_F(QtProcessRunnerTest, EachArgumentArrivesWholeAndTheStatusComesBack) {
    publish::QtProcessRunner runner(nullptr, {});
    EXPECT_EQ(runner.capacity(), QThread::idealThreadCount());
    const std::string out = dir.file("a b.ogg");
    EXPECT_EQ(runAlone(runner, script, {"-i", "it's \"x\" $HOME.wav", "-y", out}), 0);
    EXPECT_EQ(readFile(dir.file("args")), "-i\nit's \"x\" $HOME.wav\n-y\n" + out + "\n");
    EXPECT_EQ(readFile(out), "done");

    qputenv("CODE", "4");
    EXPECT_EQ(runAlone(runner, script, {out}), 4);
    qunsetenv("CODE");
    EXPECT_EQ(runner.start(dir.file("missing"), {out}), -1);
    EXPECT_EQ(runAlone(runner, "/bin/sh", {"-c", "kill -9 $$"}), -1);
    EXPECT_EQ(runner.waitForAny().id, -1); // nothing going on: no wait
}

TEST_F(QtProcessRunnerTest, RunsEndInTheOrderTheyFinishNotStarted) {
    publish::QtProcessRunner runner(nullptr, {}, 3);
    EXPECT_EQ(runner.capacity(), 3);
    const int slow = runner.start("/bin/sh", {"-c", "sleep 0.6"});
    const int fast = runner.start("/bin/sh", {"-c", "exit 2"});
    EXPECT_EQ(runner.waitForAny().id, fast);
    const publish::RunEnd last = runner.waitForAny();
    EXPECT_EQ(last.id, slow);
    EXPECT_EQ(last.status, 0);
}

// Work of the program's own (the picture's copies) side by side with the processes: its end
// comes back through the same wait, and stopping asks it to stop and waits for it.
TEST_F(QtProcessRunnerTest, TasksEndLikeRunsAndAreStoppedWithThem) {
    publish::QtProcessRunner runner(nullptr, {}, 3);
    std::atomic<bool> sawStop{false};
    const int process = runner.start("/bin/sh", {"-c", "sleep 0.4"});
    const int quick = runner.startTask([](const std::atomic<bool>&) { return 3; });
    EXPECT_NE(quick, process);
    publish::RunEnd end = runner.waitForAny();
    EXPECT_EQ(end.id, quick);
    EXPECT_EQ(end.status, 3);
    end = runner.waitForAny();
    EXPECT_EQ(end.id, process);

    // A task that only ends when asked, and one that ends on its own while the other goes on.
    const int endless = runner.startTask([&](const std::atomic<bool>& stop) {
        while (!stop)
            QThread::msleep(5);
        sawStop = true;
        return 1;
    });
    const int done = runner.startTask([](const std::atomic<bool>&) { return 0; });
    QThread::msleep(100); // `done` has returned; its end may not have been handed over yet
    const std::vector<publish::RunEnd> ended = runner.stopAll();
    EXPECT_TRUE(sawStop);
    ASSERT_EQ(ended.size(), 1u); // the stopped one is not reported
    EXPECT_EQ(ended[0].id, done);
    EXPECT_EQ(ended[0].status, 0);
    EXPECT_NE(endless, done);
    EXPECT_EQ(runner.waitForAny().id, -1);

    // "Отмена" reaches a task going on, and a wait in progress ends at once.
    sawStop = false;
    runner.startTask([&](const std::atomic<bool>& stop) {
        while (!stop)
            QThread::msleep(5);
        sawStop = true;
        return 1;
    });
    QTimer::singleShot(50, [&] { runner.requestCancel(); });
    EXPECT_EQ(runner.waitForAny().id, -1);
    EXPECT_TRUE(runner.stopAll().empty());
    EXPECT_TRUE(sawStop);
}

TEST_F(QtProcessRunnerTest, WithoutAWindowEachEndedRunIsAnnouncedByALine) {
    std::vector<std::string> lines;
    publish::QtProcessRunner runner(nullptr, [&](const std::string& l) { lines.push_back(l); });
    publish::ConversionProgress p = progressOf(1, 5);
    runner.showProgress(p); // a run started: no line
    const publish::ConversionRun ended{"/media/in/sea wave.avi", dir.file("sea wave.webm")};
    p.finished = 2;
    p.ended = &ended;
    runner.showProgress(p);
    EXPECT_EQ(runner.dialog(), nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"Преобразование 2 из 5: /media/in/sea wave.avi -> " +
                                              dir.file("sea wave.webm")});
}

TEST_F(QtProcessRunnerTest, OverAWindowAModalDialogCountsRunsAndNamesTheFilesInWork) {
    QMainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QString shownLabel;
    QWidget* modal = nullptr;
    bool painted = false;
    {
        publish::QtProcessRunner runner(&main, {});
        runner.showProgress(progressOf(1, 3));
        ASSERT_NE(runner.dialog(), nullptr);
        // Looked at while the converter runs: the dialog is up, modal, and the loop turns.
        QTimer::singleShot(50, [&] {
            modal = QApplication::activeModalWidget();
            shownLabel = runner.dialog()->labelText();
            painted = true;
        });
        const std::string out = dir.file("o.webm");
        EXPECT_EQ(runAlone(runner, script, {out}), 0);
        EXPECT_TRUE(painted);
        EXPECT_EQ(modal, runner.dialog());
        EXPECT_EQ(runner.dialog()->value(), 1);
        EXPECT_EQ(runner.dialog()->maximum(), 3);

        // The close box does not stop the pass.
        runner.dialog()->close();
        EXPECT_TRUE(runner.dialog()->isVisible());
        EXPECT_FALSE(runner.cancelRequested());
    }
    EXPECT_EQ(shownLabel,
              "Преобразовано 1 из 3\nsea wave.avi → sea wave.webm\nbell.wav → bell.ogg");
    // Gone with the pass.
    QTest::qWait(10);
    EXPECT_TRUE(main.findChildren<QProgressDialog*>().isEmpty());
}

TEST_F(QtProcessRunnerTest, OtmenaOrEscapeEndsTheWaitAndTheRunsAreKilled) {
    QMainWindow main;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Отмена");
        const std::string pidFile = dir.file("pid");
        fs::remove(pidFile);
        publish::QtProcessRunner runner(&main, {});
        runner.showProgress(progressOf(0, 2));
        ASSERT_GE(runner.start("/bin/sh", {"-c", "echo $$ > '" + pidFile + "'; exec sleep 30"}), 0);
        QTimer::singleShot(100, [&] {
            QProgressDialog* dialog = runner.dialog();
            if (escape) {
                QTest::keyClick(dialog, Qt::Key_Escape);
                return;
            }
            QPushButton* button = dialog->findChild<QPushButton*>();
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->text(), "Отмена");
            QTest::mouseClick(button, Qt::LeftButton);
        });
        EXPECT_EQ(runner.waitForAny().id, -1);
        EXPECT_TRUE(runner.cancelRequested());
        EXPECT_TRUE(runner.stopAll().empty());
        ASSERT_TRUE(testing_support::waitFor([&] { return !readFile(pidFile).empty(); }));
        EXPECT_NE(::kill(std::stoi(readFile(pidFile)), 0), 0); // killed and reaped
    }
}

} // namespace
