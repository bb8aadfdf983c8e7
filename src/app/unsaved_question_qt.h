#pragma once

#include <QString>

class QWidget;

namespace app {

enum class UnsavedAnswer { Save, Discard, Cancel };

// The question before unsaved work is discarded: "Сохранить изменения в «NAME»?" with
// "Сохранить" (default), "Не сохранять" and "Отмена" (also Escape and the close button).
UnsavedAnswer askToSaveChanges(QWidget* parent, const QString& fileName);

} // namespace app
