/*
 * The editor's main window. It holds the project, turns mouse and key events from the image area
 * into edits of the colour map through m_editor, and logs each edit in step to the recovery
 * journal m_journal. Edits recompose the displayed picture only over the changed area. A 500 ms
 * timer writes pending changes to the journal, and opening a picture claims that picture's journal
 * and may replay work left behind by an earlier run or another window. Saving publishes the
 * project, which clears the change marks and removes the journal. Export settings are read at
 * construction and written again at destruction.
 */
#include "app/main_window.h"

#include "app/wait_cursor.h"

#include "app/about_box.h"
#include "app/tool_icons_qt.h"
#include "app/unsaved_question_qt.h"
#include "app/window_hooks_qt.h"
#include "app/window_registry.h"
#include "common/file_io.h"
#include "common/helpers.h"
#include "project/image_area_widget.h"
#include "project/palette.h"
#include "project/project_loader_qt.h"
#include "project/zoom.h"
#include "publish/publisher.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace app {

namespace {

const char* const kTitle = "Qiv Zarim Editor";

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

// Builds the portable paths from the executable's folder and delegates to the paths constructor.
TForm1::TForm1(const std::string& exeDir, QWidget* parent)
    : TForm1(common::AppPaths::portable(exeDir), parent) {}

// Order matters here. The image area and its signals come first. createMenus must run before
// createToolBar, because the tool bar reuses the actions of m_toolGroup. Settings are read only
// after the widgets exist. The journal timer is started only when journaling is enabled.
TForm1::TForm1(const common::AppPaths& paths, QWidget* parent)
    : QMainWindow(parent), m_paths(paths), m_journal(paths.recoveryDir) {
    setObjectName("Form1");
    setWindowTitle(kTitle);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1 = new project::ImageArea;
    ScrollBox1->setWidget(Image1);
    setCentralWidget(ScrollBox1);
    connect(Image1, &project::ImageArea::mousePressed, this, &TForm1::Image1MouseDown);
    connect(Image1, &project::ImageArea::mouseMoved, this, &TForm1::Image1MouseMove);
    connect(Image1, &project::ImageArea::mouseReleased, this, &TForm1::Image1MouseUp);
    connect(Image1, &project::ImageArea::mouseLeft, this, &TForm1::Image1MouseLeave);
    connect(Image1, &project::ImageArea::mouseDoubleClicked, this, &TForm1::Image1DblClick);
    connect(Image1, &project::ImageArea::keyPressed, this, &TForm1::Image1KeyDown);
    Image1->setToolState(&m_tools);
    // Each wheel step applies zoomIn or zoomOut once, so steps = -2 zooms out twice. The pointer
    // position is mapped into the viewport and used as the anchor, so the picture point under the
    // pointer stays put.
    connect(Image1, &project::ImageArea::zoomWheel, this, [this](int steps, QPointF at) {
        double zoom = Image1->zoom();
        for (int i = 0; i < std::abs(steps); ++i)
            zoom = steps > 0 ? project::zoomIn(zoom) : project::zoomOut(zoom);
        zoomAbout(zoom, Image1->mapTo(ScrollBox1->viewport(), at.toPoint()));
    });

    createMenus();
    createToolBar();
    createStatusBar();

    m_project.brushSize = 3;
    m_drawing = false;
    m_project.myAttrs.clearAll();
    Readini1Click();

    // Every 500 ms noteChanges checks the change marks. The journal is written only when they
    // moved since the last write.
    if (m_journal.enabled()) {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &TForm1::noteChanges);
        timer->start(500);
    }

