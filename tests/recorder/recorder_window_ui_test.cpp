// The recorder window: its controls, the button table, the effect boxes, the displays, saving
// through the encoder, and opening from the sound library. RecorderWindow runs on SDL's dummy
// driver (recording delivers silence in real time); RecorderWindowOnDiskAudio picks the disk
// driver, which records a file made here ten times faster than real time, and so runs only in a
// process whose sound system has not started yet (as ctest runs each test).
#include "recorder/recorder_window.h"

#include "app/main_window.h"
#include "app/window_registry.h"
#include "common/audio_output.h"
#include "common/audio_stream.h"
#include "editors/attribute_window.h"
#include "library/folder_tree_widget.h"
#include "library/sound_library_window.h"
#include "project/project_state.h"
#include "recorder/recording_display.h"
#include "recorder/wav_header.h"
#include "support/test_files.h"
#include "support/wait_for.h"
#include "support/widget_events.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <SDL.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

using recorder::TForm7;
using testing_support::FileDialogAnswer;
using testing_support::MessageBoxCatcher;
using testing_support::TempDir;
using testing_support::waitFor;

namespace {

using Buttons = std::array<bool, 4>; // "Запись", "Стоп", "Проиграть", "Сохранить"

// A stand-in encoder beside the executable: writes its working folder and arguments, one a
// line, to args.txt beside itself, and ends with `exitCode`.
void writeFakeEncoder(const std::filesystem::path& exeDir, int exitCode) {
    // The script goes into the same folder that open() hands to the window, and
    // TheEncoderBesideTheExecutableComesFirst shows that the window looks for an encoder there
    // before it searches PATH.
    const std::string path = (exeDir / "oggenc").string();
    // printf '%s\n' prints the working folder and then each argument on a line of its own, so an
    // argument with blanks stays on one line. The tests compare args.txt whole, which checks the
    // folder the encoder ran in and how the arguments were split. The output goes to dirname "$0",
    // the folder the script sits in, and not to the working folder.
    testing_support::writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > \"$(dirname "
                                     "\"$0\")/args.txt\"\nexit " +
                                         std::to_string(exitCode) + "\n");
    // Without the execute bit the encoder cannot be started, and the window would report it the
    // way AnEncoderThatCannotStartIsReported expects.
    chmod(path.c_str(), 0755);
}

// ffprobe's view of a file: format and first stream, key=value.
std::map<std::string, std::string> probe(const std::string& path, const std::string& workDir) {
    // With "-v error" ffprobe prints only errors. With noprint_wrappers=1 each value comes out as
    // a bare key=value line, without the [FORMAT]/[STREAM] section lines around it.
    const auto run = testing_support::runProgram(
        "/usr/bin/ffprobe",
        {"-v", "error", "-show_entries",
         "format=format_name,duration:stream=codec_name,sample_rate,channels,bit_rate", "-of",
         "default=noprint_wrappers=1", path},
        workDir);
    std::map<std::string, std::string> values;
    std::size_t from = 0;
    // Splits the output at newlines. Lines without '=' are skipped, and a key that comes twice
    // keeps its later value. For example, "codec_name=vorbis\nchannels=2" gives two entries.
    while (from < run.out.size()) {
        const std::size_t end = run.out.find('\n', from);
        const std::string line = run.out.substr(from, end - from);
        if (const std::size_t eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
        // The last line may have no newline: find returns npos, substr takes the rest of the text,
        // and the loop ends here instead of wrapping from npos + 1 back to 0.
        if (end == std::string::npos) break;
        from = end + 1;
    }
    return values;
}

} // namespace

// Shared by both suites: a fresh temporary "executable folder" for each test and the window under
// test, which open() creates.
class RecorderWindowBase : public ::testing::Test {
  protected:
    void TearDown() override {
        // The window is hidden before it is destroyed, and the global window registry is cleared
        // so that no test leaves a pointer to a destroyed window in it. The output volume is
        // process-wide, so it is set back to 1.0 for the next test.
        if (form) form->hide();
        form.reset();
        app::windows() = app::Windows{};
        common::setOutputVolume(1.0);
    }
    // Only OutOfMemoryLeavesNothingToPlayOrSave passes a buffer limit. The window gets the
    // temporary folder as its executable folder, so encoder lookup and the work file both happen
    // there. A failed ASSERT here leaves only open(), and the calling test goes on running.
    void open(std::size_t bufferLimit = recorder::RecordBuffer::kNoLimit) {
        form = std::make_unique<TForm7>(exeDir.path().string(), nullptr, bufferLimit);
        form->show();
        // The window is made active before any test types or clicks, so that focus changes and key
        // clicks reach its boxes.
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    // The lookups go by object name and return nullptr for a missing child, which every caller
    // dereferences directly.
    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(name); }
    QComboBox* combo(const char* name) { return form->findChild<QComboBox*>(name); }
    QLineEdit* edit(const char* name) { return form->findChild<QLineEdit*>(name); }
    QTimer* timer(const char* name) { return form->findChild<QTimer*>(name); }
    // Panel0 holds the duration text and Panel1 the playback position or the encoder wait text, as
    // the tests read them.
    QString panel(int n) { return form->findChild<QLabel*>(QString("Panel%1").arg(n))->text(); }
    // The order is Button1 to Button4, matching the captions in the Buttons alias.
    Buttons buttons() {
        return {button("Button1")->isEnabled(), button("Button2")->isEnabled(),
                button("Button3")->isEnabled(), button("Button4")->isEnabled()};
    }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    // Types into a box and then moves the focus to the quality selector.
    void typeAndLeave(const char* box, const QString& text) {
        QLineEdit* e = edit(box);
        e->setFocus(Qt::TabFocusReason);
        e->selectAll();
        QTest::keyClicks(e, text);
        combo("ComboBox3")->setFocus(Qt::TabFocusReason);
    }
    std::vector<std::byte> image() {
        // read() lends the buffer as a span only for the length of the call, so the bytes are
        // copied into a vector that outlives it.
        return form->engine().buffer().read([](std::span<const std::byte> i) {
            return std::vector<std::byte>(i.begin(), i.end());
        });
    }
    // Records at least `ms` of sound and something more than nothing.
    void recordFor(int ms) {
        click("Button1");
        ASSERT_TRUE(form->engine().isRecording());
        QTest::qWait(ms);
        ASSERT_TRUE(waitFor([&] { return form->engine().buffer().length() > 44 + 4096; }));
        click("Button2");
        ASSERT_FALSE(form->engine().isRecording());
    }
    std::string args() { return testing_support::readFile(exeDir.file("args.txt")); }
    // The default work-file path when the executable folder is writable.
    // TheWorkFileIsPrivateWhenTheExecutablesFolderCannotTakeIt checks it against workFilePath().
    std::string workFile() { return exeDir.file("temp.wav"); }

