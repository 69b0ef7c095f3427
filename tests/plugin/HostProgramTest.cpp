// The loader program that the simulated receiver's startPlugin page runs.
#include "tests/plugin/PluginFixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <vector>

namespace {

// Holds the host's exit code, or -1, together with its merged stdout and stderr.
struct Outcome
{
    int exitCode;
    std::string output;
};

// Returns an empty string for an unset variable, so a missing directory gives a path that starts
// at the root.
std::string dir(const char *variable)
{
    const char *value = std::getenv(variable);
    return value ? value : "";
}

class HostProgram : public PluginFixture
{
protected:
    // Runs the host through the shell with stderr merged into stdout and reads everything until
    // end of file. The exit code is -1 when popen fails or the process does not exit normally.
    Outcome host(const std::string &arguments)
    {
        const std::string command = "'" + dir("QHS_BIN_DIR") + "/quillhaven-host' " + arguments + " 2>&1";
        Outcome outcome{-1, ""};
        FILE *pipe = ::popen(command.c_str(), "r");
        if (!pipe)
            return outcome;
        char buffer[512];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            outcome.output.append(buffer, n);
        const int status = ::pclose(pipe);
        outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return outcome;
    }

    // Writes the text beside the root as the root's name plus ".dataset". The path is recorded so
    // that TearDown deletes it.
    std::string dataFile(const std::string &text)
    {
        const auto path = root.parent_path() / (root.filename().string() + ".dataset");
        std::ofstream(path, std::ios::binary) << text;
        created.push_back(path);
        return path.string();
    }

    // Deletes the data files before the fixture's own cleanup runs.
    void TearDown() override
    {
        for (const auto &path : created)
            std::filesystem::remove(path);
        PluginFixture::TearDown();
    }

    std::vector<std::filesystem::path> created;
};

TEST_F(HostProgram, RunsThePluginOnTheRootWithTheDataSet)
{
    const std::string ref = "1:0:1:6d66:437:1:c00000:0:0:0:";
    const std::string data =
        dataFile("service\t" + ref +
                 "\tDas Erste\n"
                 "entry\t1:15:fffffffe:12:ffffffff:0:0:0:0:0:\t" +
                 ref +
                 "\n"
                 "event\t" +
                 ref + "\tstart=1000\tduration=60\tname=Tagesschau\textended=Nachrichten\n");
    // The request goes into the config file, and the answer is expected in /tmp/quillhaven under
    // the root.
    writeFile("/tmp/quillhavenConfig", "getEPGSearch?text=tages");
    const Outcome outcome = host("'" + root.string() + "' --data '" + data + "'");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    // On success the host prints nothing.
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(readFile("/tmp/quillhaven"),
              header + "<EPGSearch>\n<service>\n<reference>" + ref +
                  "</reference>\n<name>Das Erste</name>\n<event>\n<text>Tagesschau</text>\n"
                  "<longtext>Nachrichten</longtext>\n<event_start>1000</event_start>\n"
                  "<event_duration>60</event_duration>\n</event>\n</service>\n</EPGSearch>");
    // The host must remove the request file once it has answered.
    EXPECT_FALSE(std::filesystem::exists(hostPath("/tmp/quillhavenConfig")));
}

TEST_F(HostProgram, LoadsTheLibraryGivenOrBesideIt)
{
    writeFile("/proc/version", "Linux\n");
    // First without --library, so the host has to find the library beside itself, then with the
    // library given explicitly.
    for (const std::string &library :
         {std::string(), " --library '" + dir("QHS_LIB_DIR") + "/libquillhaven.so'"}) {
        writeFile("/tmp/quillhavenConfig", "getImageInfo");
        const Outcome outcome = host("'" + root.string() + "'" + library);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
        // The kernel field repeats the /proc/version text written above, trailing newline
        // included. The other fields stay empty.
        EXPECT_EQ(readFile("/tmp/quillhaven"),
                  header + "<ImageInfo>\n<firmware></firmware>\n<creator></creator>\n"
                           "<model></model>\n<kernel>Linux\n</kernel>\n</ImageInfo>\n");
    }
}

TEST_F(HostProgram, DemoDataSetAnswersTheSearch)
{
    // Searching for "tag" must match both Tagesschau and Tagesthemen.
    writeFile("/tmp/quillhavenConfig", "getEPGSearch?text=tag");
    const Outcome outcome =
        host("'" + root.string() + "' --data '" + dir("QHS_SOURCE_DIR") + "/plugin/host/demo.dataset'");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output;
    const std::string result = readFile("/tmp/quillhaven");
    EXPECT_NE(result.find("<name>Das Erste</name>\n<event>\n<text>Tagesschau</text>"), std::string::npos)
        << result;
    EXPECT_NE(result.find("<text>Tagesthemen</text>"), std::string::npos) << result;
}

TEST_F(HostProgram, ReportsWhatIsWrong)
{
    const struct
    {
        std::string arguments;
        int exitCode;
        std::string message;
    } cases[] = {
        {"--help", 0, "Usage: quillhaven-host ROOT [--library PATH] [--data FILE]"},
        {"", 2, "Usage:"},
        {"'" + root.string() + "' --unknown", 2, "Usage:"},
        {"'" + root.string() + "/none'", 1, "does not exist"},
        {"'" + root.string() + "' --library /no/such/lib.so", 1, "cannot load the plugin"},
        {"'" + root.string() + "' --data /no/such/data", 1, "cannot read the data set"},
        {"'" + root.string() + "' --data '" + dataFile("model\tx\nservice\tnot a reference\tName\n") + "'", 1,
         "data set line 2"},
    };
    for (const auto &c : cases) {
        const Outcome outcome = host(c.arguments);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.arguments << "\n" << outcome.output;
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << c.arguments << "\n" << outcome.output;
    }
}

} // namespace