    // Client area 861 x 527 below the menu and tool bars, centred on the screen.
    resize(861, 527 + menuBar()->sizeHint().height() + ToolBar1->sizeHint().height());
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

// Settings are written when the window is destroyed, even if nothing changed.
TForm1::~TForm1() {
    Writeini1Click();
}

void TForm1::createMenus() {
    QMenu* file = menuBar()->addMenu("Файл");
    Open1 =
        file->addAction("Открыть изображение", QKeySequence("Ctrl+O"), this, &TForm1::Open1Click);
    file->addSeparator();
    Save1 = file->addAction("Сохранить", QKeySequence("Ctrl+S"), this, &TForm1::Save1Click);
    Saveas1 = file->addAction("Сохранить как", this, &TForm1::Saveas1Click);
    N13 = file->addAction("Протестировать в браузере", QKeySequence("Ctrl+T"), this,
                          &TForm1::N13Click);
    file->addSeparator();
    Exit1 = file->addAction("Выход", this, &TForm1::close);

    QMenu* edit = menuBar()->addMenu("Редактирование");
    Undo1 = edit->addAction("Отменить", QKeySequence("Ctrl+Z"), this, &TForm1::Undo1Click);
    Redo1 = edit->addAction("Повторить", this, &TForm1::Redo1Click);
    Redo1->setShortcuts({QKeySequence("Ctrl+Y"), QKeySequence("Ctrl+Shift+Z")});
    edit->addSeparator();
    Clearmap1 = edit->addAction("Очистить карту", this, &TForm1::Clearmap1Click);

    QMenu* toolsMenu = menuBar()->addMenu("Инструменты");
    // An exclusive group keeps exactly one tool checked. Each action's data holds the int value of
    // its Tool, which Tool1Click reads back.
    m_toolGroup = new QActionGroup(this);
    m_toolGroup->setExclusive(true);
    const struct {
        QAction** action;
        const char* caption;
        const char* key;
        project::Tool tool;
    } tools[] = {
        {&Brush1, "Кисть", "B", project::Tool::Brush},
        {&Fill1, "Заливка", "F", project::Tool::Fill},
        {&Wand1, "Волшебная палочка", "W", project::Tool::Wand},
        {&Polygon1, "Многоугольник", "P", project::Tool::Polygon},
    };
    // The loop assigns the member pointers through t.action, so Brush1 and the others are set
    // before the code below uses them.
    for (const auto& t : tools) {
        QAction* a = toolsMenu->addAction(toolIcon(t.tool), t.caption);
        a->setShortcut(QKeySequence(t.key));
        a->setToolTip(QString("%1 (%2)").arg(t.caption, t.key));
        a->setCheckable(true);
        a->setData(int(t.tool));
        m_toolGroup->addAction(a);
        *t.action = a;
    }
    // setChecked does not emit triggered, so Tool1Click is not called for the initial tool. The
    // connect also comes after this line.
    Brush1->setChecked(true);
    connect(m_toolGroup, &QActionGroup::triggered, this, &TForm1::Tool1Click);

    QMenu* view = menuBar()->addMenu("Режим просмотра");
    m_views = new QActionGroup(this);
    m_views->setExclusive(true);
    Source1 = view->addAction("Исходное изображение");
    Source1->setShortcut(QKeySequence("F5"));
    Sourceandmask1 = view->addAction("Изображение + маска");
    Sourceandmask1->setShortcut(QKeySequence("F6"));
    Sourceandcurrentcolor1 = view->addAction("Изображение + текущий цвет");
    Sourceandcurrentcolor1->setShortcut(QKeySequence("F7"));
    // The three view actions form a group so that exactly one view mode is checked.
    // Updateview1Click maps the chosen action to a View.
    for (QAction* a : {Source1, Sourceandmask1, Sourceandcurrentcolor1}) {
        a->setCheckable(true);
        m_views->addAction(a);
    }
    Sourceandmask1->setChecked(true);
    connect(m_views, &QActionGroup::triggered, this, &TForm1::Updateview1Click);
    view->addSeparator();
    Zoomin1 = view->addAction("Увеличить", this, &TForm1::Zoomin1Click);
    Zoomin1->setShortcuts({QKeySequence("Ctrl++"), QKeySequence("Ctrl+=")});
    Zoomout1 = view->addAction("Уменьшить", QKeySequence("Ctrl+-"), this, &TForm1::Zoomout1Click);
    Fitwindow1 =
        view->addAction("По размеру окна", QKeySequence("Ctrl+0"), this, &TForm1::Fitwindow1Click);
    Actualsize1 =
        view->addAction("Исходный размер", QKeySequence("Ctrl+1"), this, &TForm1::Actualsize1Click);

    QMenu* options = menuBar()->addMenu("Параметры");
    N11 = options->addAction("Настройки экспорта медиа файлов", this,
                             [] { hooks::showExportSettings(); });
    N12 = options->addAction("Динамическая яркость", this, &TForm1::N12Click);

    QMenu* windowsMenu = menuBar()->addMenu("Окна");
    Palette1 = windowsMenu->addAction("Палитра", this, [] { hooks::showPalette(); });
    Music1 = windowsMenu->addAction("Фоновая музыка", this, [] { hooks::showBackgroundMusic(); });

    QMenu* help = menuBar()->addMenu("Помощь");
    // The help page ships with the program, so it opens without a network.
    Help1 = help->addAction("Справка", this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(qs(m_paths.helpDir + "/index.html")));
    });
    help->addSeparator();
    About1 = help->addAction("О программе", this, [] {
        if (windows().AboutBox) windows().AboutBox->exec();
    });
}

void TForm1::createToolBar() {
    ToolBar1 = addToolBar("Инструменты");
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    // The tool bar shows the same QAction objects as the menu, so both always show the same
    // checked tool.
    ToolBar1->addActions(m_toolGroup->actions());
    ToolBar1->addSeparator();
    auto* label = new QLabel("Допуск", ToolBar1);
    label->setContentsMargins(4, 0, 4, 0);
    ToolBar1->addWidget(label);
    SpinEdit1 = new QSpinBox(ToolBar1);
    SpinEdit1->setObjectName("SpinEdit1");
    // Tolerance runs from 0 to 255, as the tool tip describes. The initial value comes from
    // m_tools, and every change goes straight back to it.
    SpinEdit1->setRange(0, 255);
    SpinEdit1->setValue(m_tools.tolerance());
    SpinEdit1->setToolTip("Допуск волшебной палочки: 0 — только этот цвет, 255 — всё изображение");
    label->setBuddy(SpinEdit1);
    ToolBar1->addWidget(SpinEdit1);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, [this](int v) { m_tools.setTolerance(v); });
}