    TempDir exeDir;
    std::unique_ptr<TForm7> form;
};

class RecorderWindow : public RecorderWindowBase {};

TEST_F(RecorderWindow, ControlsAtStart) {
    open();
    EXPECT_EQ(form->windowTitle(), "Запись звука");
    // When the minimum size equals the maximum size, the user cannot resize the window.
    EXPECT_EQ(form->size(), QSize(546, 448));
    EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed border";

    struct ComboCase {
        const char* name;
        QStringList items;
        int current;
    };
    // The expected items and starting index for each selector. ComboBox3's index i is passed to
    // the encoder as "-q i+2", so index 0 means -q 2 and index 8 means -q 10.
    const ComboCase combos[] = {
        {"ComboBox1", {"моно", "стерео"}, 1},
        {"ComboBox2", {"8000", "16000", "22500", "32000", "44100", "48000"}, 4},
        {"ComboBox3",
         {"2 - минимальное", "3", "4", "5", "6", "7", "8", "9", "10 - максимальное"},
         0},
        {"ComboBox6", {"отсутствует", "минимальное", "среднее", "максимальное"}, 0},
    };
    for (const ComboCase& c : combos) {
        SCOPED_TRACE(c.name);
        QStringList items;
        for (int i = 0; i < combo(c.name)->count(); ++i)
            items << combo(c.name)->itemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(combo(c.name)->currentIndex(), c.current);
    }
    EXPECT_EQ(edit("Edit1")->text(), "1");
    EXPECT_EQ(edit("Edit2")->text(), "1");
    EXPECT_EQ(combo("ComboBox4")->toolTip(), "Устройство записи");
    EXPECT_EQ(combo("ComboBox5")->toolTip(), "Устройство воспроизведения");
    // The dummy driver offers one device each way; both are selected.
    EXPECT_EQ(combo("ComboBox4")->count(), 1);
    EXPECT_EQ(combo("ComboBox4")->currentIndex(), 0);
    EXPECT_EQ(combo("ComboBox5")->currentIndex(), combo("ComboBox5")->count() - 1);

    QStringList groups;
    for (const char* name : {"GroupBox1", "GroupBox2", "GroupBox3"})
        groups << form->findChild<QGroupBox*>(name)->title();
    EXPECT_EQ(groups, QStringList({"Параметры", "Эффекты", "Устройства"}));
    // The Panel labels change with the recording, so they are left out. Both lists are sorted so
    // that the order in which findChildren returns labels does not matter.
    QStringList labels;
    for (const QLabel* label : form->findChildren<QLabel*>())
        if (!label->objectName().startsWith("Panel")) labels << label->text();
    labels.sort();
    QStringList expectedLabels{"Режим", "Частота", "Качество", "Амплитуда",
                               "Темп",  "Эхо",     "Запись",   "Воспроизведение"};
    expectedLabels.sort();
    EXPECT_EQ(labels, expectedLabels);
    QStringList captions;
    for (const char* name : {"Button1", "Button2", "Button3", "Button4"})
        captions << button(name)->text();
    EXPECT_EQ(captions, QStringList({"Запись", "Стоп", "Проиграть", "Сохранить"}));
    EXPECT_EQ(buttons(), (Buttons{true, false, false, false}));

    // Timer1 runs from the start at one tick per second and drives the display while recording.
    // Timer2 ticks every 100 ms and runs only while a playback is followed.
    EXPECT_TRUE(timer("Timer1")->isActive());
    EXPECT_EQ(timer("Timer1")->interval(), 1000);
    EXPECT_FALSE(timer("Timer2")->isActive());
    EXPECT_EQ(timer("Timer2")->interval(), 100);

    auto* view = form->findChild<QChartView*>("Chart1");
    ASSERT_NE(view, nullptr);
    QChart* chart = view->chart();
    EXPECT_FALSE(chart->legend()->isVisible());
    EXPECT_TRUE(chart->title().isEmpty());
    // The vertical axis spans -1 to 1, the range of the drawn waveform.
    auto* axisY = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(axisY, nullptr);
    EXPECT_EQ(axisY->min(), -1);
    EXPECT_EQ(axisY->max(), 1);
    EXPECT_EQ(form->waveformSeries()->pen().color(), QColor(0, 128, 0));
    EXPECT_EQ(form->cursorSeries()->pen().color(), QColor(255, 0, 0));
}

