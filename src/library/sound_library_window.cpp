/*
 * Implements the sound library dialog. The folder tree's folderChanged drives
 * DirectoryOutline1Change, which fills ListBox1 and m_paths in the same order, so a list row
 * indexes its full path. Selecting a row, or clicking it again, stops the current preview and
 * starts a new stream. The slider sets the volume of the whole output. Button3 or a double-click
 * stores the path, volume text and loop flag in m_choice and accepts. Because done is overridden,
 * every way of closing passes through FormClose and stops the preview.
 */
#include "library/sound_library_window.h"

#include "app/window_registry.h"
#include "common/audio_output.h"
#include "common/file_io.h"
#include "common/form_controls_qt.h"
#include "common/helpers.h"
#include "library/folder_tree_widget.h"
#include "library/library_geometry.h"
#include "recorder/recorder_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTreeView>

namespace library {

using common::makeButton;

namespace {

constexpr int kClientWidth = 535;
constexpr int kClientHeight = 534;

} // namespace

TForm6::TForm6(const std::string& libraryFolder, QWidget* parent) : QDialog(parent) {
    setObjectName("Form6");
    setWindowTitle("Звуки");
    // The status bar is placed from kClientHeight: 534 - 19 = 515 puts it flush with the bottom
    // edge.
    setFixedSize(kClientWidth, kClientHeight);
    createControls();
    // The output runs from its initialisation on; the volume set before it applies at once.
    TrackBar1->setValue(100);
    // A slider value of 100 gives 100 * 0.01 = 1.0, the full volume.
    common::setOutputVolume(TrackBar1->value() * 0.01);
    common::initAudioOutput();
    const QString start = QString::fromStdString(libraryFolder);
    if (!m_folders->setFolder(start)) {
        // No library folder: the home folder is shown, with an empty list and no message.
        const QSignalBlocker blocker(m_folders);
        // The blocker keeps folderChanged from firing, so DirectoryOutline1Change never lists the
        // home folder.
        m_folders->setFolder(QDir::homePath());
    }
}

TForm6::~TForm6() {
    stopPreview();
}

void TForm6::createControls() {
    m_folders = new FolderTree(this);
    m_folders->driveBox()->setGeometry(0, 0, 273, 21);
    m_folders->tree()->setGeometry(0, 24, 273, 422);

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(278, 0, 257, 442);
    // Mouse presses arrive at the list's viewport, not the list itself, so the filter is installed
    // there.
    ListBox1->viewport()->installEventFilter(this);

    GroupBox1 = new QGroupBox("Громкость звука", this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(0, 452, kClientWidth, 60);
    TrackBar1 = new QSlider(Qt::Horizontal, GroupBox1);
    TrackBar1->setObjectName("TrackBar1");
    TrackBar1->setGeometry(8, 20, 170, 30);
    TrackBar1->setRange(0, 100);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(10);
    TrackBar1->setPageStep(10);
    CheckBox1 = new QCheckBox("зациклить", GroupBox1);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setGeometry(186, 24, 85, 21);
    Button1 = makeButton("Стоп", "Button1", GroupBox1, QRect(278, 22, 75, 25));
    Button2 = makeButton("Запись", "Button2", GroupBox1, QRect(364, 22, 75, 25));
    Button3 = makeButton("OK", "Button3", GroupBox1, QRect(450, 22, 75, 25));

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(0, kClientHeight - 19, kClientWidth, 19);

    connect(m_folders, &FolderTree::folderChanged, this, &TForm6::DirectoryOutline1Change);
    // A selection made with the mouse or moved with the keyboard plays; a click on the row
    // that was selected already replays it. Focus entering the list makes a row current
    // without selecting it: that neither plays nor can be chosen.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
        // m_paths is replaced before the list is rebuilt, so a selection change fired by clear()
        // or addItem() would pair old rows with new paths; m_refreshing suppresses those plays.
        if (!m_refreshing) ListBox1Click();
    });
    connect(ListBox1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // m_rowAtPress is the row selected before the press. If it is unchanged, no selection
        // signal fired and the row is replayed. If it changed, the selection handler has already
        // played it, so it is not played twice.
        if (ListBox1->row(item) == m_rowAtPress) ListBox1Click();
    });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm6::ListBox1DblClick);
    connect(TrackBar1, &QSlider::valueChanged, this, &TForm6::TrackBar1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm6::Button3Click);
}

bool TForm6::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListBox1->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        m_rowAtPress = selectedRow();
    return QDialog::eventFilter(watched, event);
}

std::string TForm6::folder() const {
    return m_folders->folder().toStdString();
}

void TForm6::DirectoryOutline1Change() {
    const std::string current = folder();
    // A folder that is empty or no longer a directory leaves the previous list and title
    // untouched.
    if (current.empty() || !QFileInfo(QString::fromStdString(current)).isDir()) return;
    m_paths = listedPaths(common::listSoundFiles(current));
    m_refreshing = true;
    ListBox1->clear();
    for (const std::string& path : m_paths)
        ListBox1->addItem(QString::fromStdString(visibleNameOf(path, current)));
    m_refreshing = false;
    setWindowTitle(QString::fromStdString(libraryCaption(current, int(m_paths.size()))));
}

int TForm6::selectedRow() const {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    return selected.isEmpty() ? -1 : ListBox1->row(selected.first());
}

std::string TForm6::selectedPath() const {
    const int row = selectedRow();
    // A row with no matching entry in m_paths yields an empty path, which callers treat as nothing
    // selected.
    if (row < 0 || row >= int(m_paths.size())) return {};
    return m_paths[std::size_t(row)];
}

void TForm6::ListBox1Click() {
    const std::string path = selectedPath();
    if (path.empty() || !common::fileExists(path)) return;
    stopPreview();
    // A file the audio layer cannot open gives 0 and is not heard; deliberately silent.
    m_libraryStream = common::createFileStream(path, CheckBox1->isChecked());
    common::playStream(m_libraryStream);
}

void TForm6::ListBox1DblClick() {
    Button3Click();
}

void TForm6::TrackBar1Change() {
    // The volume of the whole output: every other sound playing changes with it.
    common::setOutputVolume(TrackBar1->value() * 0.01);
}

void TForm6::Button1Click() {
    stopPreview();
}

void TForm6::Button2Click() {
    // Modal and centred on this window; the list is not refreshed when it closes.
    recorder::TForm7* recorderWindow = app::windows().Form7;
    if (!recorderWindow) return;
    // Aligns the two centres. For example, a window centre of (500, 400) and a recorder centre of
    // (150, 100) give a top-left of (350, 300).
    recorderWindow->move(geometry().center() - recorderWindow->rect().center());
    recorderWindow->exec();
}

void TForm6::Button3Click() {
    const std::string path = selectedPath();
    if (path.empty() || !common::fileExists(path)) return;
    m_choice = {QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString(),
                sliderVolumeText(TrackBar1->value()), CheckBox1->isChecked()};
    accept();
}

void TForm6::stopPreview() {
    common::stopStream(m_libraryStream);
    common::freeStream(m_libraryStream);
    // Reset to 0 so libraryStream() reports that nothing is playing.
    m_libraryStream = 0;
}

void TForm6::FormClose() {
    stopPreview();
}

void TForm6::done(int result) {
    FormClose();
    // The preview is stopped before the base class hides the dialog and sets its result.
    QDialog::done(result);
}

} // namespace library
