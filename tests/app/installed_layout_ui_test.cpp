// The windows in the installed layout: settings in the user's configuration folder, pages from
// the shared templates, the recorder's work file in the user's private folder.
#include "app/main_window.h"
#include "common/app_paths.h"
#include "recorder/recorder_window.h"
#include "support/test_files.h"
#include "support/widget_events.h"

#include <QAction>
#include <QColor>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

class InstalledLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        // Every path the tests build or check lies under this temporary root, so nothing outside
        // it is touched.
        root = dir.path().string();
        fs::create_directories(root + "/usr/bin");
        data = root + "/usr/share/qiv-zarim-editor";
        testing_support::writeMinimalTemplates(data);
        // The shared index template is replaced with a marked one so the saving test can tell its
        // page came from here; [NAME] is filled with the picture's base name, so scene.png gives
        // "<p>shared scene</p>".
        writeFile(data + "/template/index.html", "<p>shared [NAME]</p>");
        // The four user folders are separate roots inside the temporary tree; the tests below find
        // the program's files in a qiv-zarim-editor subfolder of the config and cache ones.
        paths = common::resolveAppPaths(root + "/usr/bin", {root + "/config", root + "/data",
                                                            root + "/cache", root + "/state"});
        // The tests only mean anything if this tree, a program folder plus data under usr/share,
        // resolves to the installed layout.
        ASSERT_EQ(paths.layout, common::Layout::Installed);
        ASSERT_TRUE(common::prepareUserFolders(paths).ok());
    }
    // Every file under `folder`, relative to it.
    static std::set<std::string> filesUnder(const std::string& folder) {
        // A sorted set of relative paths lets two snapshots of the same folder be compared with
        // ==, whatever order the directory walk returns entries in.
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).string());
        return files;
    }

    TempDir dir;
    std::string root;
    std::string data;
    common::AppPaths paths;
};

TEST_F(InstalledLayout, MainWindowKeepsItsSettingsInTheUsersFolder) {
    writeFile(root + "/config/qiv-zarim-editor/Qiv_Zarim_Editor.ini", "SOUND_CHANNELS=1\r\n");
    // The installed tree is snapshotted before the window exists and compared after it is gone, so
    // any file the window adds there fails the test.
    const std::set<std::string> installed = filesUnder(root + "/usr");
    {
        // The window lives only in this block so that it has written its settings before the file
        // is read back.
        app::TForm1 form(paths);
        EXPECT_EQ(form.settings().soundChannels, 1);
        form.settings().videoBitrate = "2M";
    }
    const std::string written = readFile(root + "/config/qiv-zarim-editor/Qiv_Zarim_Editor.ini");
    // Both the value read at start and the changed one must come back with CRLF line ends.
    EXPECT_NE(written.find("SOUND_CHANNELS=1\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("VIDEO_BITRATE=2M\r\n"), std::string::npos) << written;
    EXPECT_EQ(filesUnder(root + "/usr"), installed) << "nothing written into the installed tree";
}

TEST_F(InstalledLayout, SavingPublishesFromTheSharedTemplates) {
    const std::string picture = root + "/work/scene.png";
    fs::create_directories(root + "/work");
    ASSERT_TRUE(testing_support::writeFilledPicture(picture, 30, 20, QColor(90, 90, 90)));
    app::TForm1 form(paths);
    ASSERT_TRUE(form.openImage(picture));
    testing_support::MessageBoxCatcher boxes;
    form.Save1->trigger();
    EXPECT_EQ(boxes.texts, QStringList{"Данные сохранены!"});
    EXPECT_EQ(readFile(root + "/work/scene.html"), "<p>shared scene</p>");
}

TEST_F(InstalledLayout, RecorderWorksInThePrivateFolder) {
    recorder::TForm7 form(paths);
    // The recorder's work file goes into the cache folder, not beside the program.
    EXPECT_EQ(form.workFilePath().toStdString(), root + "/cache/qiv-zarim-editor/temp.wav");

    // A portable copy of the encoder beside an installed program is not used.
    writeFile(root + "/usr/bin/oggenc", "#!/bin/sh\n");
    // The stub is made executable so it is a runnable candidate; the check is that the installed
    // program still does not pick it.
    fs::permissions(root + "/usr/bin/oggenc", fs::perms::owner_all);
    EXPECT_NE(form.encoderProgram().toStdString(), root + "/usr/bin/oggenc");
}

} // namespace
