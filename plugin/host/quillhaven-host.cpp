// Stands in for the receiver's plugin loader: sets up the host firmware, loads the plugin library
// and calls its entry once.
#include "plugin/Quillhaven.h"
#include "plugin/firmware/HostFirmware.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <exception>
#include <filesystem>
#include <string>

namespace {

// Exit codes: 0 after the entry returns, 1 from fail, 2 for a wrong command line.
const char *const usage =
    "Usage: quillhaven-host ROOT [--library PATH] [--data FILE]\n"
    "\n"
    "Runs the receiver plugin once, as the receiver's /cgi-bin/startPlugin page does.\n"
    "\n"
    "  ROOT            folder that stands for the receiver's file system: the plugin reads\n"
    "                  ROOT/tmp/quillhavenConfig (the command line), writes ROOT/tmp/quillhaven\n"
    "                  (the result) and removes the command file; ROOT/.version,\n"
    "                  ROOT/etc/image-version, ROOT/proc/version, ROOT/proc/uptime,\n"
    "                  ROOT/var/etc/quillhaven.conf and the .eit files named in a command are\n"
    "                  read from there too\n"
    "  --library PATH  the plugin library (default: ../lib/libquillhaven.so beside this program)\n"
    "  --data FILE     data set of services, lists, EPG events and receiver state (default: none;\n"
    "                  the format is described in plugin/firmware/HostFirmware.h)\n"
    "\n"
    "Exit status 0 when the plugin ran (the page then answers \"OK\"), 1 when it could not be\n"
    "loaded or the data set is wrong, 2 for a wrong command line.\n";

// Resolves the library beside the running binary: /opt/q/bin/quillhaven-host gives
// /opt/q/lib/libquillhaven.so; if /proc/self/exe cannot be read, the relative path is taken from
// the working directory.
std::string defaultLibrary()
{
    std::error_code error;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "../lib/libquillhaven.so";
    return (self.parent_path() / ".." / "lib" / "libquillhaven.so").lexically_normal().string();
}

// Always returns 1, so that callers can return it as the exit status.
int fail(const std::string &message)
{
    std::fprintf(stderr, "quillhaven-host: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    std::string root, library = defaultLibrary(), dataSet;
    // The first argument not starting with a dash is ROOT. A second such argument, an unknown
    // option, or --library or --data without a following value prints the usage and exits with 2.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            return 0;
        }
        if ((arg == "--library" || arg == "--data") && i + 1 < argc) {
            (arg == "--library" ? library : dataSet) = argv[++i];
        } else if (!arg.empty() && arg[0] != '-' && root.empty()) {
            root = arg;
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    if (root.empty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    std::error_code error;
    // The root is checked before configure, so a wrong root never reaches the host firmware.
    if (!std::filesystem::is_directory(root, error))
        return fail("the root folder " + root + " does not exist");

    try {
        // The root is made absolute first; any exception from reading the data set ends with
        // status 1.
        hostfirmware::configure(std::filesystem::absolute(root).string(), dataSet);
    } catch (const std::exception &e) {
        return fail(e.what());
    }

    // RTLD_NOW resolves every symbol at load time, so a library with unresolved symbols fails here
    // rather than during the call.
    void *handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return fail(std::string("cannot load the plugin: ") + ::dlerror());
    // Called through its own type: the entry point takes a PluginParam pointer.
    using Entry = decltype(&plugin_exec);
    auto entry = reinterpret_cast<Entry>(::dlsym(handle, "plugin_exec"));
    if (!entry) {
        ::dlclose(handle);
        return fail("the library " + library + " has no plugin_exec");
    }
    // The plugin gets no parameter block, and the exit status is 0 whatever it did.
    entry(nullptr);
    ::dlclose(handle);
    return 0;
}