TEST_F(RecorderWindow, ButtonsFollowTheTable) {
    open();
    click("Button1");
    EXPECT_EQ(buttons(), (Buttons{false, true, false, false})) << "recording";
    QTest::qWait(300);
    ASSERT_TRUE(waitFor([&] { return form->engine().buffer().length() > 44 + 4096; }));
    click("Button2");
    EXPECT_EQ(buttons(), (Buttons{true, false, true, true})) << "stopped";
    EXPECT_TRUE(panel(0).startsWith("Продолжительность записи: "));
    // Stopping draws the whole recording as 999 waveform points.
    EXPECT_EQ(form->waveformSeries()->count(), 999);

    click("Button3");
    EXPECT_EQ(buttons(), (Buttons{true, true, true, true})) << "playing";
    EXPECT_TRUE(timer("Timer2")->isActive());
    // Timer2 turning itself off marks the end of playback. From then on the window shows the full
    // duration as the position.
    ASSERT_TRUE(waitFor([&] { return !timer("Timer2")->isActive(); }));
    EXPECT_EQ(buttons(), (Buttons{true, false, true, true})) << "played to its end";
    // recordingDuration is applied to the buffer's bytes inside read(), so the expected value
    // comes from the same image the window plays.
    const double duration = form->engine().buffer().read(recorder::recordingDuration);
    EXPECT_DOUBLE_EQ(form->playbackPosition(), duration);
    EXPECT_EQ(panel(1).toStdString(), recorder::positionText(duration));
    const QList<QPointF> cursor = form->cursorSeries()->points();
    ASSERT_EQ(cursor.size(), 2);
    // The cursor is a two-point, nearly upright line from (d, -1) to (d + 0.001, 1) at position d.
    EXPECT_EQ(cursor[0], QPointF(duration, -1));
    EXPECT_EQ(cursor[1], QPointF(duration + 0.001, 1));

    // "Стоп" during playback: the sound stops at once, the display at its next tick.
    click("Button3");
    // A nonzero stream id means the sound is playing. "Стоп" drops it to 0 before the display
    // timer notices.
    ASSERT_NE(form->engine().playStream(), 0u);
    click("Button2");
    EXPECT_EQ(form->engine().playStream(), 0u);
    EXPECT_EQ(buttons(), (Buttons{true, false, true, true}));
    // After its last tick the stopped playback shows the full duration again, the same as a
    // playback that ran to its end.
    ASSERT_TRUE(waitFor([&] { return !timer("Timer2")->isActive(); }, 3000));
    EXPECT_DOUBLE_EQ(form->playbackPosition(), duration);

    // A new recording discards the old one and clears only the waveform.
    click("Button1");
    EXPECT_EQ(form->waveformSeries()->count(), 0);
    EXPECT_EQ(form->cursorSeries()->count(), 2);
    // Starting a recording closes the whole output, not just the last stream.
    EXPECT_FALSE(common::isOutputInitialised()) << "the whole output is released";
    click("Button2");
}

TEST_F(RecorderWindow, TheDisplayFollowsARecordingEverySecond) {
    open();
    click("Button1");
    // The 999 points appear at Timer1's first tick while the recording is still running, so the
    // wait allows up to three seconds.
    ASSERT_TRUE(waitFor([&] { return form->waveformSeries()->count() == 999; }, 3000));
    EXPECT_TRUE(form->engine().isRecording());
    const QString first = panel(0);
    EXPECT_TRUE(first.startsWith("Продолжительность записи: ")) << first.toStdString();
    // The duration grows between ticks, so a changed text shows that a later tick redrew the
    // panel.
    ASSERT_TRUE(waitFor([&] { return panel(0) != first; }, 3000)) << "the next tick";
    click("Button2");
}