void TForm1::createStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar1");
    bar->setSizeGripEnabled(false);
    // Panel 0 shows the pointer coordinates, panel 1 the picture size and panel 2 the colour index
    // under the pointer.
    const int widths[4] = {200, 200, 200, 30};
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QLabel(bar);
        m_panels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        m_panels[i]->setMinimumWidth(widths[i]); // wider only when a font needs it
        m_panels[i]->setAlignment(Qt::AlignCenter);
        m_panels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        bar->addWidget(m_panels[i]);
    }
}

// The ffmpeg path is passed along with the settings file for the reader to use.
void TForm1::Readini1Click() {
    m_settings = publish::readSettingsFile(settingsPath(), m_paths.ffmpeg());
}

void TForm1::Writeini1Click() {
    publish::writeSettingsFile(settingsPath(),
                               m_settings); // an unwritable file is silently skipped
}

// The quit is queued with a zero timer, so this close event finishes before the event loop ends.
void TForm1::closeEvent(QCloseEvent* event) {
    // Closing the main window ends the program, whatever other windows are shown, once
    // neither the project nor the recorder holds work the user still wants.
    if (!mayDiscardProject() || !hooks::recorderMayQuit()) {
        event->ignore();
        return;
    }
    event->accept();
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TForm1::showError(const std::string& message) {
    QMessageBox::critical(this, kTitle, qs(message));
}

void TForm1::showInfo(const std::string& message) {
    QMessageBox::information(this, kTitle, qs(message));
}

// An empty path means the dialog was cancelled.
void TForm1::Open1Click() {
    const QString path = QFileDialog::getOpenFileName(
        this, "Открыть изображение", QString(),
        "Все поддерживаемые (*.jpg *.jpeg *.png *.gif *.webp);;Все файлы (*)"
        ";;JPEG изображения (*.jpg *.jpeg);;PNG изображения (*.png);;GIF изображения (*.gif)"
        ";;WebP изображения (*.webp)");
    if (path.isEmpty()) return;
    openImage(path.toStdString());
}

namespace {

// The picture's path with every link and "." or ".." resolved: one picture, one name, however
// it was reached. A path that cannot be resolved stays as given, made absolute.
std::string canonicalPicturePath(const std::string& path) {
    // canonicalFilePath is empty for a file that does not exist. The absolute path is used
    // instead, so two spellings of a missing file can still differ.
    const QFileInfo info(QString::fromStdString(path));
    const QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? info.absoluteFilePath() : canonical).toStdString();
}

// The three answers askSecondWindow can give when the picture is already open in another window.
enum class SecondWindow { OwnJournal, NoJournal, Cancel };

// The picture is open in another window: how to open it here.
SecondWindow askSecondWindow(QWidget* parent, const QString& name) {
    // Escape maps to the cancel button. Closing the box any other way also counts as Cancel,
    // because clickedButton is then neither own nor none.
    QMessageBox box(QMessageBox::Question, kTitle,
                    QString("«%1» уже открыт в другом окне.").arg(name), QMessageBox::NoButton,
                    parent);
    box.setInformativeText("Работа двух окон не смешивается: у этого окна может быть свой журнал "
                           "несохранённых изменений. Без журнала работа пропадёт при сбое.");
    QPushButton* own = box.addButton("Открыть со своим журналом", QMessageBox::AcceptRole);
    QPushButton* none = box.addButton("Открыть без журнала", QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton("Отмена", QMessageBox::RejectRole);
    box.setDefaultButton(own);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == own) return SecondWindow::OwnJournal;
    if (box.clickedButton() == none) return SecondWindow::NoJournal;
    return SecondWindow::Cancel;
}

} // namespace

// Returns true at once when journaling is off or the claim is not Busy. On Busy it asks the user.
// "Own journal" forces the claim; if that still does not return Taken, it falls through and
// releases, leaving the window without a journal. Cancel returns false, and openImage stops before
// the project is touched.
bool TForm1::claimJournal(const std::string& canonicalPath) {
    if (!m_journal.enabled()) return true;
    if (m_journal.claim(canonicalPath) != project::JournalLock::Outcome::Busy) return true;
    switch (askSecondWindow(this, qs(common::fileNameOf(canonicalPath)))) {
    case SecondWindow::OwnJournal:
        if (m_journal.claim(canonicalPath, true) == project::JournalLock::Outcome::Taken)
            return true;
        [[fallthrough]];
    case SecondWindow::NoJournal:
        m_journal.release();
        return true;
    case SecondWindow::Cancel:
        break;
    }
    return false;
}

