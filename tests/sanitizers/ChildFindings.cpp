// Linked into every test of the sanitizer build. The programs a test starts (the servers, their
// spares, the program on a virtual display) write their sanitizer reports into a folder of this
// test process instead of standard error: a server's leak found at its end, after its client let it
// go, reaches no one else. Once the test's own code is done (its application and with it every
// spare has ended), a report there is printed and ends the test red.
#include <sanitizer/common_interface_defs.h>
#include <sanitizer/lsan_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string &findingsFolder()
{
    static std::string folder;
    return folder;
}

std::string readFile(const std::string &path)
{
    std::string text;
    if (FILE *file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    return text;
}

// A report, not a warning the runtime prints on its way (those go to the log as well).
bool isFinding(const std::string &report)
{
    return report.find("ERROR: AddressSanitizer") != std::string::npos ||
           report.find("ERROR: LeakSanitizer") != std::string::npos ||
           report.find("runtime error:") != std::string::npos;
}

void checkChildFindings()
{
    const std::string &folder = findingsFolder();
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = folder + "/" + entry->d_name;
        const std::string report = readFile(path);
        if (isFinding(report)) {
            found = true;
            std::fprintf(stderr, "\nA program this test started reported (%s):\n%s\n", entry->d_name,
                         report.c_str());
        }
        ::unlink(path.c_str());
    }
    ::closedir(dir);
    ::rmdir(folder.c_str());
    if (!found)
        return;
    // The test's own leak check would run after this; it runs now, and the test ends red.
    std::fflush(stdout);
    std::fflush(stderr);
    __lsan_do_leak_check();
    ::_exit(1);
}

// The options are read by each program when it starts: this process keeps writing to standard
// error, the programs it starts write into the folder.
[[maybe_unused]] const bool collecting = [] {
    // A test started by another (its own program as a child, or itself again under xvfb-run)
    // inherits the folder of the one that started it: its own reports go to standard error, where
    // the test that runs it reads them.
    __sanitizer_set_report_path("stderr");
    // In the build folder under ctest: a test that ends without its exit handlers (killed, or
    // ending at once through _exit on purpose) leaves its empty folder there, not in /tmp.
    const char *root = std::getenv("QHS_FINDINGS_DIR");
    if (!root || !*root)
        root = std::getenv("TMPDIR");
    if (!root || !*root)
        root = "/tmp";
    ::mkdir(root, 0700);
    std::string pattern = std::string(root) + "/qhs-findings-" + program_invocation_short_name + "-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        return false;
    findingsFolder() = pattern;
    const char *options = std::getenv("ASAN_OPTIONS");
    std::string childOptions = options ? options : "";
    if (!childOptions.empty())
        childOptions += ':';
    childOptions += "log_path=" + pattern + "/finding";
    ::setenv("ASAN_OPTIONS", childOptions.c_str(), 1);
    std::atexit(checkChildFindings);
    return true;
}();

} // namespace
