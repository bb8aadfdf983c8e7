/*
 * Tests publishProject end to end. Each test starts from a fresh temporary folder holding a page,
 * script and style template and an opened 9 × 7 picture, calls publish and then reads back what
 * was written beside the picture: the map, the attribute file, the page, the zarm_ script and the
 * style sheet. Hooks placed in PublishHooks record whether output files exist when they are
 * called, which pins down the order of the steps. The failure cases show that a failing step
 * reports one error, keeps earlier outputs and skips every later step and the media pass.
 */
#include "publish/publisher.h"

#include "common/text_codec.h"
#include "project/attribute_file.h"
#include "project/map_file.h"
#include "project/palette.h"
#include "project/project_state.h"
#include "publish/data_script.h"
#include "support/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

// The UTF-8 byte order mark; a script template that starts with it makes the published script
// UTF-8 as well.
const std::string kUtf8Bom = "\xEF\xBB\xBF";
// The page test below shows [FILENAME] replaced by the picture's file name, [NAME] by the page
// name, and the trailing LF written as CRLF.
const std::string kPageTemplate =
    "<html><img src=\"[FILENAME]\"><script src=\"zarm_[NAME].js\"></script></html>\n";
// [DATA] takes the BuildDataScript output and [EFFECT] the effect script; the template's own line
// breaks come out as CRLF.
const std::string kScriptTemplate = "var C=new Array();\n[DATA]\nfunction move(x,y,img){\n"
                                    "[EFFECT]}\n";
// Published byte for byte, with no line-break conversion.
const std::string kStyleSheet = "body { margin: 0 }\n";

// Keeps every report in order, prefixed by its kind, so a test can compare kind, text and order in
// one vector.
class RecordingReporter : public publish::PublishReporter {
  public:
    void info(const std::string& message) override { messages.push_back("info: " + message); }
    void error(const std::string& message) override { messages.push_back("error: " + message); }
    std::vector<std::string> messages;
};

// A picture folder and a template folder in a fresh temporary folder.
struct Workspace {
    // Every test starts from a workspace that can publish: all three templates are written and
    // photo.jpg is opened.
    Workspace() {
        fs::create_directory(dir.path() / "template");
        fs::create_directory(dir.path() / "pics");
        options.templateDir = (dir.path() / "template").string();
        writeTemplate("index.html", kPageTemplate);
        writeTemplate("index.js", kScriptTemplate);
        writeTemplate("qiv_zarim.css", kStyleSheet);
        openPicture("photo.jpg");
    }

    void writeTemplate(const std::string& name, const std::string& bytes) {
        writeFile(options.templateDir + "/" + name, bytes);
    }

    // An opened 9 × 7 picture, grey, with colour 3 painted in its top left corner.
    void openPicture(const std::string& fileName) {
        // The map holds the palette colour only in the 3 × 3 corner; the image path is set, but no
        // picture file is created.
        state.imageLoaded = true;
        state.imagePath = pics(fileName);
        state.imageWidth = 9;
        state.imageHeight = 7;
        state.sourceImage = common::Raster(9, 7);
        state.sourceImage.fill(0x808080);
        state.colorMap = common::Raster(9, 7);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                state.colorMap.setPixel(x, y, project::paletteColors[3]);
    }

    std::string pics(const std::string& name) const {
        return (dir.path() / "pics" / name).string();
    }

    // Passes the workspace's own state, options and hooks, so changes a test makes to them before
    // the call are what gets published.
    bool publish() { return publish::publishProject(state, options, hooks, reporter); }

    testing_support::TempDir dir;
    project::ProjectState state;
    publish::PublishOptions options;
    publish::PublishHooks hooks;
    RecordingReporter reporter;
};

// Mixing in Workspace lets test bodies use state, hooks and reporter directly.
class PublisherTest : public ::testing::Test, public Workspace {};

TEST_F(PublisherTest, NothingToSaveWithoutAPicture) {
    // A default ProjectState has no picture loaded, so publish must stop before calling any hook
    // or writing anything.
    state = project::ProjectState();
    bool hookRan = false;
    hooks.commitPendingEdits = [&] { hookRan = true; };
    EXPECT_FALSE(publish());
    EXPECT_EQ(reporter.messages, std::vector<std::string>{"info: Нечего сохранять!"});
    EXPECT_FALSE(hookRan);
    EXPECT_TRUE(fs::is_empty(dir.path() / "pics"));
}

