// A copy of the program reduced to its stored files, driven a line at a time on its standard input:
// it loads the files as the start does, changes profiles, settings, the language and the television
// bar's layout (a band dragged on a bar of its own, the window's file of that bar), saves them as the
// dialogs and the close do (the program's own code), and prints every message it would show.
// Answers: "ok" once a command is done, "message <text>" (line breaks as \n) for each message box,
// "layout <hash>" after a drag: the hash of the layout file as the close would write it.
// "stopat <file>" / "killat <file>" make the next save of that file stop (SIGSTOP) or die (SIGKILL)
// just before its new copy replaces it (or as that copy is made: QHS_STOP_AT_COPY), where it has read
// and merged the file already.
#include "core/helpers/mdLanguage.h"
#include "core/profiles/cProfileSettings.h"
#include "core/settings/ProgramState.h"
#include "core/settings/StoredFileWriteQueue.h"
#include "core/settings/mdSettings.h"
#include "core/update/mdUpdateCheck.h"
#include "mainwindow/BarLayoutFile.h"
#include "mainwindow/ClosingSaves.h"
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/ui/ReBar.h"
#include "tests/support/StoredAsTheProgram.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace qhs;

// The file whose next replace stops or kills this process, and the signal.
std::atomic<int> armedSignal{0};
char armedName[256];
// The start of the names of that file's new copies: ".qhs-", 12 hex digits of the name's hash, '-'.
char armedCopyPrefix[32];

void atReplace(const char *newName)
{
    static const bool atCopy = qEnvironmentVariableIsSet("QHS_STOP_AT_COPY");
    if (atCopy && newName != armedName)
        return;
    const int sig = armedSignal.load();
    if (sig == 0 || newName == nullptr)
        return;
    const char *base = std::strrchr(newName, '/');
    base = base ? base + 1 : newName;
    if (std::strcmp(base, armedName) != 0)
        return;
    armedSignal = 0;
    std::fputs("replacing\n", stdout);
    std::fflush(stdout);
    ::raise(sig);
}

void say(const std::string &line)
{
    std::cout << line << std::endl;
}

// Every message box is printed and answered.
// Every message box is printed and answered; an error report is a failure, and another dialog (the
// language chooser of a first start) is taken as it stands.
void answerMessages()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool())
            continue;
        dialog->setProperty("answered", true);
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QString text = box ? box->text() : QLatin1String(dialog->metaObject()->className());
        for (QLabel *label : box ? QList<QLabel *>() : dialog->findChildren<QLabel *>())
            text += QLatin1Char(' ') + label->text();
        const bool error = !box && text.contains(QLatin1String("frmError"));
        say((box     ? "message "
             : error ? "failed "
                     : "dialog ") +
            text.replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString());
        QTimer::singleShot(0, dialog, [dialog] { dialog->done(QDialog::Accepted); });
    }
}

qint16 &setting(const QString &name)
{
    static const std::map<QString, qint16 cUserSettings::*> fields = {
        {QStringLiteral("Vol1"), &cUserSettings::Vol1},
        {QStringLiteral("Vol2"), &cUserSettings::Vol2},
        {QStringLiteral("EPGEntries"), &cUserSettings::EPGEntries},
        {QStringLiteral("AutoRefreshTime"), &cUserSettings::AutoRefreshTime},
    };
    return UserSettings.*fields.at(name);
}

// The television bar as the window builds it from VLCBar.xml, without the window.
struct TvBar
{
    QWidget parent;
    ui::ReBar *bar = new ui::ReBar(&parent);
    BarLayoutFile file{QStringLiteral("VLCBar.xml")};

