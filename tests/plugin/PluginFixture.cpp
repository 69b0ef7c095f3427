/*
 * Gives each plugin test its own temporary folder as the receiver's root. SetUp makes the folder
 * and points the host firmware at it, and TearDown points the firmware away and removes the
 * folder. hostPath maps receiver paths such as /tmp/quillhaven into that folder, and writeFile and
 * readFile go through it. run does one plugin call: it writes /tmp/quillhavenConfig, calls
 * plugin_exec and returns the bytes of /tmp/quillhaven.
 */
#include "tests/plugin/PluginFixture.h"

#include "plugin/Quillhaven.h"
#include "plugin/firmware/HostFirmware.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

void PluginFixture::SetUp()
{
    // Times in the documents are local times; make them predictable.
    setenv("TZ", "UTC", 1);
    // tzset makes the C library read TZ again, so local time in this process is UTC from here on.
    tzset();
    std::string pattern = (std::filesystem::temp_directory_path() / "qhs-plugin-XXXXXX").string();
    // mkdtemp fills in the XXXXXX inside pattern's own buffer, so on success pattern names the
    // folder it made. On failure the ASSERT leaves SetUp before root is set.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    // The receiver's /tmp, where run puts the command file and looks for the result file.
    std::filesystem::create_directories(root / "tmp");
    hostfirmware::configure(root.string(), "");
}

void PluginFixture::TearDown()
{
    // Empty paths, so the firmware no longer names the folder removed below.
    hostfirmware::configure("", "");
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing during teardown.
    std::filesystem::remove_all(root, ignored);
}

void PluginFixture::dataSet(const std::string &text)
{
    hostfirmware::configureFromText(root.string(), text);
}

std::filesystem::path PluginFixture::hostPath(const std::string &receiverPath) const
{
    // relative_path drops the leading "/", so "/tmp/x" becomes root/tmp/x; appending an absolute
    // path would replace root altogether.
    return root / std::filesystem::path(receiverPath).relative_path();
}

void PluginFixture::writeFile(const std::string &receiverPath, const std::string &bytes)
{
    const auto path = hostPath(receiverPath);
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string PluginFixture::readFile(const std::string &receiverPath) const
{
    std::ifstream file(hostPath(receiverPath), std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string PluginFixture::run(const std::string &commandFile)
{
    writeFile("/tmp/quillhavenConfig", commandFile);
    EXPECT_EQ(plugin_exec(nullptr), 0);
    EXPECT_FALSE(std::filesystem::exists(hostPath("/tmp/quillhavenConfig"))) << "command file left behind";
    EXPECT_TRUE(std::filesystem::is_regular_file(hostPath("/tmp/quillhaven"))) << "no result file";
    return readFile("/tmp/quillhaven");
}
