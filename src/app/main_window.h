#pragma once

#include "common/app_paths.h"
#include "project/map_editor.h"
#include "project/project_state.h"
#include "project/recovery_journal.h"
#include "project/tool_state.h"
#include "publish/export_settings.h"

#include <QMainWindow>

#include <string>

class QAction;
class QActionGroup;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolBar;

namespace project {
class ImageArea;
}

namespace app {

// Main window: the map editor with its menus and status bar; owns the project for the run.
class TForm1 : public QMainWindow {
    Q_OBJECT
  public:
    // `paths`: where the settings file, the templates, the help and the libraries are.
    explicit TForm1(const common::AppPaths& paths, QWidget* parent = nullptr);
    // Everything beside `exeDir` (a folder without a trailing "/"): the portable layout.
    explicit TForm1(const std::string& exeDir, QWidget* parent = nullptr);
    ~TForm1() override;

    project::ProjectState& project() { return m_project; }
    publish::ExportSettings& settings() { return m_settings; }
    const common::AppPaths& paths() const { return m_paths; }
    const std::string& exeDir() const { return m_paths.exeDir; }
    const std::string& settingsPath() const { return m_paths.settingsFile; }
    const project::MapEditor& mapEditor() const { return m_editor; }
    const project::ToolState& tools() const { return m_tools; }
    project::ImageArea* imageArea() const { return Image1; }
    QLabel* statusPanel(int i) const { return m_panels[i]; }

    // What opening does with unsaved work found in the picture's recovery journal.
    enum class Recovery { Ask, Restore };
    // Opens the picture at `path` with its project (everything after the file dialog), then
    // offers the unsaved work left in its journals (`journalPath`'s, when that is one of them;
    // else the newest). A picture open in another window asks first whether to open it with a
    // journal of its own, without one, or not. False when the picture could not be decoded or
    // the user cancelled; the previous project then stays.
    bool openImage(const std::string& path, Recovery recovery = Recovery::Ask,
                   const std::string& journalPath = {});
    // Started without a picture: offers to open the picture of the most recent journal that can
    // be restored and restore its work, and names in one message the journals whose pictures
    // are missing.
    void offerRecovery();
    // Hands the journal what changed since it last looked and waits until it is on the disk
    // (before the program ends without asking).
    void saveJournal();
    const project::RecoveryJournal& journal() const { return m_journal; }
    // Recomposes the whole picture for the selected view and repaints it.
    void composeView();
    // Recomposes the third view when the current colour is not the one it shows; nothing in
    // the other views or when the colour is unchanged.
    void followCurrentColor();
    // "Сохранить как" after its file dialog: `chosenName` gets ".jpg" unless it ends in
    // ".jpg"/".jpeg" (any case), the picture file is copied there byte for byte and becomes
    // the project's picture, and the project is published under the new name. False when
    // nothing is open, the copy failed (reported) or publishing did not run to its end.
    bool saveAs(const std::string& chosenName);
    // Before the project is closed or replaced: when it holds unsaved changes (pending edits
    // of the attribute and background music windows included), asks whether to save them.
    // True to go on: nothing changed, "Не сохранять", or "Сохранить" and the save ran to its
    // end. False ("Отмена", or a failed save): everything stays as it was.
    bool mayDiscardProject();

    // Handlers.
    void Open1Click();
    void Save1Click();
    void Saveas1Click();
    void N13Click();
    void Undo1Click();
    void Redo1Click();
    // A tool chosen in the menu "Инструменты" or on the tool bar.
    void Tool1Click(QAction* tool);
    void Clearmap1Click();
    void Updateview1Click(QAction* view);
    void Readini1Click();
    void Writeini1Click();
    void N12Click();
    void Zoomin1Click();
    void Zoomout1Click();
    void Fitwindow1Click();
    void Actualsize1Click();

    // Shows the picture at `zoom` (clamped to 1/16..16), keeping the picture point under
    // `anchor` (a point of the scroll area's viewport) where it is.
    void zoomAbout(double zoom, QPoint anchor);