TEST_F(PublisherTest, WritesEveryOutputBesideThePicture) {
    // Row 3 is the highest row set, so the check below expects rowCount to be 4 afterwards.
    state.myAttrs.set(project::hint, 3, 1, "Привет");
    ASSERT_TRUE(publish());
    EXPECT_EQ(reporter.messages, std::vector<std::string>{"info: Данные сохранены!"});

    common::Raster map;
    ASSERT_TRUE(project::readMapFile(pics("photo.map"), map));
    EXPECT_EQ(map, state.colorMap);
    EXPECT_EQ(state.myAttrs.rowCount, 4);
    EXPECT_EQ(readFile(pics("photo.zarm")), project::attributeFileText(state.myAttrs));

    EXPECT_EQ(readFile(pics("photo.html")),
              "<html><img src=\"photo.jpg\"><script src=\"zarm_photo.js\"></script></html>\r\n");

    std::string effect;
    // The expected script is rebuilt from the same builders, using the default EffectSettings that
    // the workspace's options also hold.
    ASSERT_TRUE(publish::BuildEffectScript(publish::EffectSettings{}, state.sourceImage, effect));
    const std::string data = publish::BuildDataScript(state.myAttrs, 9, 7, state.colorMap);
    // No mark: the template is Windows-1251 and so is the script, the tooltip included.
    EXPECT_EQ(readFile(pics("zarm_photo.js")),
              common::encodeText("var C=new Array();\r\n" + data +
                                     "\r\nfunction move(x,y,img){\r\n" + effect + "}\r\n",
                                 common::TextEncoding::Cp1251));
    // Checks the raw bytes of the file, so the tooltip's encoding is tested without going through
    // encodeText.
    EXPECT_NE(readFile(pics("zarm_photo.js")).find("'\xCF\xF0\xE8\xE2\xE5\xF2'"),
              std::string::npos);
    EXPECT_EQ(readFile(pics("qiv_zarim.css")), kStyleSheet);
}

// Each hook records which outputs exist at its call: the commit comes before the map, the music
// hook after the map but before the attribute file, and the media pass after both the script and
// the style sheet.
TEST_F(PublisherTest, HooksRunAtTheirStepsAndTheirChangesArePublished) {
    std::vector<std::string> seen;
    auto exists = [&](const char* name) { return fs::exists(pics(name)); };
    hooks.commitPendingEdits = [&] {
        seen.push_back(std::string("commit, map ") + (exists("photo.map") ? "yes" : "no"));
        // A link in row 5 raises rowCount to 6, which shows that edits committed in the hook reach
        // the written files.
        state.myAttrs.set(project::link, 5, 0, "pending.html");
    };
    hooks.storeBackgroundMusic = [&] {
        seen.push_back(std::string("music, map ") + (exists("photo.map") ? "yes" : "no") +
                       ", zarm " + (exists("photo.zarm") ? "yes" : "no"));
        state.myAttrs.backgroundMusic = "/music/theme.ogg";
        state.myAttrs.backgroundLoop = "1";
    };
    hooks.mediaPass = [&](publish::PublishReporter& r, const publish::CopyWork&) {
        seen.push_back(std::string("media, js ") + (exists("zarm_photo.js") ? "yes" : "no") +
                       ", css " + (exists("qiv_zarim.css") ? "yes" : "no"));
        r.info("Нет файла /x.wav!");
        return true;
    };
    ASSERT_TRUE(publish());
    // The expected vector is in parentheses so its commas are not taken as macro argument
    // separators.
    EXPECT_EQ(seen, (std::vector<std::string>{"commit, map no", "music, map yes, zarm no",
                                              "media, js yes, css yes"}));
    // A message from the media pass comes before the saved message, in the order the reporter
    // received them.
    EXPECT_EQ(reporter.messages,
              (std::vector<std::string>{"info: Нет файла /x.wav!", "info: Данные сохранены!"}));
    EXPECT_EQ(state.myAttrs.rowCount, 6);
    const std::string script = readFile(pics("zarm_photo.js"));
    EXPECT_NE(script.find("'pending.html'"), std::string::npos);
    EXPECT_NE(script.find("'qiv_zarim/theme.ogg','1','1');"), std::string::npos);
    EXPECT_NE(script.find("var Count=6;"), std::string::npos);
}

// A media pass that returns false makes publish return false and suppresses the saved message,
// while the files written before it stay in place.
TEST_F(PublisherTest, AStoppedMediaPassEndsTheSequenceWithoutTheSavedMessage) {
    hooks.mediaPass = [&](publish::PublishReporter& r, const publish::CopyWork&) {
        r.info("Публикация прервана: преобразовано 1 из 4.");
        return false;
    };
    EXPECT_FALSE(publish());
    EXPECT_EQ(reporter.messages,
              (std::vector<std::string>{"info: Публикация прервана: преобразовано 1 из 4."}));
    // What was written before the pass stays.
    for (const char* name : {"photo.map", "photo.zarm", "photo.html", "zarm_photo.js"})
        EXPECT_TRUE(fs::exists(pics(name))) << name;
}