// The steps run in this order: offer to save the current work, claim the picture's journal, load
// under a wait cursor, then reset the view, editor, change marks and journal. Other windows are
// refreshed next. Messages come only after the new picture shows, and the search for left-behind
// work comes last.
bool TForm1::openImage(const std::string& path, Recovery recovery, const std::string& journalPath) {
    if (!mayDiscardProject()) return false;
    if (!claimJournal(canonicalPicturePath(path))) return false;
    const project::OpenOutcome outcome = [&] {
        const WaitCursor wait;
        return project::openProject(path, m_project);
    }();
    if (!outcome.status) {
        showError(outcome.status.message());
        return false;
    }
    Image1->setRaster(&m_project.displayImage);
    m_panels[1]->setText(
        QString("Размеры изображения: %1x%2").arg(m_project.imageWidth).arg(m_project.imageHeight));
    setWindowTitle(QString(kTitle) + " - " + qs(path));
    m_editor.reset(m_project.colorMap);
    m_drawing = false;
    discardPolygon();
    // A freshly opened picture counts as unchanged. m_journaledMarks is synced, so the next timer
    // tick writes nothing.
    m_project.changes.clear();
    m_journal.start(journalHead());
    m_journaledMarks = m_project.changes.marks();
    fitWindowToPicture();
    hooks::refreshAttributes();
    hooks::loadBackgroundMusic(m_project.myAttrs);
    composeView();
    for (const std::string& message : outcome.errors)
        showError(message);
    for (const std::string& message : outcome.warnings)
        showInfo(message);
    // An empty path means this window holds no journal, because journaling is disabled or was
    // released. Recovery is then skipped.
    if (m_journal.path().empty()) return true;
    // Work left behind on this picture, by this window's journal or another's: the newest that
    // no other window holds (the one chosen at a bare start, when it still is).
    std::string left;
    // Journals held by other windows are skipped. The first remaining one is kept unless
    // journalPath is among them. With [A held by another window, B, C] and journalPath C, left is
    // C; with no journalPath it is B.
    for (const project::JournalFile& file :
         project::journalsOfPicture(m_journal.folder(), journalHead().picturePath)) {
        if (file.path != m_journal.path() && project::journalHeld(file.path)) continue;
        if (left.empty() || file.path == journalPath) left = file.path;
    }
    if (!left.empty()) recoverFrom(left, recovery);
    return true;
}

// Identifies the work by canonical picture path, picture size and the map file as it was at
// opening. readJournal compares the size, and recoverFrom rebuilds the map from that map file.
project::JournalHead TForm1::journalHead() const {
    return {canonicalPicturePath(m_project.imagePath), m_project.imageWidth, m_project.imageHeight,
            m_project.mapFileAtOpening};
}

