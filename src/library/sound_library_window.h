#pragma once

#include "common/audio_stream.h"

#include <QDialog>

#include <string>
#include <vector>

class QCheckBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSlider;
class QStatusBar;

namespace library {

class FolderTree;

// What the sound library hands back when it is accepted: the chosen file's full path, the
// slider's volume as text and the loop flag.
struct SoundChoice {
    std::string file;
    std::string volume;
    bool loop = false;
};

// Sound library
// Lists the sound files of a folder, plays the selected one as a preview and is accepted with
// the chosen one, the slider's volume and the loop flag, as a file dialog is; the caller puts
// them where they belong. Shown modally; closing it in any way stops the preview and only hides
// it.
class TForm6 : public QDialog {
    Q_OBJECT
  public:
    // `libraryFolder`: the folder shown first ("sounds" beside the executable).
    explicit TForm6(const std::string& libraryFolder, QWidget* parent = nullptr);
    ~TForm6() override;

    // The current folder and the full paths of its entries, in the list's order.
    std::string folder() const;
    const std::vector<std::string>& entries() const { return m_paths; }
    // The choice of the last acceptance.
    const SoundChoice& choice() const { return m_choice; }
    // The preview's stream; 0 when none plays.
    common::AudioStreamHandle libraryStream() const { return m_libraryStream; }
    FolderTree* folderTree() const { return m_folders; }

    // Handlers.
    void DirectoryOutline1Change();
    void ListBox1Click();
    void ListBox1DblClick();
    void TrackBar1Change();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void FormClose();

    // Every way of closing (a choice, the frame's close button, Escape) ends here.
    void done(int result) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void createControls();
    void stopPreview();
    SoundChoice m_choice;
    // The selected row, -1 when none is; a row can be current without being selected.
    int selectedRow() const;
    std::string selectedPath() const;

    std::vector<std::string> m_paths;
    common::AudioStreamHandle m_libraryStream = 0;
    int m_rowAtPress = -1;
    bool m_refreshing = false;

    FolderTree* m_folders = nullptr;
    QListWidget* ListBox1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QSlider* TrackBar1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
};

} // namespace library
