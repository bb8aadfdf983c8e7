// The attribute window's previews (picture, sound, video), its link opening and its clipboard
// commands.
#include "editors/attribute_window.h"

#include "common/audio_output.h"
#include "common/audio_stream.h"
#include "editors/tone_file.h"
#include "editors/video_player_window.h"
#include "project/map_file.h"
#include "project/picture_decoder_qt.h"
#include "project/project_state.h"
#include "support/test_files.h"
#include "support/wait_for.h"
#include "support/widget_events.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

using editors::TForm8;
using project::Field;
using testing_support::TempDir;
using testing_support::writeFile;

// Records the addresses handed to the system's "open" instead of opening them.
class UrlRecorder : public QObject {
    Q_OBJECT
  public:
    // Registers this object for http, https and file, so QDesktopServices::openUrl calls the open
    // slot instead of a browser; the destructor unregisters them, so a recorder must be scoped to
    // one test.
    UrlRecorder() {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlRecorder() override {
        for (const char* scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    // Every address received, in order of arrival.
    QList<QUrl> urls;

  public slots:
    // Called by name through the "open" string given to setUrlHandler, so the slot name must match
    // it.
    void open(const QUrl& url) { urls << url; }
};

using testing_support::waitFor;

namespace {

class AttributePreviews : public ::testing::Test {
  protected:
    // The window is shown and made active because leaving a box with Tab, which stores its text,
    // needs real focus.
    void SetUp() override {
        form = std::make_unique<TForm8>(project);
        form->show();
        QApplication::setActiveWindow(form.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    void TearDown() override {
        // Frees any sound preview still held so no stream outlives the form.
        if (common::AudioStreamHandle s = form->previewStream()) common::freeStream(s);
    }

    // Children are found by object name; a misspelt name yields null.
    QLineEdit* edit(const char* name) { return form->findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) { return form->findChild<QPushButton*>(name); }
    QPlainTextEdit* memo() { return form->findChild<QPlainTextEdit*>("Memo1"); }
    QLabel* preview() { return form->findChild<QLabel*>("Image1"); }
    editors::VideoPlayerWindow* player() {
        return form->findChild<editors::VideoPlayerWindow*>("MediaPlayer1");
    }
    QAction* menuItem(const char* name) { return form->findChild<QAction*>(name); }
    // The stored value of field f in row 0, column 0.
    const std::string& cell(Field f) { return project.myAttrs.get(f, 0, 0); }
    void click(const char* name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    QSize previewSize() {
        const QPixmap shown = preview()->pixmap();
        // A null pixmap gives an invalid QSize, which the tests read as an empty preview.
        return shown.isNull() ? QSize() : shown.size();
    }

    // Replaces the box's text by typing, a line break with the Return key; stays in the box.
    static void type(QWidget* box, const QString& text) {
        // Clicking gives focus, then Ctrl+A and Delete clear the old text before typing.
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        const QStringList lines = text.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(box, Qt::Key_Return);
            QTest::keyClicks(box, lines[i]);
        }
    }
    static void leave(QWidget* box) {
        // Tab moves focus out of the box, which is what stores its text; the assertions check the
        // focus really moved.
        ASSERT_TRUE(box->hasFocus());
        QTest::keyClick(box, Qt::Key_Tab);
        ASSERT_FALSE(box->hasFocus());
    }

    // A picture whose four corners have colours of their own, so that scaling shows which
    // source pixels were taken.
    std::string picture(const std::string& name, int w, int h, const char* format = nullptr) {
        QImage image(w, h, QImage::Format_RGB888);
        image.fill(QColor(0x80, 0x80, 0x80));
        image.setPixelColor(0, 0, QColor(0xFF0000));
        image.setPixelColor(w - 1, 0, QColor(0x00FF00));
        image.setPixelColor(0, h - 1, QColor(0x0000FF));
        image.setPixelColor(w - 1, h - 1, QColor(0xFFFF00));
        const std::string path = dir.file(name);
        // QImage::save can't produce GIF, so GIFs go through writeMapFile.
        if (name.ends_with(".gif")) // Qt writes no GIF; the map file writer does
            EXPECT_TRUE(project::writeMapFile(path, project::rasterFromImage(image)));
        else
            EXPECT_TRUE(image.save(QString::fromStdString(path), format));
        return path;
    }

    TempDir dir;
    project::ProjectState project;
    // Declared after project, so the form is destroyed before the project state.
    std::unique_ptr<TForm8> form;
};

TEST_F(AttributePreviews, LeavingThePictureBoxShowsThePictureFittedToThePreview) {
    struct Case {
        const char* name;
        int w, h;
        QSize shown;
    };
    // The preview area is 170×178. The scale is the smaller of 170/w and 178/h, never above 1, and
    // sizes are truncated. For 400×200, 170/400 gives 170×85. For 2000×4, 4*170/2000 = 0.34
    // truncates to 0 and is raised to 1.
    const Case cases[] = {
        {"wide.png", 400, 200, {170, 85}},   // limited by the width
        {"tall.png", 100, 356, {50, 178}},   // limited by the height
        {"small.png", 40, 30, {40, 30}},     // its own size
        {"exact.png", 170, 178, {170, 178}}, // fits as it is
        {"photo.JPG", 340, 400, {151, 178}}, // 340 × 178 / 400 = 151.3
        {"anim.gif", 510, 100, {170, 33}},   // 100 × 170 / 510 = 33.3
        {"thin.jpeg", 2000, 4, {170, 1}},    // never thinner than a pixel
        {"web.webp", 300, 60, {170, 34}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = picture(c.name, c.w, c.h);
        type(edit("Edit3"), QString::fromStdString(path));
        leave(edit("Edit3"));
        EXPECT_EQ(cell(project::picture), path);
        ASSERT_EQ(previewSize(), c.shown);
        // Lossy formats change corner colours, so only the size is checked for them.
        if (QString(c.name).contains(QRegularExpression("\\.(jp|webp)", // lossy
                                                        QRegularExpression::CaseInsensitiveOption)))
            continue;
        // Corners come from the corners: nearest-pixel scaling, no smoothing.
        const QImage shown = preview()->pixmap().toImage();
        EXPECT_EQ(shown.pixelColor(0, 0), QColor(0xFF0000));
        EXPECT_EQ(shown.pixelColor(c.shown.width() - 1, 0), QColor(0x00FF00));
        EXPECT_EQ(shown.pixelColor(0, c.shown.height() - 1), QColor(0x0000FF));
        EXPECT_EQ(shown.pixelColor(c.shown.width() - 1, c.shown.height() - 1), QColor(0xFFFF00));
    }
    EXPECT_EQ(preview()->alignment(), Qt::AlignCenter);
    // The fitted pixmap is centred inside this fixed area.
    EXPECT_EQ(preview()->geometry(), QRect(638, 39, 170, 178));
}

// A phone photo stored on its side is previewed as browsers show it: upright, in the preview's
// portrait fit.
TEST_F(AttributePreviews, APhotoStoredOnItsSideIsPreviewedUpright) {
    const std::string path = dir.file("phone.jpg");
    // The helper writes a JPEG whose orientation tag turns it on its side; upright it is 200×400,
    // and 200*178/400 = 89.
    ASSERT_TRUE(testing_support::writeTurnedPhoto(path, 6));
    type(edit("Edit3"), QString::fromStdString(path));
    leave(edit("Edit3"));
    ASSERT_EQ(previewSize(), QSize(89, 178)); // 200 x 400 upright
    const QImage shown = preview()->pixmap().toImage();
    // Blue near the top and red near the bottom show the turn was applied, not only the size
    // swapped.
    EXPECT_GT(shown.pixelColor(44, 20).blue(), 200);
    EXPECT_GT(shown.pixelColor(44, 160).red(), 200);
}

TEST_F(AttributePreviews, RefreshAndStoreReloadThePreview) {
    const std::string good = picture("good.png", 20, 10);
    project.myAttrs.set(project::picture, 0, 0, good);
    // N1Click reloads the preview from the stored cell.
    form->N1Click();
    EXPECT_EQ(previewSize(), QSize(20, 10));

    const std::string other = picture("other.png", 12, 8);
    // setText does not leave the box, so nothing is stored until N2Click, which stores the box and
    // reloads.
    edit("Edit3")->setText(QString::fromStdString(other)); // as a library fills the box
    form->N2Click();
    EXPECT_EQ(cell(project::picture), other);
    EXPECT_EQ(previewSize(), QSize(12, 8));
}

TEST_F(AttributePreviews, WithoutADecodablePictureThePreviewIsEmptyAndTheStepsGoOn) {
    const std::string broken = dir.file("broken.png");
    writeFile(broken, "not a picture at all");
    // Bytes that aren't a picture, a BMP, a PNG without an extension and a missing file all leave
    // the preview empty.
    const std::string bitmap = picture("real.bmp", 20, 20, "BMP"); // a picture, but not ours
    const std::string named = dir.file("noext");
    std::filesystem::copy_file(picture("source.png", 20, 20), named); // PNG without extension
    const std::string missing = dir.file("missing.png");

    for (const std::string& path : {broken, bitmap, named, missing}) {
        SCOPED_TRACE(path);
        // A good picture first, so that clearing can be seen.
        project.myAttrs.set(project::picture, 0, 0, picture("good.png", 20, 10));
        form->N1Click();
        ASSERT_EQ(previewSize(), QSize(20, 10));

        // A refresh completes every step after the preview.
        project.myAttrs.clearCell(0, 0);
        project.myAttrs.set(project::picture, 0, 0, path);
        // The hint is stored with a literal backslash-n; the memo must show it as a line break.
        project.myAttrs.set(project::hint, 0, 0, "a\\nb");
        form->N1Click();
        EXPECT_FALSE(previewSize().isValid());
        EXPECT_EQ(cell(project::picture), path) << "the path stays stored";
        EXPECT_EQ(memo()->toPlainText(), "a\nb");
        // The cleared style cell comes back as 9, and the combo box follows it.
        EXPECT_EQ(cell(project::hintStyle), "9");
        EXPECT_EQ(form->findChild<QComboBox*>("ComboBox1")->currentIndex(), 9);

        // So does a store: the boxes after the picture box are stored too.
        edit("Edit4")->setText("2500");
        edit("Edit10")->setText("0,5");
        form->N2Click();
        EXPECT_FALSE(previewSize().isValid());
        // A width of 2500 is stored as 1000, and "0,5" with a comma becomes volume "0", showing
        // that the later boxes are processed.
        EXPECT_EQ(cell(project::pictureWidth), "1000");
        EXPECT_EQ(cell(project::videoVolume), "0");
    }
}

TEST_F(AttributePreviews, TheSoundPreviewPlaysOnceAtTheBoxsVolumeAndRestarts) {
    const std::string tone = dir.file("tone.wav");
    testing_support::writeToneWav(tone, 60);
    edit("Edit2")->setText(QString::fromStdString(tone));
    // Looping is checked but not applied, so the stream must end by itself.
    form->findChild<QCheckBox*>("CheckBox2")->setChecked(true); // not applied to the preview
    // Starting from 0.2 makes the reset to full volume visible.
    common::setOutputVolume(0.2);

    click("Button10");
    const common::AudioStreamHandle first = form->previewStream();
    ASSERT_NE(first, 0u);
    EXPECT_NEAR(common::outputVolume(), 1.0, 1e-6) << "an empty box plays at full volume";
    EXPECT_TRUE(common::isStreamPlaying(first));
    // A looping stream would never stop, and waitFor would time out.
    EXPECT_TRUE(waitFor([&] { return !common::isStreamPlaying(first); })) << "never looped";
    EXPECT_EQ(button("Button10")->text(), "Проиграть");

    edit("Edit6")->setText("0.3");
    click("Button10");
    const common::AudioStreamHandle second = form->previewStream();
    EXPECT_NE(second, first);
    // A freed handle reports no length, which shows the first stream was released when the second
    // began.
    EXPECT_FALSE(common::streamLength(first).has_value()) << "the previous stream is released";
    EXPECT_TRUE(common::isStreamPlaying(second));
    EXPECT_NEAR(common::outputVolume(), 0.3, 1e-6);

    // A missing file sets the volume and plays nothing; the last stream stays the window's.
    testing_support::MessageBoxCatcher boxes;
    edit("Edit2")->setText(QString::fromStdString(dir.file("missing.wav")));
    edit("Edit6")->setText("0.6");
    click("Button10");
    EXPECT_NEAR(common::outputVolume(), 0.6, 1e-6);
    EXPECT_EQ(form->previewStream(), second);
    // A file the audio layer cannot read gives no stream and no message.
    const std::string broken = dir.file("broken.wav");
    writeFile(broken, "RIFF, but not really");
    edit("Edit2")->setText(QString::fromStdString(broken));
    click("Button10");
    // The unreadable file returns no stream, yet the previous stream is released all the same.
    EXPECT_EQ(form->previewStream(), 0u);
    EXPECT_FALSE(common::streamLength(second).has_value());
    EXPECT_TRUE(boxes.texts.isEmpty());
}

class VideoPreview : public AttributePreviews {
  protected:
    void SetUp() override {
        AttributePreviews::SetUp();
        // GTEST_SKIP runs after the base SetUp, so TearDown still finds a form to clean up.
        if (!std::filesystem::exists("/usr/bin/ffmpeg")) GTEST_SKIP() << "no /usr/bin/ffmpeg";
        clip = dir.file("clip.mp4");
        QProcess ffmpeg;
        // Generates a one-second 64×48 clip at 10 frames a second.
        ffmpeg.start("/usr/bin/ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                         "testsrc=duration=1:size=64x48:rate=10", "-pix_fmt",
                                         "yuv420p", QString::fromStdString(clip)});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000));
        ASSERT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
    }
    void TearDown() override {
        // The player is stopped before the base TearDown frees the sound stream.
        if (player()) player()->stop();
        AttributePreviews::TearDown();
    }
    std::string clip;
};

TEST_F(VideoPreview, TheButtonTogglesThePlayerWindow) {
    edit("Edit7")->setText(QString::fromStdString(clip));
    click("Button11");
    EXPECT_EQ(button("Button11")->text(), "Остановить");
    ASSERT_TRUE(player()->isVisible());
    EXPECT_TRUE(player()->isWindow());
    // The player resizes only once the video's frame size is known, so the check waits.
    EXPECT_TRUE(waitFor([&] { return player()->size() == QSize(64, 48); }))
        << "sized to the video, not " << player()->width() << "x" << player()->height();

    // Hiding the attribute window stops nothing.
    form->hide();
    EXPECT_TRUE(player()->isVisible());
    form->show();

    // The video ends by itself after a second: the caption stays.
    QTest::qWait(1500);
    EXPECT_EQ(button("Button11")->text(), "Остановить");

    click("Button11");
    EXPECT_EQ(button("Button11")->text(), "Проиграть");
    EXPECT_FALSE(player()->isVisible());
    EXPECT_FALSE(player()->isOpen());
}

TEST_F(VideoPreview, ClosingThePlayerByItsFrameCountsAsStop) {
    edit("Edit7")->setText(QString::fromStdString(clip));
    click("Button11");
    ASSERT_TRUE(player()->isVisible());
    // Closing by the frame must reset the caption and close the media just as the button does.
    player()->close();
    EXPECT_EQ(button("Button11")->text(), "Проиграть");
    EXPECT_FALSE(player()->isOpen());
    // And it plays again from there.
    click("Button11");
    EXPECT_EQ(button("Button11")->text(), "Остановить");
    EXPECT_TRUE(player()->isVisible());
}

TEST_F(VideoPreview, AMissingOrUnplayableFileLeavesTheCaption) {
    testing_support::MessageBoxCatcher boxes;
    edit("Edit7")->setText(QString::fromStdString(dir.file("missing.mp4")));
    click("Button11");
    EXPECT_EQ(button("Button11")->text(), "Проиграть");
    EXPECT_FALSE(player()->isVisible());
    EXPECT_TRUE(boxes.texts.isEmpty()) << "a missing file does nothing at all";

    const std::string broken = dir.file("broken.mp4");
    writeFile(broken, "this is no video");
    edit("Edit7")->setText(QString::fromStdString(broken));
    click("Button11");
    // Some backends fail at once, others a moment later; either way the player says why.
    EXPECT_TRUE(waitFor([&] { return !boxes.texts.isEmpty(); }));
    EXPECT_FALSE(boxes.texts.value(0).isEmpty());
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_EQ(button("Button11")->text(), "Проиграть");
    EXPECT_FALSE(player()->isVisible());
    EXPECT_TRUE(edit("Edit7")->text() == QString::fromStdString(broken));
}

TEST_F(AttributePreviews, OpenHandsTheBoxsTextToTheSystem) {
    UrlRecorder opened;
    testing_support::MessageBoxCatcher boxes;
    click("Button9");
    // An empty box shows one message and opens nothing.
    EXPECT_EQ(boxes.texts, QStringList{"Пустое поле!"});
    EXPECT_TRUE(opened.urls.isEmpty());

    const std::string page = dir.file("page one.html");
    writeFile(page, "<p>");
    const std::pair<QString, QUrl> links[] = {
        {"https://example.org/a?b=1#c", QUrl("https://example.org/a?b=1#c")},
        {"http://example.org/", QUrl("http://example.org/")},
        {QString::fromStdString(page), QUrl::fromLocalFile(QString::fromStdString(page))},
    };
    for (const auto& [text, url] : links) {
        SCOPED_TRACE(text.toStdString());
        opened.urls.clear();
        // Typing without leaving is enough: the open button reads the box directly.
        type(edit("Edit1"), text); // the box is not left: its text is used all the same
        click("Button9");
        EXPECT_EQ(opened.urls, QList<QUrl>{url});
    }
    EXPECT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(cell(project::link).empty()) << "opening stores nothing";

    // A relative path is looked for beside the picture.
    project.imageLoaded = true;
    project.imagePath = dir.file("scene.png");
    opened.urls.clear();
    edit("Edit1")->setText("page one.html");
    click("Button9");
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(page))});
}

TEST_F(AttributePreviews, PasteButtonReplacesTheSelectionAndStoresAtOnce) {
    QApplication::clipboard()->setText("page");
    QLineEdit* link = edit("Edit1");
    type(link, "http://a.org/old.html");
    link->setSelection(13, 3); // "old"
    click("Button7");
    EXPECT_EQ(link->text(), "http://a.org/page.html");
    // Unlike typing, the paste button stores the text at once.
    EXPECT_EQ(cell(project::link), "http://a.org/page.html");
    EXPECT_TRUE(link->hasFocus()) << "the button leaves the focus in the box";

    // Without a selection the text goes in at the caret.
    link->setCursorPosition(0);
    QApplication::clipboard()->setText("x");
    click("Button7");
    EXPECT_EQ(cell(project::link), "xhttp://a.org/page.html");
}

TEST_F(AttributePreviews, PopUpMenusCopyAndPasteTheWholeTextWithoutStoring) {
    struct Box {
        QWidget* widget;
        const char* menu;
        const char* copy;
        const char* paste;
        Field field;
        QString typed;
        QString pasted;
        std::string storedAfterLeaving;
    };
    // The memo stores its line breaks as backslash-n, so "one\ntwo" is stored as "one\\ntwo".
    const Box boxes[] = {
        {edit("Edit1"), "PopupMenu2", "N3", "N4", project::link, "http://a.org/", "b.html",
         "b.html"},
        {memo(), "PopupMenu3", "N6", "N8", project::hint, "first\nsecond", "one\ntwo", "one\\ntwo"},
    };
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.menu);
        auto* menu = form->findChild<QMenu*>(b.menu);
        ASSERT_NE(menu, nullptr);
        QStringList entries;
        for (QAction* a : menu->actions())
            entries << (a->isSeparator() ? "—" : a->text());
        EXPECT_EQ(entries, (QStringList{"Копировать", "—", "Вставить"}));