    void Image1MouseDown(int x, int y, Qt::MouseButton button);
    void Image1MouseMove(int x, int y, Qt::MouseButtons buttons);
    void Image1MouseUp(int x, int y, Qt::MouseButton button);
    void Image1MouseLeave();
    void Image1DblClick(int x, int y, Qt::MouseButton button);
    void Image1KeyDown(int key);

    // Shows the palette window beside this one (one second after start).
    void showPaletteBeside();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void createMenus();
    void createStatusBar();
    void createToolBar();
    // Closes the open polygon and fills it (nothing with fewer than three corners).
    void closePolygon();
    void discardPolygon();
    // Grows the window towards the picture's size within the screen's available area, and
    // shows the picture whole when it is still larger than the view.
    void fitWindowToPicture();
    QPoint viewportCentre() const;
    void composeRect(const common::PixelRect& rect);
    // Recomposes what the map editor's last call changed (within `rect`), repaints it and,
    // when anything changed, marks the project changed.
    void composeChange(const common::PixelRect& rect);
    // Selects palette index n through the palette window when there is one.
    void pickColor(int n);
    void showError(const std::string& message);
    void showInfo(const std::string& message);
    // The publishing sequence; true when it ran to its end.
    bool publish();
    // Tells the journal of changes made since it last looked (twice a second).
    void noteChanges();
    // The project's work is saved or given up: its journal goes.
    void removeJournal();
    // Reads the journal at `path`. One that cannot be used (unreadable, or, `forOpenPicture`,
    // made for a picture of another size than the open one) is set aside with a message.
    bool readJournal(const std::string& path, project::JournalContent& content,
                     bool forOpenPicture);
    // Rebuilds the open project from the journal at `path` when the user agrees (or without
    // asking); sets an unreadable journal aside.
    void recoverFrom(const std::string& path, Recovery recovery);
    project::JournalHead journalHead() const;
    // Takes the picture's journal for the project opened next, asking when another window
    // holds it; false when the user cancels.
    bool claimJournal(const std::string& canonicalPath);

    common::AppPaths m_paths;
    publish::ExportSettings m_settings;
    project::ProjectState m_project;
    project::MapEditor m_editor;
    project::RecoveryJournal m_journal;
    std::uint64_t m_journaledMarks = 0; // m_project.changes.marks() when the journal last looked
    std::string m_journalError;         // the writer's failure last shown
    project::ToolState m_tools;
    bool m_drawing = false;
    int m_composedColor = -1; // the current colour of the last whole composition

    QScrollArea* ScrollBox1 = nullptr;
    project::ImageArea* Image1 = nullptr;
    QLabel* m_panels[4] = {};
    QActionGroup* m_views = nullptr;
    QActionGroup* m_toolGroup = nullptr;

  public:
    QAction* Open1 = nullptr;
    QAction* Save1 = nullptr;
    QAction* Saveas1 = nullptr;
    QAction* N13 = nullptr;
    QAction* Exit1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* Clearmap1 = nullptr;
    QAction* Brush1 = nullptr;   // "Кисть"
    QAction* Fill1 = nullptr;    // "Заливка"
    QAction* Wand1 = nullptr;    // "Волшебная палочка"
    QAction* Polygon1 = nullptr; // "Многоугольник"
    QToolBar* ToolBar1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr; // "Допуск" of the magic wand
    QAction* Source1 = nullptr;
    QAction* Sourceandmask1 = nullptr;
    QAction* Sourceandcurrentcolor1 = nullptr;
    QAction* Zoomin1 = nullptr;
    QAction* Zoomout1 = nullptr;
    QAction* Fitwindow1 = nullptr;
    QAction* Actualsize1 = nullptr;
    QAction* N11 = nullptr; // media export settings
    QAction* N12 = nullptr; // dynamic brightness
    QAction* Palette1 = nullptr;
    QAction* Music1 = nullptr;
    QAction* Help1 = nullptr;
    QAction* About1 = nullptr;
};

} // namespace app
