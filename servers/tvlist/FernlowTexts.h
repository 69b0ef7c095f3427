#pragma once
// Numbers of the language texts the TV-list server raises.
#include <QtGlobal>

namespace qhs::fernlow {

constexpr qint16 TextUpdateCheck = 2000;
constexpr qint16 TextBoxStatus = 2001;
constexpr qint16 TextDone = 2002;
constexpr qint16 TextStreamInfo = 2003;
constexpr qint16 TextLoginRefused = 2004;
constexpr qint16 TextNoAnswer = 2005;
constexpr qint16 TextAudioChannels = 2006;
constexpr qint16 TextZapPage = 2007;
constexpr qint16 TextSwitching = 2008;
constexpr qint16 TextChannelEPG = 2009;
constexpr qint16 TextPageMissing = 2010;
constexpr qint16 TextSearchStart = 2011;
constexpr qint16 TextSearchEnd = 2012;
// Failures the server reports that have no text of their own otherwise.
constexpr qint16 TextAnswerUnreadable = 2013;
constexpr qint16 TextPluginTransferFailed = 2014;
constexpr qint16 TextPluginBusy = 2015;

} // namespace qhs::fernlow