        // A right click in the box opens this menu.
        type(b.widget, b.typed);
        // A plain text edit takes context menu events on its viewport, not on itself.
        QWidget* target = b.widget == memo() ? memo()->viewport() : b.widget;
        bool popped = false;
        // The menu runs inside sendEvent; this timer fires while it is open, records which popup
        // is active and closes it so sendEvent returns.
        QTimer::singleShot(50, [&] {
            popped = QApplication::activePopupWidget() == menu;
            if (QApplication::activePopupWidget()) QApplication::activePopupWidget()->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                target->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(target, &event);
        EXPECT_TRUE(popped);

        // Setting the clipboard first shows that the copy really overwrote it.
        QApplication::clipboard()->setText("before");
        menuItem(b.copy)->trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), b.typed) << "the whole text, not a part";

        QApplication::clipboard()->setText(b.pasted);
        menuItem(b.paste)->trigger();
        const QString now = b.widget == memo() ? memo()->toPlainText() : edit("Edit1")->text();
        EXPECT_EQ(now, b.pasted) << "the whole text replaced";
        EXPECT_TRUE(cell(b.field).empty()) << "stored only when the box is left";
        // Focus is restored because leave() requires it; leaving is what stores the pasted text.
        b.widget->setFocus();
        leave(b.widget);
        EXPECT_EQ(cell(b.field), b.storedAfterLeaving);
    }
}

} // namespace

#include "attribute_previews_ui_test.moc"