TEST_F(PublisherTest, OutputNamesFollowThePictureName) {
    struct Case {
        const char* picture;
        const char* page;
        const char* script;
        const char* html;
    };
    // Output names copy the picture's name unchanged, including quotes and spaces; only the URLs
    // inside the page are percent-encoded.
    const Case cases[] = {
        {"a.b.jpg", "a.b.html", "zarm_a.b.js",
         "<html><img src=\"a.b.jpg\"><script src=\"zarm_a.b.js\"></script></html>\r\n"},
        // Without an extension the page is named like the project files, not ".html".
        {"photo", "photo.html", "zarm_photo.js",
         "<html><img src=\"photo\"><script src=\"zarm_photo.js\"></script></html>\r\n"},
        // A name that would otherwise inject markup or break its URLs.
        {"x\" onerror=\"alert(1)\" y=\".png", "x\" onerror=\"alert(1)\" y=\".html",
         "zarm_x\" onerror=\"alert(1)\" y=\".js",
         "<html><img src=\"x%22%20onerror%3D%22alert%281%29%22%20y%3D%22.png\">"
         "<script src=\"zarm_x%22%20onerror%3D%22alert%281%29%22%20y%3D%22.js\"></script>"
         "</html>\r\n"},
    };
    // openPicture only changes the state, so each case publishes into the same pics folder.
    for (const Case& c : cases) {
        openPicture(c.picture);
        ASSERT_TRUE(publish()) << c.picture;
        EXPECT_EQ(readFile(pics(c.page)), c.html);
        EXPECT_TRUE(fs::exists(pics(c.script))) << c.script;
    }
}

TEST_F(PublisherTest, PageFolderAndName) {
    EXPECT_EQ(publish::pageFolderOf("/home/u/Pics/photo.jpg"), "/home/u/Pics");
    // A picture at the root gives an empty folder, not "/".
    EXPECT_EQ(publish::pageFolderOf("/photo.jpg"), "");
    // A bare file name gives "." as its folder.
    EXPECT_EQ(publish::pageFolderOf("photo.jpg"), ".");
    EXPECT_EQ(publish::pageNameOf("/home/u.v/Pics/photo.jpg"), "photo");
    EXPECT_EQ(publish::pageNameOf("/home/u.v/Pics/photo"), "photo");
    // A dot in a folder name is not taken as an extension.
    EXPECT_EQ(publish::pageNameOf("my.set/pic"), "pic");
    // Only the last extension is removed.
    EXPECT_EQ(publish::pageNameOf("photo.tar.jpg"), "photo.tar");
}

