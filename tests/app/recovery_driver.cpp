// The editor, driven through a fixed piece of work with real mouse events, for the tests that
// kill it midway and start it again. What it does is chosen by QZ_DRIVE:
//   "paint"         the work, then it waits to be killed;
//   "paint-save"    the work, then "Сохранить" and the end: the uninterrupted run;
//   "other-save"    another, smaller piece of work, then "Сохранить" and the end;
//   "recover-save"  every question answered "Да"; once the recovered work is open,
//                   "Сохранить" and the end.
// Every message box is answered ("Да" where there is one). When the work (or the save) is done
// it writes the file named by QZ_DRIVE_DONE, with the texts of the boxes it answered, one a line.
#include "app/editor_main_qt.h"
#include "app/main_window.h"
#include "app/window_hooks_qt.h"
#include "app/window_registry.h"
#include "editors/attribute_window.h"
#include "editors/background_music_window.h"
#include "project/image_area_widget.h"
#include "support/test_files.h"
#include "support/widget_events.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <string>

namespace {

using testing_support::drag;

void settle() {
    QApplication::processEvents();
}

void click(QWidget* w, QPoint p) {
    testing_support::mousePress(w, p, Qt::LeftButton);
    testing_support::mouseRelease(w, p, Qt::LeftButton);
    settle();
}

void typeInto(QWidget* window, const char* name, const QString& text) {
    if (auto* edit = window->findChild<QLineEdit*>(name)) edit->setText(text);
    if (auto* memo = window->findChild<QPlainTextEdit*>(name)) memo->setPlainText(text);
}

// Strokes, every tool, undo and redo, a cleared map, attributes of two colours and the
// background music: a little of everything the journal must bring back.
void doTheWork(app::TForm1& form) {
    QWidget* image = form.imageArea();
    const auto color = [](int n) {
        app::hooks::selectPaletteColor(n);
        settle();
    };
    QWidget* attrs = app::windows().Form8;
    color(3);
    drag(image, {{10, 10}, {40, 12}, {70, 30}, {90, 60}});
    drag(image, {{5, 80}, {60, 85}});
    typeInto(attrs, "Edit1", "https://example.org/a b#c%20\"q\"");
    typeInto(attrs, "Memo1", "Первая строка\nвторая");
    app::hooks::commitAttributes();
    color(17);
    form.Fill1->trigger();
    click(image, {100, 5});
    form.Wand1->trigger();
    click(image, {20, 50});
    form.Polygon1->trigger();
    click(image, {30, 30});
    click(image, {110, 40});
    click(image, {80, 85});
    QTest::mouseDClick(image, Qt::LeftButton, {}, {80, 85});
    settle();
    form.Brush1->trigger();
    color(42);
    drag(image, {{0, 0}, {119, 89}});
    form.Undo1->trigger();
    form.Redo1->trigger();
    form.Clearmap1->trigger();
    drag(image, {{60, 0}, {60, 89}});
    form.Undo1->trigger(); // the cleared map's replayed map comes back, without the last stroke
    drag(image, {{2, 60}, {30, 60}, {30, 88}});
    typeInto(attrs, "Edit1", "page.html");
    app::hooks::commitAttributes();
    typeInto(app::windows().Form9, "Edit1", "sounds/музыка.ogg");
    app::hooks::storeBackgroundMusic(form.project().myAttrs);
    settle();
}

// Work of its own for a second editor on the same picture: nothing in common with the above.
void doOtherWork(app::TForm1& form) {
    QWidget* image = form.imageArea();
    app::hooks::selectPaletteColor(99);
    settle();
    drag(image, {{100, 80}, {20, 70}, {15, 5}});
    form.Fill1->trigger();
    click(image, {118, 2});
    form.Brush1->trigger();
    typeInto(app::windows().Form8, "Edit1", "other.html");
    app::hooks::commitAttributes();
    settle();
}

void done(const testing_support::MessageBoxCatcher& boxes) {
    if (const char* path = std::getenv("QZ_DRIVE_DONE"))
        testing_support::writeFile(path, boxes.texts.join("\n").toStdString() + "\n");
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = std::getenv("QZ_DRIVE") ? std::getenv("QZ_DRIVE") : "";
    return app::runEditor(argc, argv, [&mode](app::TForm1& form) {
        auto* boxes = new testing_support::MessageBoxCatcher(QMessageBox::Yes);
        boxes->setParent(&form);
        if (mode == "recover-save") {
            auto* poll = new QTimer(&form);
            QObject::connect(poll, &QTimer::timeout, &form, [&form, poll, boxes] {
                if (!form.project().imageLoaded || !form.project().changes.any() ||
                    QApplication::activeModalWidget())
                    return;
                poll->stop();
                form.Save1Click();
                done(*boxes);
                QApplication::quit();
            });
            poll->start(100);
            return;
        }
        // The work starts once the picture is open and its questions are answered.
        auto* poll = new QTimer(&form);
        QObject::connect(poll, &QTimer::timeout, &form, [&form, mode, boxes, poll] {
            if (!form.project().imageLoaded || QApplication::activeModalWidget()) return;
            poll->stop();
            const bool save = mode == "paint-save" || mode == "other-save";
            if (mode == "other-save")
                doOtherWork(form);
            else
                doTheWork(form);
            if (save) form.Save1Click();
            done(*boxes);
            if (save) QApplication::quit();
        });
        poll->start(100);
    });
}