namespace {

// When a journal was last written, as the question names it.
QString journalTime(const std::string& path) {
    return QFileInfo(qs(path)).lastModified().toString("dd.MM.yyyy HH:mm");
}

bool askYesNo(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, kTitle, question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

} // namespace

// The journal is read, then parsed. For the open picture its recorded size must also match. On any
// failure the file is set aside under another name, the user is told, and the method returns
// false.
bool TForm1::readJournal(const std::string& path, project::JournalContent& content,
                         bool forOpenPicture) {
    std::string bytes;
    common::Status read = project::readJournalFile(path, bytes);
    if (read) read = project::parseJournal(bytes, content);
    if (read && forOpenPicture &&
        (content.head.width != m_project.imageWidth ||
         content.head.height != m_project.imageHeight))
        read = common::Status::failure("он сделан для изображения размером " +
                                       std::to_string(content.head.width) + "x" +
                                       std::to_string(content.head.height));
    if (read) return true;
    std::string keptAs;
    if (common::Status s = project::setJournalAside(path, keptAs); !s)
        showError("Журнал восстановления \"" + path + "\" не может быть использован (" +
                  read.message() + ") и не переименован: " + s.message());
    else
        showError("Журнал восстановления \"" + path + "\" не может быть использован (" +
                  read.message() + "). Он сохранён как \"" + keptAs + "\".");
    return false;
}

// Another window's journal is locked first. If that fails, the method returns silently, since
// someone else has taken it. Declining the question deletes the journal. Otherwise the map is
// rebuilt from the journal's base map file, its operations are replayed onto it, and any stored
// table is read into the attributes.
void TForm1::recoverFrom(const std::string& path, Recovery recovery) {
    // Another window's journal, left behind: held while it is read and taken over, so no other
    // window takes it meanwhile.
    project::JournalLock other;
    const bool own = path == m_journal.path();
    // The lock on the other journal is released when other goes out of scope, on every return
    // path.
    if (!own && other.take(path) != project::JournalLock::Outcome::Taken) return;
    project::JournalContent content;
    if (!readJournal(path, content, true)) return;
    if (recovery == Recovery::Ask &&
        !askYesNo(this, QString("Найдены несохранённые изменения от %1. Восстановить?")
                            .arg(journalTime(path)))) {
        if (own)
            removeJournal();
        else
            ::unlink(path.c_str());
        return;
    }
    {
        const WaitCursor wait;
        project::OpenedMap base =
            project::openedMap(content.head.mapFile, project::mapFilePath(m_project.imagePath),
                               m_project.orientation, m_project.imageWidth, m_project.imageHeight);
        m_project.colorMap = std::move(base.map);
        m_project.mapFileAtOpening = content.head.mapFile;
        m_editor.reset(m_project.colorMap);
        project::replayOperations(content.operations, m_editor, m_project.colorMap,
                                  m_project.sourceImage);
        if (content.table) project::readJournalTable(*content.table, m_project.myAttrs);
    }
    // The journal goes on from what it held; written anew at once, in one piece.
    m_journal.start(journalHead(), content.operations);
    // Marking the change makes the recovered work count as unsaved, so closing or opening asks
    // first, and noteChanges writes the journal at once.
    m_project.changes.mark();
    noteChanges();
    if (!own) {
        // The other window's journal goes once this one holds its work.
        m_journal.flush();
        // The other window's journal is deleted only once this window's flush succeeded. On a
        // write error both journals stay.
        if (m_journal.lastError().ok()) ::unlink(path.c_str());
    }
    hooks::refreshAttributes();
    hooks::loadBackgroundMusic(m_project.myAttrs);
    composeView();
}

// Stale leftovers are removed first. Every journal not held by another window is then read;
// unreadable ones are set aside inside readJournal. Journals whose picture is missing are reported
// in a single message. The first journal with an existing picture is offered: Yes opens it with
// Restore, No deletes it.
void TForm1::offerRecovery() {
    if (!m_journal.enabled()) return;
    project::removeLeftovers(m_journal.folder());
    QStringList missing;
    std::string missingPicture, missingJournal, offered;
    for (const project::JournalFile& file : project::listJournals(m_journal.folder())) {
        // Another window's work in progress.
        if (file.regular && file.path != m_journal.path() && project::journalHeld(file.path))
            continue;
        project::JournalContent content;
        if (!readJournal(file.path, content, false)) continue;
        const std::string& picture = content.head.picturePath;
        if (!common::fileExists(picture)) {
            missing << QString("«%1» (журнал «%2»)").arg(qs(picture), qs(file.path));
            missingPicture = picture;
            missingJournal = file.path;
            continue;
        }
        if (offered.empty()) offered = file.path;
    }
    // One missing picture gets a message naming its journal. Several get a single list, one line
    // each.
    if (missing.size() == 1) {
        showInfo(
            QString("Последняя работа над «%1» не была сохранена, но изображение "
                    "«%2» не найдено. Журнал сохранён в «%3»: верните изображение "
                    "на место и откройте его, чтобы восстановить работу.")
                .arg(qs(common::fileNameOf(missingPicture)), qs(missingPicture), qs(missingJournal))
                .toStdString());
    } else if (missing.size() > 1) {
        showInfo(QString("Несохранённую работу над этими изображениями нельзя восстановить: "
                         "их нет на месте.\n%1\nВерните их на место и откройте, чтобы "
                         "восстановить работу.")
                     .arg(missing.join("\n"))
                     .toStdString());
    }
    if (offered.empty()) return;
    project::JournalContent content;
    // The offered journal is read a second time here, so a file that changed or vanished since the
    // loop is caught.
    if (!readJournal(offered, content, false)) return;
    const std::string& picture = content.head.picturePath;
    if (askYesNo(this, QString("Последняя работа над «%1» не была сохранена. Открыть и "
                               "восстановить?")
                           .arg(qs(common::fileNameOf(picture)))))
        openImage(picture, Recovery::Restore, offered);
    else
        ::unlink(offered.c_str());
}

// The journal is written only when the marks moved since the last write and the project holds
// changes. A journal error is shown in the status bar for 10 seconds, once for each new message.
// An error that clears resets the remembered text silently.
void TForm1::noteChanges() {
    if (m_project.changes.marks() != m_journaledMarks && m_project.changes.any()) {
        m_journaledMarks = m_project.changes.marks();
        m_journal.changed(m_project.myAttrs);
    }
    const common::Status error = m_journal.lastError();
    if (error.message() != m_journalError) {
        m_journalError = error.message();
        if (!error.ok())
            statusBar()->showMessage(qs("Журнал восстановления не записывается: " + m_journalError),
                                     10000);
    }
}

// Syncing the marks stops the next timer tick from writing the removed journal again.
void TForm1::removeJournal() {
    m_journal.remove();
    m_journaledMarks = m_project.changes.marks();
}

// Pending changes are noted first, then the journal is flushed at once rather than waiting for the
// timer.
void TForm1::saveJournal() {
    noteChanges();
    m_journal.flush();
}

// Recomposes the whole picture and remembers the colour it was composed with, which
// followCurrentColor compares against.
void TForm1::composeView() {
    if (!m_project.imageLoaded) return;
    m_composedColor = m_project.currentColor;
    composeRect(m_project.sourceImage.bounds());
}

// The current colour shows only in the SourceAndCurrentColor view. The picture is recomposed only
// when that colour differs from the one last composed.
void TForm1::followCurrentColor() {
    if (m_project.view == project::View::SourceAndCurrentColor &&
        m_project.currentColor != m_composedColor)
        composeView();
}

void TForm1::composeRect(const common::PixelRect& rect) {
    if (!m_project.imageLoaded || rect.isEmpty()) return;
    project::composeView(m_project.sourceImage, m_project.colorMap, m_project.displayImage,
                         m_project.view, m_project.currentColor, rect);
    Image1->repaintRect(rect);
}

// A non-empty rect counts as a change. When the editor reports changed rows, only those
// one-pixel-high spans are recomposed, but the whole rect is repainted. With no rows the whole
// rect is recomposed.
void TForm1::composeChange(const common::PixelRect& rect) {
    if (!rect.isEmpty()) m_project.changes.mark();
    const project::SpanList& rows = m_editor.changedRows();
    if (rows.empty() || !m_project.imageLoaded) {
        composeRect(rect);
        return;
    }
    for (const project::PixelSpan& row : rows)
        project::composeView(m_project.sourceImage, m_project.colorMap, m_project.displayImage,
                             m_project.view, m_project.currentColor, {row.x, row.y, row.length, 1});
    Image1->repaintRect(rect);
}

QPoint TForm1::viewportCentre() const {
    return ScrollBox1->viewport()->rect().center();
}

// Take anchor (100,50) at old zoom 2 with inArea (300,200): that is picture point (150,100). At
// zoom 4 it lies at (600,400) in the area, so the horizontal bar is set to 600 + offsetX - 100.
// The offset is the area origin plus the scroll value, so it still holds when the area is centred
// or shifted. The zoom is read back after setZoom, so the scroll follows the zoom the area
// actually took.
void TForm1::zoomAbout(double zoom, QPoint anchor) {
    QScrollBar* h = ScrollBox1->horizontalScrollBar();
    QScrollBar* v = ScrollBox1->verticalScrollBar();
    // The picture point under the anchor, in picture pixels (fractional).
    const QPoint inArea = Image1->mapFrom(ScrollBox1->viewport(), anchor);
    const double old = Image1->zoom();
    const double px = inArea.x() / old, py = inArea.y() / old;
    Image1->setZoom(zoom);
    const QPoint areaOrigin = Image1->mapTo(ScrollBox1->viewport(), QPoint(0, 0));
    // Where the scroll bars must be for that point to come back under the anchor.
    const int offsetX = areaOrigin.x() + h->value(), offsetY = areaOrigin.y() + v->value();
    h->setValue(int(std::lround(px * Image1->zoom())) + offsetX - anchor.x());
    v->setValue(int(std::lround(py * Image1->zoom())) + offsetY - anchor.y());
}

void TForm1::Zoomin1Click() {
    zoomAbout(project::zoomIn(Image1->zoom()), viewportCentre());
}

void TForm1::Zoomout1Click() {
    zoomAbout(project::zoomOut(Image1->zoom()), viewportCentre());
}

// maximumViewportSize is the viewport without scroll bars, so the fitted picture needs none.
void TForm1::Fitwindow1Click() {
    if (!m_project.imageLoaded) return;
    const QSize area = ScrollBox1->maximumViewportSize();
    zoomAbout(
        project::fitZoom(m_project.imageWidth, m_project.imageHeight, area.width(), area.height()),
        viewportCentre());
}

void TForm1::Actualsize1Click() {
    zoomAbout(1.0, viewportCentre());
}

// The zoom returns to 1. The window grows to the picture plus its surroundings, never shrinks, and
// is capped at the available screen area. It is then moved fully onto the screen: with the screen
// from 0 to 1919 and a width of 800, the left edge is clamped to 0 through 1120. A picture that
// still does not fit is zoomed to fit.
void TForm1::fitWindowToPicture() {
    Image1->setZoom(1.0);
    if (!isVisible()) return; // a hidden window has no layout to measure yet
    if (const QScreen* screen =
            this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        // What the window adds around the picture: frame, menu bar, status bar, scroll frame.
        const QSize around = frameGeometry().size() - ScrollBox1->maximumViewportSize();
        const QRect available = screen->availableGeometry();
        const QSize wanted = (QSize(m_project.imageWidth, m_project.imageHeight) + around)
                                 .expandedTo(frameGeometry().size())
                                 .boundedTo(available.size());
        resize(size() + (wanted - frameGeometry().size()));
        QRect frame = frameGeometry();
        frame.moveLeft(
            std::clamp(frame.left(), available.left(),
                       std::max(available.left(), available.right() - frame.width() + 1)));
        frame.moveTop(
            std::clamp(frame.top(), available.top(),
                       std::max(available.top(), available.bottom() - frame.height() + 1)));
        move(frame.topLeft());
    }
    const QSize area = ScrollBox1->maximumViewportSize();
    if (m_project.imageWidth > area.width() || m_project.imageHeight > area.height())
        Fitwindow1Click();
}

// Any action other than Source1 or Sourceandcurrentcolor1 selects SourceAndMask.
void TForm1::Updateview1Click(QAction* view) {
    if (view == Source1)
        m_project.view = project::View::Source;
    else if (view == Sourceandcurrentcolor1)
        m_project.view = project::View::SourceAndCurrentColor;
    else
        m_project.view = project::View::SourceAndMask;
    composeView();
}

// For example n = 205 picks colour 0. When selectPaletteColor returns false, the current colour is
// set here directly.
void TForm1::pickColor(int n) {
    // Only the 200 palette colours can be chosen; the reverse lookup's extra colours pick 0.
    if (n >= project::kPaletteSize) n = 0;
    if (!hooks::selectPaletteColor(n)) {
        m_project.currentColor = n;
        followCurrentColor();
    }
}

// Each left-button edit is recorded in the journal alongside the editor. A brush stroke starts in
// both at the same point, and fill and wand are logged before they are applied. The polygon tool
// only adds a corner. The right button drops any open polygon and picks the colour under the
// pointer, or 0 outside the map.
void TForm1::Image1MouseDown(int x, int y, Qt::MouseButton button) {
    if (!m_project.imageLoaded) return;
    if (button == Qt::LeftButton) {
        switch (m_tools.tool()) {
        case project::Tool::Brush:
            m_editor.beginStroke(m_project.currentColor, m_project.brushSize, x, y);
            m_journal.stroke(m_project.currentColor, m_project.brushSize, x, y);
            m_drawing = true;
            break;
        case project::Tool::Fill:
            m_drawing = false;
            m_journal.fill(m_project.currentColor, x, y);
            composeChange(m_editor.fill(m_project.colorMap, m_project.currentColor, x, y));
            break;
        case project::Tool::Wand:
            m_drawing = false;
            m_journal.wand(m_project.currentColor, m_tools.tolerance(), x, y);
            composeChange(m_editor.wand(m_project.colorMap, m_project.sourceImage,
                                        m_project.currentColor, m_tools.tolerance(), x, y));
            break;
        case project::Tool::Polygon:
            m_tools.addCorner({x, y});
            Image1->setOutlineColor(project::paletteColors[m_project.currentColor]);
            Image1->polygonChanged();
            break;
        }
    } else if (button == Qt::RightButton) {
        discardPolygon();
        const int n = m_project.colorMap.contains(x, y)
                          ? project::colorIndexOf(m_project.colorMap.pixel(x, y))
                          : 0;
        m_drawing = false;
        pickColor(n);
    }
}

void TForm1::Image1DblClick(int x, int y, Qt::MouseButton button) {
    // The first click of the pair has placed the last corner already.
    if (m_tools.tool() == project::Tool::Polygon && button == Qt::LeftButton)
        closePolygon();
    else
        Image1MouseDown(x, y, button);
}

// Keys act only on the polygon tool: Return or Enter closes it, Backspace removes the last corner
// and Escape drops it.
void TForm1::Image1KeyDown(int key) {
    if (m_tools.tool() != project::Tool::Polygon) return;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        closePolygon();
    } else if (key == Qt::Key_Backspace) {
        if (m_tools.removeLastCorner()) Image1->polygonChanged();
    } else if (key == Qt::Key_Escape) {
        discardPolygon();
    }
}