// Publishing twice writes the same bytes, so nothing time- or run-dependent ends up in the
// outputs.
TEST_F(PublisherTest, SavingTwiceGivesIdenticalFiles) {
    ASSERT_TRUE(publish());
    const char* outputs[] = {"photo.map", "photo.zarm", "photo.html", "zarm_photo.js",
                             "qiv_zarim.css"};
    std::vector<std::string> first;
    for (const char* name : outputs)
        first.push_back(readFile(pics(name)));
    ASSERT_TRUE(publish());
    for (std::size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(readFile(pics(outputs[i])), first[i]) << outputs[i];
}

TEST_F(PublisherTest, Utf8ScriptTemplateGivesUtf8ScriptWithCyrillic) {
    // Only the script template carries the mark; the page template stays plain.
    writeTemplate("index.js", kUtf8Bom + kScriptTemplate);
    // The backslash-n is two literal characters and must reach the script unchanged inside its
    // quotes.
    state.myAttrs.set(project::hint, 1, 2, "Строка 1\\nСтрока 2");
    ASSERT_TRUE(publish());
    const std::string script = readFile(pics("zarm_photo.js"));
    EXPECT_EQ(script.substr(0, 3), kUtf8Bom);
    EXPECT_NE(script.find("'Строка 1\\nСтрока 2'"), std::string::npos);
    // The page gets no mark, because its encoding does not follow the script template's.
    EXPECT_EQ(readFile(pics("photo.html")).substr(0, 3), "<ht")
        << "the page keeps its own encoding";
}

// With the effect disabled, the placeholder is still removed and nothing is left between the
// function's braces.
TEST_F(PublisherTest, EffectOffLeavesNoBrightnessScript) {
    options.effect.enabled = false;
    ASSERT_TRUE(publish());
    const std::string script = readFile(pics("zarm_photo.js"));
    EXPECT_EQ(script.find("[EFFECT]"), std::string::npos);
    EXPECT_EQ(script.find("Image effects"), std::string::npos);
    EXPECT_NE(script.find("function move(x,y,img){\r\n}\r\n"), std::string::npos);
}

// The effect text keeps its LF breaks even though the template lines around it become CRLF.
TEST_F(PublisherTest, EffectKeepsLfBreaksInTheScriptFile) {
    ASSERT_TRUE(publish());
    const std::string script = readFile(pics("zarm_photo.js"));
    EXPECT_NE(script.find("// Image effects\nMM=20; NN=20;\n"), std::string::npos);
    EXPECT_NE(script.find("function move(x,y,img){\r\n// Image effects\n"), std::string::npos);
}

// The style sheet is optional: when its template is missing, no file is written and no message is
// given, and publish still succeeds.
TEST_F(PublisherTest, MissingStyleSheetIsNotReported) {
    fs::remove(options.templateDir + "/qiv_zarim.css");
    ASSERT_TRUE(publish());
    EXPECT_EQ(reporter.messages, std::vector<std::string>{"info: Данные сохранены!"});
    EXPECT_FALSE(fs::exists(pics("qiv_zarim.css")));
    EXPECT_TRUE(fs::exists(pics("zarm_photo.js")));
}

// Each failure shows one error naming the file, keeps what earlier steps wrote and runs no
// later step.
TEST_F(PublisherTest, FailureStopsAtItsStepAndNamesTheFile) {
    // One failure setup, the text its error must contain, and the outputs that must or must not be
    // regular files afterwards.
    struct Case {
        const char* name;
        std::function<void(Workspace&)> arrange;
        std::string namedInError;         // empty: only an error is expected
        std::vector<const char*> written; // outputs that must exist afterwards
        std::vector<const char*> notWritten;
    };
    // Taken together, the cases give the step order: map, attribute file, page template, page,
    // script template, grid count, script, style sheet.
    const std::vector<Case> cases = {
        {"page template missing",
         [](Workspace& t) { fs::remove(t.options.templateDir + "/index.html"); },
         "/index.html",
         {"photo.map", "photo.zarm"},
         {"photo.html", "zarm_photo.js", "qiv_zarim.css"}},
        {"script template missing",
         [](Workspace& t) { fs::remove(t.options.templateDir + "/index.js"); },
         "/index.js",
         {"photo.html"},
         {"zarm_photo.js", "qiv_zarim.css"}},
        {"script template not decodable",
         [](Workspace& t) { t.writeTemplate("index.js", std::string("\xFF\xFE", 2) + "x"); },
         "/index.js",
         {"photo.html"},
         {"zarm_photo.js"}},
        {"page cannot be created",
         [](Workspace& t) { fs::create_directory(t.pics("photo.html")); },
         "photo.html",
         {"photo.zarm"},
         {"zarm_photo.js", "qiv_zarim.css"}},
        {"script cannot be created",
         [](Workspace& t) { fs::create_directory(t.pics("zarm_photo.js")); },
         "zarm_photo.js",
         {"photo.html"},
         {"qiv_zarim.css"}},
        {"attribute file cannot be created",
         [](Workspace& t) { fs::create_directory(t.pics("photo.zarm")); },
         "photo.zarm",
         {"photo.map"},
         {"photo.html"}},
        {"map file cannot be created",
         [](Workspace& t) { fs::create_directory(t.pics("photo.map")); },
         "photo.map",
         {},
         {"photo.zarm", "photo.html"}},
        {"grid count is not a number",
         [](Workspace& t) { t.options.effect.mm = "abc"; },
         "\"abc\"",
         {"photo.html"},
         {"zarm_photo.js", "qiv_zarim.css"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own workspace, because a case leaves a directory or a removed
        // template behind.
        Workspace t;
        bool mediaRan = false;
        // The assignment both sets the flag and returns true, so a media pass that was reached
        // would count as succeeding.
        t.hooks.mediaPass = [&](publish::PublishReporter&, const publish::CopyWork&) {
            return mediaRan = true;
        };
        c.arrange(t);
        EXPECT_FALSE(t.publish());
        // Exactly one message, and it is the error: no saved message and no info reports come with
        // it.
        ASSERT_EQ(t.reporter.messages.size(), 1u);
        // An rfind starting at position 0 checks whether the message begins with "error: ".
        EXPECT_EQ(t.reporter.messages[0].rfind("error: ", 0), 0u) << t.reporter.messages[0];
        EXPECT_NE(t.reporter.messages[0].find(c.namedInError), std::string::npos)
            << t.reporter.messages[0];
        EXPECT_FALSE(mediaRan);
        for (const char* name : c.written)
            EXPECT_TRUE(fs::is_regular_file(t.pics(name))) << name;
        for (const char* name : c.notWritten)
            EXPECT_FALSE(fs::is_regular_file(t.pics(name))) << name;
    }
}

// Files listed in unreadableFiles are moved aside before being overwritten. The copy is named with
// .unreadable, or with the next free numeric suffix when that name is taken, as with
// photo.zarm.unreadable.2 below.
TEST_F(PublisherTest, UnreadableProjectFilesAreKeptBesideThePicture) {
    // What opening found damaged: a map from a newer program, an attribute file cut short.
    const std::string map = pics("photo.map"), attrs = pics("photo.zarm");
    writeFile(map, "QZMAP v9 damaged\x01\x02");
    writeFile(attrs, "half a line");
    // Takes the first backup name, so the damaged attribute file must move to the .2 name.
    writeFile(pics("photo.zarm.unreadable"), "kept last time");
    state.unreadableFiles = {map, attrs};

    // The message, if any, is printed on failure to show why publish refused.
    ASSERT_TRUE(publish()) << reporter.messages[0];
    EXPECT_EQ(readFile(pics("photo.map.unreadable")), "QZMAP v9 damaged\x01\x02");
    EXPECT_EQ(readFile(pics("photo.zarm.unreadable")), "kept last time");
    EXPECT_EQ(readFile(pics("photo.zarm.unreadable.2")), "half a line");
    // The list is emptied after a successful save, so the next save does not move the new files
    // aside.
    EXPECT_TRUE(state.unreadableFiles.empty());
    // The new files are the project's own and read back.
    common::Raster back;
    ASSERT_TRUE(project::readMapFile(map, back));
    EXPECT_EQ(back, state.colorMap);

    // Saved once, the files are the project's: later saves overwrite them as usual.
    ASSERT_TRUE(publish());
    EXPECT_FALSE(fs::exists(pics("photo.map.unreadable.2")));
    EXPECT_FALSE(fs::exists(pics("photo.zarm.unreadable.3")));
}

TEST_F(PublisherTest, AFileReadNormallyIsOverwrittenWithoutACopy) {
    ASSERT_TRUE(publish());
    ASSERT_TRUE(publish());
    for (const char* name : {"photo.map.unreadable", "photo.zarm.unreadable"})
        EXPECT_FALSE(fs::exists(pics(name))) << name;
}

// The disk limit applies only inside the block, so a failed save must leave the earlier files
// complete rather than truncated.
TEST_F(PublisherTest, AFullDiskLeavesTheOldProjectFilesWhole) {
    ASSERT_TRUE(publish());
    const std::string oldMap = readFile(pics("photo.map"));
    const std::string oldAttrs = readFile(pics("photo.zarm"));
    // A different map and a 4000-character hint make the new files different from the saved ones.
    state.colorMap.fill(project::paletteColors[5]);
    state.myAttrs.rowCount = 1;
    state.myAttrs.set(project::hint, 0, 0, std::string(4000, 'x'));
    struct Case {
        const char* name;
        // A file size cap of this many bytes, applied while the FileSizeLimit object is alive.
        rlim_t limit;
        const char* namedInError;
    };
    // A cap of 20 bytes fails on the map; the cap of oldMap.size() plus 100 lets the map through
    // but is too small for the enlarged attribute file.
    for (const Case& c : {Case{"map write fails", 20, "photo.map"},
                          Case{"attribute write fails", oldMap.size() + 100, "photo.zarm"}}) {
        SCOPED_TRACE(c.name);
        reporter.messages.clear();
        bool ok = true;
        {
            testing_support::FileSizeLimit limit(c.limit);
            ok = publish();
        }
        EXPECT_FALSE(ok);
        ASSERT_FALSE(reporter.messages.empty());
        EXPECT_NE(reporter.messages.back().find(c.namedInError), std::string::npos)
            << reporter.messages.back();
        // The old map is checked only in the first case, because in the second case the new map
        // may already have been written.
        if (std::string(c.namedInError) == "photo.map") {
            EXPECT_EQ(readFile(pics("photo.map")), oldMap);
        }
        // In both cases the attribute file still holds the earlier save's contents.
        EXPECT_EQ(readFile(pics("photo.zarm")), oldAttrs);
    }
}

} // namespace
