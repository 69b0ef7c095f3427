#pragma once
// Which language files are opened while it watches. A language's texts are read from its file at
// the first look-up of a text in that language, so an open tells that a text was looked up, on
// whatever thread: a test switches the language without a look-up and then sees whether work on
// another thread looked one up (a data race with the window's language change).
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace testsupport {

class LanguageReads
{
public:
    // Copies the languages into a folder of its own, points the program at it (QHS_LANGUAGES_DIR)
    // and watches it.
    LanguageReads() : m_before(qgetenv("QHS_LANGUAGES_DIR"))
    {
        const QDir languages(sourceDir() + QStringLiteral("/languages"));
        for (const QString &name : languages.entryList({QStringLiteral("*.lang")}, QDir::Files))
            EXPECT_TRUE(QFile::copy(languages.filePath(name), m_folder.filePath(name))) << qPrintable(name);
        qputenv("QHS_LANGUAGES_DIR", QFile::encodeName(m_folder.path()));
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(::inotify_add_watch(m_fd, QFile::encodeName(m_folder.path()).constData(), IN_OPEN), 0);
    }
    ~LanguageReads()
    {
        ::close(m_fd);
        qputenv("QHS_LANGUAGES_DIR", m_before);
    }
    LanguageReads(const LanguageReads &) = delete;
    LanguageReads &operator=(const LanguageReads &) = delete;

    // The language files opened since the last call, by name.
    QStringList opened()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t size; (size = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(at);
                if (event->len > 0)
                    names << QString::fromLocal8Bit(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    QByteArray m_before;
    QTemporaryDir m_folder;
    int m_fd = -1;
};

} // namespace testsupport
