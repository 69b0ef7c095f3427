#pragma once
// What live TV needs without a widget: the options of the TV player, the radio player's sound
// visualisation variables, and the stream address read from the receiver's /video.m3u answer.
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <utility>

namespace qhs::LiveTVStream {

// The radio player's options: the receiver's stream is a transport stream, and naming its
// demultiplexer spares the engine loading every other one to probe the stream (megabytes of
// libraries that would stay mapped while the program runs). Files the player opens elsewhere are
// probed as before.
QStringList RadioOptions();

// The TV player's options: the radio's, ":audio-track=" with the chosen list index only when the
// receiver offers two or more audio tracks, then deinterlacing. Never a repeat: a live stream is not
// seeked.
QStringList TVOptions(int audioTrackCount, int chosenAudioIndex);

// The player variables (name, value) of a RadioVisual setting, in the order they are set;
// none for 0 or less and for more than 4.
QList<std::pair<QString, QString>> RadioVisualVariables(qint16 radioVisual);

// True when the answer names a service without video yet (",ffff", any case): ask once more.
bool NeedsSecondRequest(const QString &answer);

struct StreamAddress
{
    enum Result { Play, LoginRefused, Unreadable };
    Result result = Unreadable;
    QString address; // for Play: the stream at the profile's host
};

// Reads a non-empty /video.m3u answer. The address names the receiver's own network address,
// which need not be how this PC reaches it, so the profile's host takes its place (the stream's
// port and path stay). Only a single "http://" line is played; "Error 401" is a refused login.
StreamAddress ReadStreamAddress(const QString &answer, const QString &profileAddress);

} // namespace qhs::LiveTVStream