    // As the window's load does.
    TvBar()
    {
        parent.resize(640, 90);
        file.Watch(bar);
        std::optional<ui::ReBar::Layout> layout = file.Read();
        if (!layout)
            layout = ui::ReBar::ParseLayout(frmQuillhavenSuite::DefaultVLCBarLayout);
        const QStringList keys{QStringLiteral("SubChannelsBar"), QStringLiteral("Audiobar"),
                               QStringLiteral("Toolbar1")};
        auto *toolbar = new QWidget(&parent);
        toolbar->resize(260, 22);
        bar->CreateRebar(&parent);
        bar->RestoreLayout(*layout, keys, {new QComboBox(&parent), new QComboBox(&parent), toolbar});
        int place = 0;
        for (const int width : {150, 150, 260}) {
            const int index = bar->BandIndexForKey(keys.at(place++));
            bar->SetBandChildMinWidth(index, width);
            bar->SetBandChildIdealWidth(index, width);
        }
        bar->RebarSize();
        parent.show();
    }

    // The user drags band `index` by its grip; the bar ends the drag as it does for the mouse.
    void drag(int index, const QPoint &by)
    {
        const QRect band = bar->BandRect(index);
        const QPoint grip(band.left() + 2, band.top() + 5);
        const auto send = [this](QEvent::Type type, const QPoint &at, Qt::MouseButton button) {
            QMouseEvent event(type, QPointF(at), bar->mapToGlobal(QPointF(at)), button, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(bar, &event);
        };
        send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
        send(QEvent::MouseMove, grip + by, Qt::NoButton);
        send(QEvent::MouseButtonRelease, grip + by, Qt::LeftButton);
    }

    QByteArray hash() const
    {
        return QCryptographicHash::hash(ClosingSaves::LayoutFile(bar->GetLayout(), file.FileName()).bytes,
                                        QCryptographicHash::Sha1)
            .toHex();
    }
};

std::unique_ptr<TvBar> tvBar;

qint16 indexOf(const QString &name)
{
    for (qint16 i = 1; i <= ProfileList->Count(); ++i)
        if (ProfileList->Item(i)->ProfileName == name)
            return i;
    throw std::runtime_error("no profile " + name.toStdString());
}

void run(const QStringList &words)
{
    const QString &command = words.at(0);
    if (command == QLatin1String("start")) {
        mdLanguage::LoadLanguage();
        mdSettings::Properties_Load();
        ProfileList = std::make_shared<cProfileSettings>();
        ProfileList->LoadProfiles();
        tvBar = std::make_unique<TvBar>();
    } else if (command == QLatin1String("drag")) {
        tvBar->drag(words.at(1).toInt(), QPoint(words.at(2).toInt(), words.at(3).toInt()));
        say("layout " + tvBar->hash().toStdString());
    } else if (command == QLatin1String("set")) {
        setting(words.at(1)) = qint16(words.at(2).toShort());
    } else if (command == QLatin1String("language")) {
        LanguageId = words.at(1);
        testsupport::storeLanguage();
    } else if (command == QLatin1String("add")) {
        ProfileList->Add(words.at(1), words.at(2), QStringLiteral("root"), words.at(3), QStringLiteral("23"),
                         QStringLiteral("80"));
    } else if (command == QLatin1String("rename")) {
        ProfileList->Item(indexOf(words.at(1)))->ProfileName = words.at(2);
    } else if (command == QLatin1String("edit")) {
        const auto profile = ProfileList->Item(indexOf(words.at(1)));
        profile->IP = words.at(2);
        profile->Passwort = words.at(3);
    } else if (command == QLatin1String("remove")) {
        // As the profiles dialog removes one.
        const qint32 deleted = indexOf(words.at(1));
        ProfileList->Remove(deleted);
        qint32 active = ProfileList->Active();
        if (deleted <= active)
            --active;
        ProfileList->setActive(qint16(std::clamp<qint32>(active, 1, ProfileList->Count())));
    } else if (command == QLatin1String("choose")) {
        ProfileList->setActive(indexOf(words.at(1)));
    } else if (command == QLatin1String("saveprofiles")) {
        testsupport::storeProfiles();
    } else if (command == QLatin1String("decline")) {
        StoredFileWriteQueue::Add(qApp, [guid = words.at(1)] {
            const StoredFileError error =
                mdUpdateCheck::AppendDeclinedUpdate(mdUpdateCheck::FilePath(), guid);
            return !error ? StoredFileWriteQueue::Report()
                          : [error] { say("message " + StoredFileMessage(error).toStdString()); };
        });
        StoredFileWriteQueue::WaitUntilWritten();
    } else if (command == QLatin1String("stopat") || command == QLatin1String("killat")) {
        std::snprintf(armedName, sizeof armedName, "%s", words.at(1).toUtf8().constData());
        std::snprintf(armedCopyPrefix, sizeof armedCopyPrefix, ".qhs-%s-",
                      QCryptographicHash::hash(words.at(1).toUtf8(), QCryptographicHash::Sha256)
                          .toHex()
                          .left(12)
                          .constData());
        armedSignal = command == QLatin1String("stopat") ? SIGSTOP : SIGKILL;
    } else if (command == QLatin1String("close")) {
        // As the window's close: its layouts, then the settings files.
        std::vector<StoredFileWorker::File> layouts;
        if (std::optional<StoredFileWorker::File> layout = tvBar->file.Closing(*tvBar->bar))
            layouts.push_back(std::move(*layout));
        ClosingSaves::Start(std::move(layouts), 0, nullptr);
        ClosingSaves::Finish(nullptr);
    } else {
        throw std::runtime_error("unknown command " + command.toStdString());
    }
    // The reports of the queue's writes come to this thread.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// A stored file's new copy as it is made, after the file was read and merged: where the file system
// offers no exchange (QHS_STOP_AT_COPY), an armed save stops or dies here, as the look at the file
// just before the rename follows at once.
extern "C" int openat(int dirfd, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, mode_t);
        va_end(args);
    }
    static const bool atCopy = qEnvironmentVariableIsSet("QHS_STOP_AT_COPY");
    if (atCopy && (flags & O_CREAT) && armedSignal.load() != 0 &&
        std::strncmp(path, armedCopyPrefix, std::strlen(armedCopyPrefix)) == 0)
        atReplace(armedName);
    using Open = int (*)(int, const char *, int, ...);
    static const auto next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "openat"));
    return next(dirfd, path, flags, mode);
}