// Taking the corners empties the open polygon even when no picture is loaded. The outline is
// repainted before the fill.
void TForm1::closePolygon() {
    if (!m_tools.polygonOpen()) return;
    const std::vector<project::PixelPoint> corners = m_tools.closePolygon();
    Image1->polygonChanged();
    if (!m_project.imageLoaded) return;
    m_drawing = false;
    m_journal.polygon(m_project.currentColor, corners);
    composeChange(m_editor.polygon(m_project.colorMap, m_project.currentColor, corners));
}

void TForm1::discardPolygon() {
    if (!m_tools.polygonOpen()) return;
    m_tools.discardPolygon();
    Image1->polygonChanged();
}

// Switching away from the tool while a polygon is open repaints the outline. Any stroke in
// progress ends, so the next move does not paint with the new tool.
void TForm1::Tool1Click(QAction* tool) {
    const auto chosen = project::Tool(tool->data().toInt());
    if (m_tools.polygonOpen() && chosen != m_tools.tool()) Image1->polygonChanged();
    m_tools.setTool(chosen);
    m_drawing = false;
    // The brush shows its outline under the pointer; the other tools aim with a cross.
    if (chosen == project::Tool::Brush) {
        Image1->unsetCursor();
    } else {
        Image1->setCursor(Qt::CrossCursor);
        Image1->setBrushWidth(0);
    }
}

