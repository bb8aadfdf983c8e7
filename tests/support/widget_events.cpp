/*
 * Helpers for widget tests that make picture files, send synthetic mouse input and answer modal
 * dialogs. Pictures are drawn into a QImage. The JPEG variant is encoded in memory, and an EXIF
 * orientation block is then spliced in after its start marker. Mouse helpers build each event and
 * deliver it with sendEvent, so the widget has handled it before the call returns.
 * MessageBoxCatcher and FileDialogAnswer poll the active modal widget on a timer and answer it
 * from inside the dialog's own event loop, so they must exist before the code that opens the
 * dialog runs.
 */
#include "support/widget_events.h"

#include "support/exif_jpeg.h"
#include "support/test_files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

namespace testing_support {

namespace {

// The event carries the local point and its global position from mapToGlobal, which widgets that
// read either coordinate need.
void send(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

bool writeFilledPicture(const std::string& path, int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(color);
    return image.save(QString::fromStdString(path));
}

// The left half is the integer width / 2 columns, so on odd widths the right colour gets the extra
// column. Returns an empty string when JPEG encoding at quality 95 fails.
std::string twoTonePhoto(int width, int height, QColor left, QColor right, int orientation) {
    QImage stored(width, height, QImage::Format_RGB888);
    stored.fill(right);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width / 2; ++x)
            stored.setPixelColor(x, y, left);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    if (!stored.save(&buffer, "JPEG", 95)) return {};
    return withExifOrientation(out.toStdString(), orientation);
}

// A 400 by 200 photo, blue on the left and red on the right, so a test can tell from the colours
// how the orientation was applied.
bool writeTurnedPhoto(const std::string& path, int orientation) {
    const std::string photo =
        twoTonePhoto(400, 200, QColor(0, 0, 255), QColor(255, 0, 0), orientation);
    if (photo.empty()) return false;
    writeFile(path, photo);
    return true;
}

// On a press the pressed button also counts as held.
void mousePress(QWidget* w, QPoint p, Qt::MouseButton button) {
    send(w, QEvent::MouseButtonPress, p, button, button);
}

void mouseMove(QWidget* w, QPoint p, Qt::MouseButtons held) {
    send(w, QEvent::MouseMove, p, Qt::NoButton, held);
}

// After a release no button is held any more.
void mouseRelease(QWidget* w, QPoint p, Qt::MouseButton button) {
    send(w, QEvent::MouseButtonRelease, p, button, Qt::NoButton);
}

// The list must not be empty, since its first element is read unchecked. With one point this is a
// press and release at the same place with no move.
void drag(QWidget* w, std::initializer_list<QPoint> points) {
    auto it = points.begin();
    const QPoint first = *it;
    mousePress(w, first, Qt::LeftButton);
    QPoint last = first;
    for (++it; it != points.end(); ++it) {
        mouseMove(w, *it, Qt::LeftButton);
        last = *it;
    }
    mouseRelease(w, last, Qt::LeftButton);
}

MessageBoxCatcher::MessageBoxCatcher(QMessageBox::StandardButton answer) : m_answer(answer) {
    connect(&m_timer, &QTimer::timeout, this, &MessageBoxCatcher::check);
    m_timer.start(5);
}

// Runs every 5 ms and answers each box it finds, recording its text and title first. The button is
// the requested standard button, replaced by any button whose text equals m_answerText, then the
// default button, then the first button; a box with no buttons is closed with done(0).
void MessageBoxCatcher::check() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    texts << box->text();
    titles << box->windowTitle();
    QAbstractButton* button = box->button(m_answer);
    if (!m_answerText.isEmpty())
        for (QAbstractButton* b : box->buttons())
            if (b->text() == m_answerText) button = b;
    if (!button)
        button = box->defaultButton() ? static_cast<QAbstractButton*>(box->defaultButton())
                                      : box->buttons().value(0);
    if (button)
        button->click();
    else
        box->done(0);
}

FileDialogAnswer::FileDialogAnswer(QString fileName) : m_fileName(std::move(fileName)) {
    connect(&m_timer, &QTimer::timeout, this, &FileDialogAnswer::check);
    m_timer.start(10);
}

void FileDialogAnswer::check() {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    // Only Qt's own widget-based dialog has a child named fileNameEdit; without one nothing is
    // answered.
    auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!name) return;
    if (answered) { // the dialog refused the name
        dialog->reject();
        return;
    }
    answered = true;
    // The folder and filters are recorded at the first sight of the dialog, before any name is
    // entered.
    folder = dialog->directory().absolutePath();
    filters = dialog->nameFilters();
    if (m_fileName.isEmpty()) {
        dialog->reject();
        return;
    }
    name->setText(m_fileName);
    static_cast<QDialog*>(dialog)->accept(); // runs the file dialog's own checks
}

} // namespace testing_support
