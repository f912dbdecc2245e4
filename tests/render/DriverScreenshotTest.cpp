// The driver's screenshot command: a PNG of the frame, of the screen's size, or an error that
// names the file.
#include <gtest/gtest.h>

#include <filesystem>

#include <stb/stb_image.h>

#include "app/GameHost.h"
#include "app/driver/Driver.h"

namespace {

// Sends JSON command lines to a headless GameHost and inspects the file that the screenshot
// command leaves. The fixture gives each test a temporary folder and removes it afterwards. Run
// opens and launches the host, feeds the lines in order to one Driver, closes the host and returns
// the last reply only, so the screenshot has to be the last line. ReadPngSize then compares the
// file itself with what the reply claims.
struct PngSize {
    int width = 0, height = 0;
};
PngSize ReadPngSize(const std::string& path) {
    PngSize s;
    int channels = 0;
    // Reads only the image's header. A missing or unreadable file gives 0 by 0, which fails the
    // size checks.
    if (!stbi_info(path.c_str(), &s.width, &s.height, &channels)) return {};
    return s;
}

class DriverScreenshot : public ::testing::Test {
protected:
    std::filesystem::path out;
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/chainbreak-shot-XXXXXX";
        out = mkdtemp(tmpl);
    }
    void TearDown() override { std::filesystem::remove_all(out); }
    // A headless host on the game's own content, as `chainbreak --drive` builds it.
    nlohmann::json Run(app::GameHost& host, int width, int height, const std::vector<std::string>& lines) {
        engine::ScreenOptions screen;
        screen.display.headless = true;
        screen.display.width = width;
        screen.display.height = height;
        host.ConfigureScreen(screen);
        auto opened = host.Open(CHAINBREAK_SOURCE_CONTENT, "", true);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns JSON.
        EXPECT_TRUE(opened.ok) << opened.error;
        EXPECT_TRUE(host.Launch(0).ok());
        app::Driver driver(host, 0);
        nlohmann::json last;
        for (const auto& l : lines) last = driver.HandleLine(l);
        host.Close();
        return last;
    }
};

TEST_F(DriverScreenshot, WritesAPngOfTheScreensSize) {
    std::string file = (out / "boot.png").string();
    app::GameHost host;
    auto reply = Run(host, 270, 480, {R"({"cmd":"load","scene":"Boot"})", R"({"cmd":"screenshot","file":")" + file + R"("})"});
    // A machine that cannot draw skips the test; any other error falls through and fails below
    // with the whole reply.
    if (!reply["ok"].get<bool>() && reply["error"].get<std::string>().find("nothing can be drawn") != std::string::npos)
        GTEST_SKIP() << reply["error"];
    ASSERT_TRUE(reply["ok"].get<bool>()) << reply.dump();
    EXPECT_EQ(reply["width"], 270);
    EXPECT_EQ(reply["height"], 480);
    PngSize s = ReadPngSize(file);
    EXPECT_EQ(s.width, 270);
    EXPECT_EQ(s.height, 480);
}

TEST_F(DriverScreenshot, AFileThatCannotBeWrittenIsNamedInTheError) {
    // The folder in the middle is never created, so the file cannot be opened for writing.
    std::string file = (out / "no such folder" / "shot.png").string();
    app::GameHost host;
    auto reply = Run(host, 108, 192, {R"({"cmd":"load","scene":"Boot"})", R"({"cmd":"screenshot","file":")" + file + R"("})"});
    EXPECT_FALSE(reply["ok"].get<bool>());
    EXPECT_NE(reply["error"].get<std::string>().find(file), std::string::npos) << reply.dump();
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