// Every move updates the status panels. Painting continues only while the left button is held and
// a brush stroke began here. Each segment marks a change, is logged to the journal and is
// recomposed over the rect that lineTo returns.
void TForm1::Image1MouseMove(int x, int y, Qt::MouseButtons buttons) {
    if (!m_project.imageLoaded) return;
    Image1->setBrushWidth(m_tools.tool() == project::Tool::Brush ? m_project.brushSize : 0);
    Image1->setOutlineColor(project::paletteColors[m_project.currentColor]);
    m_panels[0]->setText(QString("Текущие координаты: %1,%2").arg(x).arg(y));
    const int under = m_project.colorMap.contains(x, y)
                          ? project::colorIndexOf(m_project.colorMap.pixel(x, y))
                          : 0;
    m_panels[2]->setText(QString("Цвет под курсором: %1").arg(under));
    if ((buttons & Qt::LeftButton) && m_drawing) {
        m_project.changes.mark();
        m_journal.strokePoint(x, y);
        composeRect(m_editor.lineTo(m_project.colorMap, x, y));
    }
}

void TForm1::Image1MouseUp(int, int, Qt::MouseButton) {
    m_drawing = false;
}

void TForm1::Image1MouseLeave() {
    m_panels[0]->clear();
}

void TForm1::Undo1Click() {
    if (!m_project.imageLoaded) return;
    // Undo while the button is still down ends the stroke being drawn and takes it back;
    // painting waits for the next press, so no segment lands outside a logged stroke.
    m_drawing = false;
    // An open polygon is the work in progress: undo discards it and nothing else.
    if (m_tools.polygonOpen()) {
        discardPolygon();
        return;
    }
    // The change is marked only if undo altered the stroke log. An undo with nothing to take back
    // leaves it unmarked. When strokes remain, their text goes to the clipboard.
    const std::size_t logged = m_editor.strokes().size();
    m_journal.undo();
    composeChange(m_editor.undo(m_project.colorMap));
    if (m_editor.strokes().size() != logged) m_project.changes.mark();
    if (!m_editor.strokes().empty()) QGuiApplication::clipboard()->setText(qs(m_editor.strokes()));
}