// The replace of a stored file's new copy, seen before the C library does it.
extern "C" int renameat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath)
{
    atReplace(newpath);
    using Rename = int (*)(int, const char *, int, const char *);
    static const auto next = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat"));
    return next(olddirfd, oldpath, newdirfd, newpath);
}

// A file set aside as damaged is made anew by a link of the new copy under its name: that is its replace.
extern "C" int linkat(int olddirfd, const char *oldpath, int newdirfd, const char *newpath, int flags)
{
    atReplace(newpath);
    using Link = int (*)(int, const char *, int, const char *, int);
    static const auto next = reinterpret_cast<Link>(::dlsym(RTLD_NEXT, "linkat"));
    return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

extern "C" int renameat2(int olddirfd, const char *oldpath, int newdirfd, const char *newpath,
                         unsigned int flags)
{
    if ((flags & RENAME_NOREPLACE) == 0)
        atReplace(newpath);
    using Rename = int (*)(int, const char *, int, const char *, unsigned int);
    static const auto next = reinterpret_cast<Rename>(::dlsym(RTLD_NEXT, "renameat2"));
    return next(olddirfd, oldpath, newdirfd, newpath, flags);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, answerMessages);
    answerer.start(10);
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        try {
            run(words);
        } catch (const std::exception &e) {
            say(std::string("failed ") + e.what());
        }
        say("ok");
        if (words.at(0) == QLatin1String("close"))
            break;
    }
    StoredFileWriteQueue::WaitUntilWritten();
    // Its widgets go before the application does.
    tvBar.reset();
    return 0;
}
