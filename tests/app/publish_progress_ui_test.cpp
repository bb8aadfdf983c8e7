// Saving a lesson with sounds in the main window: the conversions' progress dialog counts
// them, "Отмена" stops them, and a sound replaced by a new take is converted again.
#include "app/main_window.h"
#include "app/window_registry.h"
#include "publish/media_pass.h"
#include "support/test_files.h"
#include "support/widget_events.h"

#include <QAction>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

// Writes "converted " and the source's content into its last argument; a source whose name
// contains "slow" gets only a part written and then a long wait; the others take a moment.
const char* const kConverter = R"(#!/bin/sh
for last; do :; done
case "$2" in *slow*) printf 'part' > "$last"; exec sleep 30;; esac
sleep 0.1
{ printf 'converted '; cat "$2"; } > "$last"
)";

class PublishProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "template");
        fs::create_directories(dir.path() / "lesson" / "sounds");
        writeFile(dir.file("template/index.html"), "<img src=\"[FILENAME]\">\r\n");
        writeFile(dir.file("template/index.js"), "var C=new Array();\r\n[DATA][EFFECT]");
        writeFile(dir.file("template/qiv_zarim.css"), "body{}");
        const std::string converter = dir.file("ffmpeg");
        writeFile(converter, kConverter);
        fs::permissions(converter, fs::perms::owner_all);
        picture = dir.file("lesson/lesson.png");
        ASSERT_TRUE(testing_support::writeFilledPicture(picture, 8, 6, QColor(40, 90, 200)));
        form = std::make_unique<app::TForm1>(dir.path().string());
        form->settings().ffmpegPath = converter;
        app::windows().Form1 = form.get(); // the progress dialog's parent
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(form->openImage(picture));
        // The dialog's texts, looked at while the save runs.
        QObject::connect(&watch, &QTimer::timeout, [this] {
            auto* dialog = form->findChild<QProgressDialog*>();
            if (!dialog || !dialog->isVisible()) return;
            const QString first = dialog->labelText().section('\n', 0, 0);
            if (counts.isEmpty() || counts.back() != first) counts << first;
            if (onDialog) onDialog(dialog);
        });
        watch.start(5);
    }
    void TearDown() override { app::windows() = app::Windows{}; }

    // A sound of the lesson at colour `color`, with `text` as its content.
    std::string addSound(int color, const std::string& name, const std::string& text) {
        const std::string path = dir.file("lesson/sounds/" + name);
        writeFile(path, text);
        form->project().myAttrs.set(project::sound, color, project::onClick, path);
        return path;
    }
    std::string media(const std::string& name) const {
        return dir.file("lesson/qiv_zarim/" + name);
    }

    testing_support::TempDir dir;
    std::string picture;
    std::unique_ptr<app::TForm1> form;
    QTimer watch;
    QStringList counts;
    std::function<void(QProgressDialog*)> onDialog;
};

TEST_F(PublishProgressTest, OtmenaStopsTheConversionsKeepsTheFinishedOnesAndSaysSo) {
    addSound(1, "quick.wav", "quick");
    for (int i = 2; i <= 4; ++i)
        addSound(i, "slow" + std::to_string(i) + ".wav", "slow");
    // Once both runs of quick.wav have ended, the user presses "Отмена".
    bool pressed = false;
    onDialog = [&](QProgressDialog* dialog) {
        if (pressed || !dialog->labelText().startsWith("Преобразовано 2 из 8")) return;
        pressed = true;
        QPushButton* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), "Отмена");
        QTest::mouseClick(cancel, Qt::LeftButton);
    };
    testing_support::MessageBoxCatcher boxes;
    form->Save1->trigger();

    EXPECT_TRUE(pressed);
    EXPECT_EQ(boxes.texts, QStringList{"Публикация прервана: преобразовано 2 из 8."});
    EXPECT_EQ(readFile(media("quick.mp3")), "converted quick");
    EXPECT_EQ(readFile(media("quick.ogg")), "converted quick");
    // The runs stopped half-way left nothing behind, and nothing more was started.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.file("lesson/qiv_zarim")))
        if (entry.path().filename().string() != publish::kMadeFromFile)
            left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"quick.mp3", "quick.ogg"}));
    // The page and the project written before the conversions stay.
    for (const char* name : {"lesson.html", "zarm_lesson.js", "lesson.map", "lesson.zarm"})
        EXPECT_TRUE(fs::exists(dir.file(std::string("lesson/") + name))) << name;
    EXPECT_TRUE(form->findChildren<QProgressDialog*>().isEmpty() ||
                !form->findChild<QProgressDialog*>()->isVisible());
}

TEST_F(PublishProgressTest, TheDialogCountsUpAndANewTakeIsConvertedOnTheNextSave) {
    const std::string bell = addSound(1, "bell.wav", "first take");
    addSound(2, "drum.wav", "drum");
    addSound(3, "horn.wav", "horn");
    testing_support::MessageBoxCatcher boxes;
    form->Save1->trigger();
    EXPECT_EQ(boxes.texts, QStringList{"Данные сохранены!"});
    ASSERT_FALSE(counts.isEmpty());
    for (qsizetype i = 0; i < counts.size(); ++i) {
        EXPECT_TRUE(counts[i].startsWith("Преобразовано ") && counts[i].endsWith(" из 6"))
            << counts[i].toStdString();
        if (i > 0) { // only ever counts up
            EXPECT_LT(counts[i - 1].section(' ', 1, 1).toInt(),
                      counts[i].section(' ', 1, 1).toInt());
        }
    }
    EXPECT_EQ(readFile(media("bell.ogg")), "converted first take");

    // A new take saved over bell.wav, of the same size and dated as the old outputs; rewriting
    // is off.
    const auto old = fs::last_write_time(media("bell.mp3"));
    writeFile(bell, "second take");
    fs::last_write_time(bell, old);
    counts.clear();
    boxes.texts.clear();
    form->Save1->trigger();
    EXPECT_EQ(boxes.texts, QStringList{"Данные сохранены!"});
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_TRUE(counts.back().endsWith(" из 2")) << counts.back().toStdString();
    EXPECT_EQ(readFile(media("bell.mp3")), "converted second take");
    EXPECT_EQ(readFile(media("bell.ogg")), "converted second take");
    EXPECT_EQ(readFile(media("drum.ogg")), "converted drum");
}

} // namespace