void TForm1::Redo1Click() {
    if (!m_project.imageLoaded) return;
    m_drawing = false;
    const std::size_t logged = m_editor.strokes().size();
    m_journal.redo();
    composeChange(m_editor.redo(m_project.colorMap));
    if (m_editor.strokes().size() != logged) m_project.changes.mark();
}

void TForm1::Clearmap1Click() {
    if (!m_project.imageLoaded) return;
    // Like undo, it ends a stroke being drawn; painting waits for the next press.
    m_drawing = false;
    // The editor is cleared before the journal logs the clear. The change is then marked and the
    // whole view recomposed.
    m_editor.clear(m_project.colorMap);
    m_journal.clear();
    m_project.changes.mark();
    composeView();
}

namespace {

// Publisher messages are shown as modal boxes over the main window: info as an information box,
// errors as a critical box.
class DialogReporter : public publish::PublishReporter {
  public:
    explicit DialogReporter(QWidget* parent) : m_parent(parent) {}
    void info(const std::string& message) override {
        QMessageBox::information(m_parent, kTitle, qs(message));
    }
    void error(const std::string& message) override {
        QMessageBox::critical(m_parent, kTitle, qs(message));
    }

  private:
    QWidget* m_parent;
};

} // namespace

// The attribute edits and the background music are pushed into the project before publishing. Only
// a successful publish clears the change marks and removes the journal; a failure leaves both for
// later recovery.
bool TForm1::publish() {
    publish::PublishOptions options;
    options.templateDir = m_paths.templateDir;
    options.effect = hooks::effectSettings();
    publish::PublishHooks publishHooks;
    publishHooks.commitPendingEdits = [] { hooks::commitAttributes(); };
    publishHooks.storeBackgroundMusic = [this] { hooks::storeBackgroundMusic(m_project.myAttrs); };
    publishHooks.mediaPass = hooks::mediaPass(m_settings, m_project);
    DialogReporter reporter(this);
    const bool published = publish::publishProject(m_project, options, publishHooks, reporter);
    if (published) {
        m_project.changes.clear();
        removeJournal();
    }
    return published;
}

// Returns true when nothing is loaded, nothing changed or the user discards. Save returns whatever
// publishing returns, so a failed publish keeps the work. Cancel returns false.
bool TForm1::mayDiscardProject() {
    if (!m_project.imageLoaded) return true;
    // What the user typed but has not left yet counts as well.
    hooks::commitAttributes();
    hooks::storeBackgroundMusic(m_project.myAttrs);
    if (!m_project.changes.any()) return true;
    switch (askToSaveChanges(this, qs(common::fileNameOf(m_project.imagePath)))) {
    case UnsavedAnswer::Save:
        return publish();
    case UnsavedAnswer::Discard:
        removeJournal();
        return true;
    case UnsavedAnswer::Cancel:
        break;
    }
    return false;
}

void TForm1::Save1Click() {
    publish();
}

void TForm1::Saveas1Click() {
    if (!m_project.imageLoaded) {
        showInfo("Нечего сохранять!");
        return;
    }
    const QString name = QFileDialog::getSaveFileName(
        this, "Сохранить как", QFileInfo(qs(m_project.imagePath)).absolutePath(),
        "JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);; All files (*.*)");
    if (name.isEmpty()) return;
    saveAs(name.toStdString());
}

// ".jpg" is appended unless the name already ends in .jpg or .jpeg, in any case: "pic.png" becomes
// "pic.png.jpg", while "PIC.JPEG" is kept. The bytes are copied only when the target differs. The
// journal then follows the new canonical path before publishing.
bool TForm1::saveAs(const std::string& chosenName) {
    if (!m_project.imageLoaded) {
        showInfo("Нечего сохранять!");
        return false;
    }
    QString name = qs(chosenName);
    const QString upper = name.toUpper();
    if (!upper.endsWith(".JPG") && !upper.endsWith(".JPEG")) name += ".jpg";
    const std::string target = name.toStdString();
    if (target != m_project.imagePath) {
        // The picture is copied as it is, whatever its format. The page shows it under its new
        // name, so a failed copy must not pass for a saved project.
        if (common::Status s = common::copyFileBytes(m_project.imagePath, target); !s) {
            showError(s.message());
            return false;
        }
    }
    m_project.imagePath = target;
    m_journal.moveTo(canonicalPicturePath(target));
    setWindowTitle(QString(kTitle) + " - " + name);
    return publish();
}

void TForm1::N13Click() {
    // Without a picture there is no page to open.
    if (!m_project.imageLoaded) {
        showInfo("Нечего сохранять!");
        return;
    }
    // The page is opened even when publishing reports a failure.
    publish();
    // The page just written (whether the browser opens is not examined). Named as the
    // publisher names it, so a dot in a folder name cannot lead elsewhere.
    const std::string page = publish::pageFolderOf(m_project.imagePath) + "/" +
                             publish::pageNameOf(m_project.imagePath) + ".html";
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(qs(page)).absoluteFilePath()));
}

void TForm1::N12Click() {
    hooks::showBrightness();
}

// Places the palette 10 pixels to the right of the main window's frame, level with the main
// window's top edge.
void TForm1::showPaletteBeside() {
    hooks::showPaletteAt(x() + frameGeometry().width() + 10, y());
}

} // namespace app
