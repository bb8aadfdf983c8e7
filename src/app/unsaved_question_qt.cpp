/*
 * Builds and runs the modal question asked before unsaved work is discarded, then maps the button
 * clicked to an UnsavedAnswer.
 */
#include "app/unsaved_question_qt.h"

#include <QMessageBox>
#include <QPushButton>

namespace app {

UnsavedAnswer askToSaveChanges(QWidget* parent, const QString& fileName) {
    QMessageBox box(QMessageBox::Question, "Qiv Zarim Editor",
                    QString("Сохранить изменения в «%1»?").arg(fileName), QMessageBox::NoButton,
                    parent);
    box.setObjectName("UnsavedQuestion");
    box.setInformativeText("Если не сохранить, изменения будут потеряны.");
    // The standard roles, with the program's own texts whatever the toolkit's translation says.
    QPushButton* save = box.addButton(QMessageBox::Save);
    save->setText("Сохранить");
    box.addButton(QMessageBox::Discard)->setText("Не сохранять");
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    cancel->setText("Отмена");
    // Enter presses Save and Escape presses Cancel.
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    // Any other way of closing the box, the close button included, leaves clickedButton on neither
    // Save nor Discard and so ends as Cancel.
    if (box.clickedButton() == save) return UnsavedAnswer::Save;
    if (box.clickedButton() == box.button(QMessageBox::Discard)) return UnsavedAnswer::Discard;
    return UnsavedAnswer::Cancel;
}

} // namespace app
