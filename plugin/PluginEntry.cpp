// The plugin's entry: one command line in, one result file out.
#include "plugin/Quillhaven.h"
#include "plugin/getChannelInfo.h"
#include "plugin/getChannelList.h"
#include "plugin/getEPGSearch.h"
#include "plugin/getImageInfo.h"
#include "plugin/getTelnetExecute.h"
#include "plugin/getVideoInfo.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char *const commandFile = "/tmp/quillhavenConfig";
const char *const resultFile = "/tmp/quillhaven";

// The first line of the command file, without its line feed; empty when there is none.
eString readCommandLine()
{
    eString line;
    FILE *file = std::fopen(receiverPath(commandFile).c_str(), "rb");
    if (!file)
        return line;
    for (int c; (c = std::fgetc(file)) != EOF && c != '\n';)
        line += static_cast<char>(c);
    std::fclose(file);
    return line;
}

eString runTelnetExecute(const eString &command)
{
    auto runner = std::make_unique<getTelnetExecute>(command);
    runner->show();
    runner->exec();
    eString output = runner->getData();
    runner->hide();
    return output;
}

eString getTVAll(const eString &options)
{
    return eString(xmlHeader) + "<getTVAll>\n" + getImageInfo().getData() +
           getChannelInfo().getData(options) + getChannelList().getData(options) + "</getTVAll>";
}

// Only the keyword before the first "?" chooses the command, so text inside the options (a search
// text, a broadcast title) can never start another one.
eString runCommand(const eString &line)
{
    const std::size_t question = line.find('?');
    const eString keyword = line.substr(0, question);
    const eString options = question == eString::npos ? eString() : eString(line.substr(question + 1));

    if (line == "getImageInfo")
        return xmlHeader + getImageInfo().getData();
    if (keyword == "getChannelInfo")
        return xmlHeader + getChannelInfo().getData(options);
    if (keyword == "getChannelList")
        return xmlHeader + getChannelList().getData(options);
    if (keyword == "getTelnetExecute")
        return runTelnetExecute(options);
    if (keyword == "getTVAll")
        return getTVAll(options);
    if (keyword == "getVideoInfo")
        return getVideoInfo().getData(options);
    if (keyword == "getEPGSearch")
        return getEPGSearch().getData(options);
    return eString();
}

// Created or truncated; a symbolic link in its place is not followed, and then nothing is written.
void writeResult(const eString &result)
{
    const int fd =
        ::open(receiverPath(resultFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    for (std::size_t written = 0; written < result.size();) {
        const ssize_t n = ::write(fd, result.data() + written, result.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace

extern "C" int plugin_exec(PluginParam *)
{
    eString result;
    try {
        const eString line = readCommandLine();
        if (!line.empty())
            result = runCommand(line);
    } catch (...) {
        // The firmware must never see a failure; an empty result tells the PC side.
        result.clear();
    }
    writeResult(result);
    ::unlink(receiverPath(commandFile).c_str());
    return 0;
}

int ConnectQuillhaven()
{
    const eString settings = "/var/etc/quillhaven.conf";
    const eString ip = getAttribute(settings, "ip");
    const eString port = getAttribute(settings, "port");
    if (ip.empty() || port.empty())
        return -1;
    const int portNumber = std::atoi(port.c_str());
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::inet_addr(ip.c_str());
    address.sin_port = htons(static_cast<uint16_t>(portNumber));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int SentoResultToQuillhaven(int socket, eString text)
{
    if (socket == -1)
        return 1;
    // MSG_NOSIGNAL: a peer that has gone away must not end the firmware process with SIGPIPE.
    return ::send(socket, text.c_str(), std::strlen(text.c_str()), MSG_NOSIGNAL) < 0 ? 1 : 0;
}