TEST_F(RecorderWindow, LeavingTheEffectBoxesLimitsThem) {
    open();
    struct Case {
        const char* box;
        const char* typed;
        const char* shown;
    };
    // The cases run in order on the same box values, and each row shows what leaving the box
    // keeps. Edit1 stays within 0.1 to 1 and Edit2 within 0.3 to 3. A comma instead of a point,
    // for example "0,5", gives the lower bound: 0.1 for Edit1 and 0.3 for Edit2.
    const Case cases[] = {{"Edit2", "7", "3"},     {"Edit1", "0,5", "0.1"}, {"Edit2", "0,5", "0.3"},
                          {"Edit1", "0.5", "0.5"}, {"Edit1", "2", "1"},     {"Edit2", "", "0.3"},
                          {"Edit2", "1.5", "1.5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " " << c.typed);
        typeAndLeave(c.box, c.typed);
        EXPECT_EQ(edit(c.box)->text(), c.shown);
    }
}

TEST_F(RecorderWindow, SaveDialogOffersOggAndAllFilesAndCancelDoesNothing) {
    writeFakeEncoder(exeDir.path(), 0);
    open();
    // Button4 is still disabled here, so the click starts nothing and leaves no work file behind.
    click("Button4");
    EXPECT_FALSE(std::filesystem::exists(workFile())) << "disabled without a recording";
    recordFor(200);
    // The dialog is answered with no file name, and the expectations below show that nothing is
    // written and no encoder starts.
    FileDialogAnswer answer("");
    click("Button4");
    EXPECT_TRUE(answer.answered);
    EXPECT_EQ(answer.filters, QStringList({"Ogg-файлы (*.ogg)", "Все файлы (*.*)"}));
    EXPECT_FALSE(std::filesystem::exists(workFile()));
    EXPECT_EQ(form->runningEncoders(), 0);
}

TEST_F(RecorderWindow, TheEncoderGetsEachPathAsOneArgument) {
    writeFakeEncoder(exeDir.path(), 0);
    TempDir target;
    std::filesystem::create_directory(target.path() / "folder with blanks");
    open();
    recordFor(200);
    struct Case {
        std::string typed;
        int quality;
        std::string saved;
    };
    const std::string base = target.path().string() + "/";
    // The ".ogg" ending is matched without regard to case, so "rec.OGG" and "rec.Ogg" are kept as
    // typed. Any other name gets ".ogg" added, so "rec.mp3" becomes "rec.mp3.ogg". The quality
    // index becomes -q index+2.
    const Case cases[] = {
        {base + "rec", 0, base + "rec.ogg"},
        {base + "rec.OGG", 8, base + "rec.OGG"},
        {base + "rec.Ogg", 3, base + "rec.Ogg"},
        {base + "rec.mp3", 1, base + "rec.mp3.ogg"},
        {base + "folder with blanks/my rec", 4, base + "folder with blanks/my rec.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Removing args.txt first makes sure a file left by the previous case cannot pass for this
        // one.
        std::filesystem::remove(exeDir.file("args.txt"));
        combo("ComboBox3")->setCurrentIndex(c.quality);
        FileDialogAnswer answer(QString::fromStdString(c.typed));
        click("Button4");
        ASSERT_TRUE(answer.answered);
        ASSERT_TRUE(waitFor([&] { return form->runningEncoders() == 0; }));
        // Expected lines: the encoder's working folder (the executable folder), then "-q", the
        // quality, "-o", the output name and the work file, each as one argument even when it
        // holds blanks.
        EXPECT_EQ(args(), exeDir.path().string() + "\n-q\n" + std::to_string(c.quality + 2) +
                              "\n-o\n" + c.saved + "\n" + workFile() + "\n");
    }
    // The work file is the whole WAV image, header included.
    const std::string wav = testing_support::readFile(workFile());
    const auto img = image();
    ASSERT_EQ(wav.size(), img.size());
    EXPECT_EQ(std::memcmp(wav.data(), img.data(), img.size()), 0);
}

TEST_F(RecorderWindow, AnEncoderThatFailsIsReportedWhenItEnds) {
    writeFakeEncoder(exeDir.path(), 1);
    open();
    recordFor(200);
    MessageBoxCatcher catcher;
    // saveRecording returns once the encoder has started. The failure message comes only when the
    // process ends, which is why the list is still empty on the next line.
    form->saveRecording(QString::fromStdString(exeDir.file("rec")));
    EXPECT_TRUE(catcher.texts.isEmpty()) << "the window does not wait for the encoder";
    ASSERT_TRUE(waitFor([&] { return !catcher.texts.isEmpty(); }));
    EXPECT_EQ(catcher.texts, QStringList({"Ошибка кодирования файла!"}));

    // Each write replaces the script file, so the next save runs the version that exits with 0.
    writeFakeEncoder(exeDir.path(), 0);
    catcher.texts.clear();
    form->saveRecording(QString::fromStdString(exeDir.file("rec")));
    ASSERT_TRUE(waitFor([&] { return form->runningEncoders() == 0; }));
    // Leaves time for a late message to arrive after the encoder has finished.
    QTest::qWait(50);
    EXPECT_TRUE(catcher.texts.isEmpty());
}

TEST_F(RecorderWindow, AnEncoderThatCannotStartIsReported) {
    // No encoder beside the executable, and none on the search path.
    TempDir emptyPath;
    const QByteArray path = qgetenv("PATH");
    // With PATH set to an empty folder and no script beside the executable, encoderProgram() falls
    // back to the bare name "oggenc", which cannot be started.
    qputenv("PATH", QByteArray::fromStdString(emptyPath.path().string()));
    open();
    EXPECT_EQ(form->encoderProgram(), "oggenc");
    recordFor(200);
    MessageBoxCatcher catcher;
    form->saveRecording(QString::fromStdString(exeDir.file("rec")));
    // PATH is put back right after the save. The failure is reported during saveRecording itself,
    // because the program never starts, so the expectations below need no waiting.
    qputenv("PATH", path);
    EXPECT_EQ(catcher.texts, QStringList({"Ошибка кодирования файла!"}));
    EXPECT_EQ(form->runningEncoders(), 0);
}

TEST_F(RecorderWindow, TheEncoderBesideTheExecutableComesFirst) {
    open();
    // Before the script is written the executable folder holds no encoder, so the result is the
    // PATH lookup, or an empty string if findExecutable finds nothing. The second expectation
    // shows that encoderProgram() looks again on every call.
    EXPECT_EQ(form->encoderProgram(), QStandardPaths::findExecutable("oggenc"));
    writeFakeEncoder(exeDir.path(), 0);
    EXPECT_EQ(form->encoderProgram(), QString::fromStdString(exeDir.file("oggenc")));
}

TEST_F(RecorderWindow, AWorkFileThatCannotBeWrittenIsReportedAndNothingStarts) {
    writeFakeEncoder(exeDir.path(), 0);
    open();
    recordFor(200);
    MessageBoxCatcher catcher;
    {
        // The limit applies only inside this block, so the assertions after it run without it. The
        // recording holds more than 44 + 4096 bytes, far above the 1000 given here.
        const testing_support::FileSizeLimit full(1000);
        form->saveRecording(QString::fromStdString(exeDir.file("rec")));
    }
    EXPECT_EQ(catcher.texts, QStringList({"Ошибка открытия файла для записи!"}));
    QTest::qWait(50);
    // The missing args.txt shows that the encoder never ran after the failed write.
    EXPECT_FALSE(std::filesystem::exists(exeDir.file("args.txt")));
}

// Sets an environment variable for the life of the object, or unsets it (nullptr).
class EnvironmentValue {
  public:
    // m_had tells "unset" apart from "set to empty", since qgetenv returns an empty array in both
    // cases. m_name is kept as a pointer, so the name string must outlive the object; every caller
    // here passes a literal.
    EnvironmentValue(const char* name, const char* value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvironmentValue() {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

  private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

TEST_F(RecorderWindow, TheWorkFileIsPrivateWhenTheExecutablesFolderCannotTakeIt) {
    writeFakeEncoder(exeDir.path(), 0);
    open();
    EXPECT_EQ(form->workFilePath(), QString::fromStdString(workFile()));
    recordFor(200);
    form->saveRecording(QString::fromStdString(exeDir.file("rec")));
    ASSERT_TRUE(waitFor([&] { return form->runningEncoders() == 0; }));
    // The work file beside the executable is also created readable and writable only by its owner.
    struct stat info {};
    ASSERT_EQ(stat(workFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "beside the executable as well";
    form->hide();
    form.reset(); // one recorder at a time

    TempDir runtime, cache;
    // XDG_CACHE_HOME points into a temporary folder, so the cache fallback never touches the
    // user's real cache. cacheFolder below is computed after this, so it uses the same setting.
    const EnvironmentValue cacheHome("XDG_CACHE_HOME", cache.path().c_str());
    TempDir readOnly;
    // Mode 0555 makes the folder unwritable for anyone but root.
    chmod(readOnly.path().c_str(), 0555);
    struct Case {
        const char* name;
        std::string exeDir;
        const char* runtimeDir; // XDG_RUNTIME_DIR; nullptr: unset
        std::string expected;   // the work file's folder
    };
    // Both candidate folders are the application's subfolder of the runtime folder or of the cache
    // folder.
    const std::string runtimeFolder = runtime.path().string() + "/qiv-zarim-editor";
    const std::string cacheFolder =
        QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation).toStdString() +
        "/qiv-zarim-editor";
    // The expected order is: a usable XDG_RUNTIME_DIR first; if it is unset or missing, the cache
    // folder.
    std::vector<Case> cases = {
        {"missing folder, runtime folder", exeDir.file("missing"), runtime.path().c_str(),
         runtimeFolder},
        {"missing folder, no runtime folder", exeDir.file("missing"), nullptr, cacheFolder},
        {"missing folder, runtime folder missing", exeDir.file("missing"), "/nonexistent/runtime",
         cacheFolder},
    };
    // Root writes anywhere, so a read-only folder stops only other users.
    if (geteuid() != 0)
        cases.push_back(
            {"read-only folder", readOnly.path().string(), runtime.path().c_str(), runtimeFolder});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both candidate folders are removed before each case, so the 0700 check below sees a
        // folder this window made and not one left by an earlier case.
        std::filesystem::remove_all(runtimeFolder);
        std::filesystem::remove_all(cacheFolder);
        const EnvironmentValue runtimeDir("XDG_RUNTIME_DIR", c.runtimeDir);
        // Each case gets its own window, built with only the executable folder and default values
        // for the other arguments. EnvironmentValue's destructor restores XDG_RUNTIME_DIR even
        // when the case skips or fails.
        TForm7 elsewhere(c.exeDir);
        const QString path = elsewhere.workFilePath();
        EXPECT_EQ(path, QString::fromStdString(c.expected + "/temp.wav"));
        EXPECT_NE(path, QDir(QDir::tempPath()).filePath("temp.wav"));
        // 8000 Hz keeps the recording small. The engine is driven directly, without clicks,
        // because this window is never shown.
        elsewhere.engine().setRecordRate(8000);
        if (elsewhere.engine().beginRecording() != recorder::RecordingEngine::Begin::Started)
            GTEST_SKIP() << "no recording device";
        ASSERT_TRUE(waitFor([&] { return elsewhere.engine().buffer().length() > 44; }));
        MessageBoxCatcher catcher;
        // Stopping the recording through Button2Click before saving matches the order a user's
        // clicks would give.
        elsewhere.Button2Click();
        elsewhere.saveRecording(QString::fromStdString(exeDir.file("elsewhere")));
        EXPECT_TRUE(catcher.texts.isEmpty()) << catcher.texts.join("\n").toStdString();
        ASSERT_TRUE(waitFor([&] { return elsewhere.runningEncoders() == 0; }));
        ASSERT_EQ(stat(path.toStdString().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        ASSERT_EQ(stat(c.expected.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u) << "the folder made for it";
    }
    // The folder gets its write permission back before the temporary folder is removed.
    chmod(readOnly.path().c_str(), 0755);
}

TEST_F(RecorderWindow, ARecordingNeverSavedIsAskedAboutOnExit) {
    open();
    MessageBoxCatcher catcher(QMessageBox::No);
    // "Nothing recorded" is accepted without a question.
    EXPECT_TRUE(form->mayQuit()) << "nothing recorded";
    EXPECT_TRUE(catcher.texts.isEmpty());

    click("Button1");
    ASSERT_TRUE(form->engine().isRecording());
    // Each mayQuit() call with a running or unsaved recording asks again. That makes three
    // questions: while recording, after stopping with No, and with Yes.
    EXPECT_FALSE(form->mayQuit()) << "a recording still running counts";
    click("Button2");
    EXPECT_FALSE(form->mayQuit());
    catcher.setAnswer(QMessageBox::Yes);
    EXPECT_TRUE(form->mayQuit());
    EXPECT_EQ(catcher.texts, QStringList(3, "Запись не сохранена. Выйти без сохранения?"));
    EXPECT_EQ(catcher.titles.value(0), "Qiv Zarim Editor");

    // A failed encoder leaves it unsaved; a saved one asks nothing.
    catcher.texts.clear();
    // The encoder failure message is answered with Ok so the catcher closes it and the test goes
    // on.
    catcher.setAnswer(QMessageBox::Ok);
    writeFakeEncoder(exeDir.path(), 1);
    form->saveRecording(QString::fromStdString(exeDir.file("rec")));
    // Handing the recording to the encoder counts as saved at once. An encoder that exits with a
    // failure turns it back to unsaved when its end is reported.
    EXPECT_FALSE(form->hasUnsavedRecording()) << "handed to the encoder";
    ASSERT_TRUE(waitFor([&] { return catcher.texts.size() == 1; }));
    EXPECT_TRUE(form->hasUnsavedRecording()) << "the encoder failed";
    writeFakeEncoder(exeDir.path(), 0);
    form->saveRecording(QString::fromStdString(exeDir.file("rec")));
    ASSERT_TRUE(waitFor([&] { return form->runningEncoders() == 0; }));
    catcher.texts.clear();
    EXPECT_TRUE(form->mayQuit());
    EXPECT_TRUE(catcher.texts.isEmpty());
}

TEST_F(RecorderWindow, ClosingTheMainWindowAsksAboutAnUnsavedRecording) {
    open();
    app::TForm1 main(exeDir.path().string());
    // The main window finds the recorder through the registry, so both have to be registered for
    // close() to ask about the recording.
    app::windows().Form1 = &main;
    app::windows().Form7 = form.get();
    main.show();
    recordFor(200);
    MessageBoxCatcher catcher(QMessageBox::No);
    main.close();
    EXPECT_EQ(catcher.texts, QStringList{"Запись не сохранена. Выйти без сохранения?"});
    // Answering No cancels the close, so the main window stays visible.
    EXPECT_TRUE(main.isVisible());
    catcher.setAnswer(QMessageBox::Yes);
    main.close();
    EXPECT_FALSE(main.isVisible());
    // main is destroyed before TearDown runs, so the registry is cleared here while main still
    // exists.
    app::windows() = app::Windows{};
}

// A second save under the name an encoder still writes waits for it, the status bar saying
// so; the two encoders run one after the other and leave one whole Ogg file.
TEST_F(RecorderWindow, TwoSavesUnderOneNameGiveOneWholeOggFile) {
    // The real encoder is needed because the file is checked for a whole Vorbis stream.
    if (!std::filesystem::exists("/usr/bin/oggenc")) GTEST_SKIP() << "no oggenc";
    const std::string encoder = exeDir.file("oggenc");
    // The wrapper writes "start" to a log, sleeps half a second, encodes with the real program and
    // writes "end", so the log shows whether two runs overlapped.
    testing_support::writeFile(encoder, "#!/bin/sh\necho start >> \"$(dirname \"$0\")/log\"\n"
                                        "sleep 0.5\n/usr/bin/oggenc \"$@\" 2>/dev/null\n"
                                        "echo end >> \"$(dirname \"$0\")/log\"\n");
    chmod(encoder.c_str(), 0755);
    open();
    recordFor(300);
    const QString name = QString::fromStdString(exeDir.file("twice"));
    form->saveRecording(name);
    EXPECT_EQ(form->runningEncoders(), 1);
    QString shown;
    // The timer fires 200 ms later, while the second saveRecording is still waiting for the first
    // encoder, and records what Panel1 shows during that wait.
    QTimer::singleShot(200, [&] { shown = panel(1); });
    // The second save with the same name returns only after the first encoder has ended. That is
    // why "shown" is already filled in on the next line.
    form->saveRecording(name);
    EXPECT_EQ(shown, "Ожидание кодировщика: twice.ogg");
    EXPECT_EQ(panel(1), "") << "the text goes once the wait is over";
    ASSERT_TRUE(waitFor([&] { return form->runningEncoders() == 0; }));
    // "start end start end" shows the two encoders ran one after the other. Overlapping runs would
    // give "start start end end".
    EXPECT_EQ(testing_support::readFile(exeDir.file("log")), "start\nend\nstart\nend\n");
    const auto values = probe(exeDir.file("twice.ogg"), exeDir.path().string());
    EXPECT_EQ(values.count("codec_name") ? values.at("codec_name") : "", "vorbis");
    const double duration = std::stod(values.count("duration") ? values.at("duration") : "0");
    const double recorded = recorder::recordingDuration(image());
    // The Ogg file's duration must match the recorded image within 50 ms.
    EXPECT_NEAR(duration, recorded, 0.05);
}

TEST_F(RecorderWindow, TheSoundLibraryOpensItModallyOverItself) {
    open();
    form->hide();
    project::ProjectState project;
    editors::TForm8 attributes(project);
    app::windows().Form8 = &attributes;
    library::TForm6 sounds(exeDir.path().string());
    app::windows().Form7 = form.get();
    sounds.show();
    bool shownModally = false;
    QPoint centre;
    // The recorder is opened with exec-like modality, so this timer runs inside its event loop. It
    // reads the modal widget and position there and then closes the window, which lets the click
    // below return.
    QTimer::singleShot(50, [&] {
        shownModally = QApplication::activeModalWidget() == form.get();
        centre = form->geometry().center();
        form->close();
    });
    QTest::mouseClick(sounds.findChild<QPushButton*>("Button2"), Qt::LeftButton);
    EXPECT_TRUE(shownModally);
    // Within the frame's margins.
    EXPECT_LE((centre - sounds.geometry().center()).manhattanLength(), 8);
    EXPECT_FALSE(form->isVisible());
    sounds.hide();
}

TEST(RecorderWindowWithoutSound, NoCaptureDeviceIsNormal) {
    // A fresh process, so that SDL has not picked a driver yet: none can start there.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qputenv("SDL_AUDIODRIVER", "no-such-driver");
            TempDir dir;
            std::string failures;
            auto check = [&](bool ok, const char* what) {
                // Failed checks are gathered into one string, and the exit code 0 or 1 carries the
                // result to the parent. The parent's empty pattern accepts any stderr text.
                if (!ok) failures += std::string(what) + "; ";
            };
            TForm7 form(dir.path().string());
            form.show();
            auto* record = form.findChild<QPushButton*>("Button1");
            check(form.findChild<QComboBox*>("ComboBox4")->count() == 0, "input list");
            MessageBoxCatcher catcher;
            QTest::mouseClick(record, Qt::LeftButton);
            check(catcher.texts == QStringList({"Couldn't start recording"}), "message");
            check(record->isEnabled() && !form.findChild<QPushButton*>("Button2")->isEnabled() &&
                      !form.findChild<QPushButton*>("Button3")->isEnabled() &&
                      !form.findChild<QPushButton*>("Button4")->isEnabled(),
                  "buttons unchanged");
            check(!form.engine().hasRecording(), "no recording");
            form.Button3Click();
            form.Button4Click();
            check(form.engine().playStream() == 0, "nothing plays");
            std::fputs(failures.c_str(), stderr);
            std::exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// On the disk driver: the input is read from in.raw, the output written to out.raw.
class RecorderWindowOnDiskAudio : public RecorderWindowBase {
  protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<TempDir>();
        // Read when the sound system starts; the file names at every device open.
        if (!SDL_WasInit(SDL_INIT_AUDIO)) setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", s_dir->file("out.raw").c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", s_dir->file("in.raw").c_str(), 1);
        // The disk driver's wait per buffer, in milliseconds, which is what makes recording run
        // faster than real time here.
        setenv("SDL_DISKAUDIODELAY", "2", 1);
        // A priority threshold above every real priority silences SDL's audio log messages.
        SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_NUM_LOG_PRIORITIES);
        // Two seconds of a stereo square wave of 441 Hz: left ±12000, right ±6000.
        std::string bytes;
        // 88200 frames make two seconds at 44100 Hz. Frames alternate in blocks of 50 high and 50
        // low, so one period is 100 frames (441 Hz). Each frame is a left and a right 16-bit
        // sample written low byte first: 4 bytes a frame, 352800 bytes in all.
        for (int i = 0; i < 88200; ++i) {
            const bool high = i % 100 < 50;
            for (std::int16_t s :
                 {std::int16_t(high ? 12000 : -12000), std::int16_t(high ? 6000 : -6000)}) {
                bytes += char(s & 0xFF);
                bytes += char((s >> 8) & 0xFF);
            }
        }
        testing_support::writeFile(s_dir->file("in.raw"), bytes);
    }
    static void TearDownTestSuite() { s_dir.reset(); }
    // If the sound system already started on another driver in this process, the disk files would
    // never be read, so the test is skipped.
    void SetUp() override {
        if (SDL_WasInit(SDL_INIT_AUDIO) && std::strcmp(SDL_GetCurrentAudioDriver(), "disk") != 0)
            GTEST_SKIP() << "the sound system started on another driver in this process";
    }
    static std::string rawOutput() { return testing_support::readFile(s_dir->file("out.raw")); }
    // Records until `bytes` of samples are in.
    void recordAtLeast(std::uint32_t bytes) {
        click("Button1");
        ASSERT_TRUE(waitFor([&] { return form->engine().buffer().length() >= 44 + bytes; }));
        click("Button2");
    }

    // Shared by the whole suite and created once in SetUpTestSuite, so every test reads the same
    // in.raw.
    static std::unique_ptr<TempDir> s_dir;
};

std::unique_ptr<TempDir> RecorderWindowOnDiskAudio::s_dir;

TEST_F(RecorderWindowOnDiskAudio, RecordShapePlaySaveAndFindInTheSoundLibrary) {
    const std::filesystem::path soundsDir = exeDir.path() / "sounds";
    std::filesystem::create_directory(soundsDir);
    project::ProjectState project;
    editors::TForm8 attributes(project);
    app::windows().Form8 = &attributes;
    library::TForm6 sounds(soundsDir.string());
    // The folder starts empty, so the single entry found later can only be the saved recording.
    EXPECT_EQ(sounds.entries().size(), 0u);
    open();

    // Record: the display shows the growing recording every second.
    click("Button1");
    ASSERT_TRUE(waitFor([&] { return form->waveformSeries()->count() == 999; }, 3000));
    // Tempo and echo are changed while recording; they reach the image only when "Стоп" is
    // clicked, as the last test shows.
    typeAndLeave("Edit2", "1.5");
    combo("ComboBox6")->setCurrentIndex(2); // "среднее"
    // The length before stopping is the raw recording. The check after it shows that stopping
    // shortened it by at most the tempo factor, and the echo tail only adds frames.
    const std::uint32_t before = form->engine().buffer().length();
    click("Button2");

    const auto img = image();
    // Each frame is 4 bytes, two 16-bit channels, after the 44-byte header.
    const std::size_t frames = (img.size() - 44) / 4;
    EXPECT_GE(frames, std::size_t((before - 44) / 4 / 1.5)) << "tempo 1.5 shortened it";
    // The data size at offset 40 must match the bytes that actually follow the header.
    EXPECT_EQ(recorder::readLe32(img, 40), img.size() - 44);
    const double duration = recorder::recordingDuration(img);
    EXPECT_EQ(panel(0).toStdString(), recorder::durationText(duration));
    EXPECT_EQ(form->waveformSeries()->count(), 999);
    EXPECT_NEAR(form->waveformSeries()->points().back().x(), 0.999 * duration, 1e-9);

    // The left channel: the 2-second square wave scaled to full scale and 1.5 times faster, so
    // it ends at frame 58800; the medium echo (D = 14700 frames, 0.4 and 0.16) reaches no
    // frame up to 29400 and follows the wave for 2 × D frames after its end.
    auto left = [&](std::size_t frame) {
        std::int16_t s = 0;
        std::memcpy(&s, img.data() + 44 + frame * 4, 2);
        return int(s);
    };
    auto loudest = [&](std::size_t from, std::size_t to) {
        int peak = 0;
        for (std::size_t k = from; k < to; ++k)
            peak = std::max(peak, std::abs(left(k)));
        return peak;
    };
    ASSERT_GT(frames, 100000u);
    // The amplitude setting brings the ±12000 input up to full scale, so the first frame is 32767.
    EXPECT_EQ(left(0), 32767);
    int signChanges = 0;
    // Frames 0 to 29400 come before the first echo. 29400 × 1.5 = 44100 input frames, which is 441
    // periods of 100 frames, each with two sign changes: 882.
    for (std::size_t k = 1; k <= 29400; ++k)
        if ((left(k) < 0) != (left(k - 1) < 0)) ++signChanges;
    EXPECT_NEAR(signChanges, 882, 2) << "441 periods of the input in 1/1.5 of their time";
    EXPECT_EQ(loudest(0, 29400), 32767);
    // From 59000 to 73400 only the echoes sound. The first echo of the wave (0.4) and the second
    // (0.16) can add up to at most 0.56 of full scale.
    EXPECT_LE(loudest(59000, 73400), int(0.56 * 32767) + 1);
    EXPECT_GE(loudest(59000, 73400), int(0.2 * 32767)); // a and a² may have opposite signs
    // From 73600 on, only the second echo, 0.16 of full scale, is left. After 88200 = 58800 + 2 ×
    // 14700 there is silence.
    EXPECT_NEAR(loudest(73600, 88100), int(0.16 * 32767), 1);
    EXPECT_EQ(loudest(88300, frames), 0);

    // Play, at about twice real time so that the display ticks many times: the cursor moves
    // to the end, then "Стоп" is disabled.
    setenv("SDL_DISKAUDIODELAY", "10", 1);
    click("Button3");
    setenv("SDL_DISKAUDIODELAY", "2", 1);
    std::vector<double> positions;
    // A position is taken at each poll of the wait. Sorted values show the cursor never moved
    // backwards.
    ASSERT_TRUE(waitFor([&] {
        positions.push_back(form->playbackPosition());
        return !timer("Timer2")->isActive();
    }));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GT(std::count_if(positions.begin(), positions.end(),
                            [&](double p) { return p > 0 && p < duration; }),
              0)
        << "the position moved through the recording";
    EXPECT_DOUBLE_EQ(form->playbackPosition(), duration);
    EXPECT_FALSE(button("Button2")->isEnabled());
    // Any nonzero byte in the disk driver's output file means samples were played.
    EXPECT_NE(rawOutput().find_first_not_of('\0'), std::string::npos) << "it was heard";

    // Save into the sound library folder.
    FileDialogAnswer answer(QString::fromStdString((soundsDir / "мой звук").string()));
    click("Button4");
    ASSERT_TRUE(answer.answered);
    // A real encode can take a while, so the wait here is 30 seconds instead of the default.
    ASSERT_TRUE(waitFor([&] { return form->runningEncoders() == 0; }, 30000));
    const std::string saved = (soundsDir / "мой звук.ogg").string();
    const auto info = probe(saved, exeDir.path().string());
    EXPECT_EQ(info.count("format_name") ? info.at("format_name") : "", "ogg");
    EXPECT_EQ(info.count("codec_name") ? info.at("codec_name") : "", "vorbis");
    EXPECT_EQ(info.count("channels") ? info.at("channels") : "", "2");
    // 44100 and two channels are the selectors' defaults, untouched in this test.
    EXPECT_EQ(info.count("sample_rate") ? info.at("sample_rate") : "", "44100");
    EXPECT_NEAR(std::atof(info.count("duration") ? info.at("duration").c_str() : "0"), duration,
                0.05);

    // The library lists it once its folder is selected again.
    sounds.folderTree()->setFolder(QDir::homePath());
    sounds.folderTree()->setFolder(QString::fromStdString(soundsDir.string()));
    ASSERT_EQ(sounds.entries().size(), 1u);
    EXPECT_EQ(sounds.entries().front(), saved);
    // And hands it back like any other sound, for the current region's cell.
    auto* list = sounds.findChild<QListWidget*>("ListBox1");
    list->setCurrentRow(0);
    // Button3Click hands the selected entry back as the library's choice. takeSound stores it as
    // the sound attribute for the current colour and the selected event.
    sounds.Button3Click();
    EXPECT_EQ(sounds.choice().file, saved);
    attributes.takeSound(sounds.choice());
    EXPECT_EQ(project.myAttrs.get(project::sound, project.currentColor, attributes.selectedEvent()),
              saved);
}

TEST_F(RecorderWindowOnDiskAudio, OggencGetsTheChosenQualityAndTheNameRule) {
    TempDir target;
    std::filesystem::create_directory(target.path() / "folder with blanks");
    open();
    // The whole two-second input is recorded before any save.
    recordAtLeast(88200 * 4);
    struct Case {
        std::string typed;
        int quality;
        std::string saved;
    };
    const std::string base = target.path().string() + "/";
    const Case cases[] = {
        {base + "rec", 0, base + "rec.ogg"},
        {base + "rec.OGG", 8, base + "rec.OGG"},
        {base + "folder with blanks/rec", 3, base + "folder with blanks/rec.ogg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        combo("ComboBox3")->setCurrentIndex(c.quality);
        // Every save writes the work file again from the same buffer, so the reference encode
        // below reads what the window's encoder read.
        form->saveRecording(QString::fromStdString(c.typed));
        ASSERT_TRUE(waitFor([&] { return form->runningEncoders() == 0; }, 30000));
        // The encoder's nominal bit rate tells its quality: the same as oggenc's own at that -q.
        const std::string reference = target.file("reference.ogg");
        const auto run = testing_support::runProgram(
            "/usr/bin/oggenc",
            {"-Q", "-q", std::to_string(c.quality + 2), "-o", reference, workFile()},
            target.path().string());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto info = probe(c.saved, target.path().string());
        ASSERT_EQ(info.count("codec_name"), 1u) << "no file at " << c.saved;
        EXPECT_EQ(info.at("codec_name"), "vorbis");
        EXPECT_EQ(info.at("bit_rate"), probe(reference, target.path().string()).at("bit_rate"));
    }
    // Index 0 becomes -q 2 and index 8 becomes -q 10, so the first file must have the lower bit
    // rate.
    EXPECT_LT(std::stoi(probe(base + "rec.ogg", base).at("bit_rate")),
              std::stoi(probe(base + "rec.OGG", base).at("bit_rate")))
        << "quality 2 against 10";
}

TEST_F(RecorderWindowOnDiskAudio, OutOfMemoryLeavesNothingToPlayOrSave) {
    // The buffer is capped at 700000 bytes, and reaching the cap while recording shows the "Out of
    // memory!" message.
    open(700000);
    MessageBoxCatcher catcher;
    click("Button1");
    ASSERT_TRUE(waitFor([&] { return !catcher.texts.isEmpty(); }));
    EXPECT_EQ(catcher.texts, QStringList({"Out of memory!"}));
    EXPECT_FALSE(form->engine().isRecording());
    EXPECT_FALSE(form->engine().hasRecording());
    // After the failed recording, "Стоп" still shows the stopped row of the table, yet below
    // neither playing nor saving does anything.
    click("Button2");
    EXPECT_EQ(buttons(), (Buttons{true, false, true, true}));
    click("Button3");
    EXPECT_EQ(form->engine().playStream(), 0u);
    EXPECT_FALSE(timer("Timer2")->isActive());
    FileDialogAnswer answer(QString::fromStdString(exeDir.file("rec")));
    click("Button4");
    QTest::qWait(50);
    // No save dialog was opened and no second message appeared, so Button4 did nothing at all.
    EXPECT_FALSE(answer.answered);
    EXPECT_EQ(catcher.texts.size(), 1);
}

TEST_F(RecorderWindowOnDiskAudio, ChangingTheInputWhileRecordingEndsItWithoutEffects) {
    open();
    // Tempo 2 is set before recording, so if effects were applied to the image, its length would
    // change.
    typeAndLeave("Edit2", "2");
    click("Button1");
    ASSERT_TRUE(waitFor([&] { return form->engine().buffer().length() > 44 + 40000; }));
    // Changing the input device ends the running recording without going through "Стоп". The
    // buttons stay in their recording state.
    form->ComboBox4Change();
    EXPECT_FALSE(form->engine().isRecording());
    EXPECT_EQ(buttons(), (Buttons{false, true, false, false})) << "buttons unchanged";
    const auto ended = image();
    // Both header sizes are finished: the RIFF size at offset 4 is the file size minus 8, and the
    // data size at offset 40 is the size minus 44.
    EXPECT_EQ(recorder::readLe32(ended, 4), ended.size() - 8);
    EXPECT_EQ(recorder::readLe32(ended, 40), ended.size() - 44);
    click("Button2");
    // After the device change, "Стоп" leaves the image byte for byte unchanged: tempo 2 is never
    // applied.
    EXPECT_EQ(image(), ended) << "\"Стоп\" applies no effects now";
    EXPECT_EQ(buttons(), (Buttons{true, false, true, true}));
}
