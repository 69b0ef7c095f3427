#pragma once
// Recording engines in both players of a main window: live TV asks them as it asks libVLC, and a
// test reads what it asked (a stop, a new stream) and raises their states itself.
#include "mainwindow/frmQuillhavenSuite.h"
#include "platform/player/VLCPlugin.h"
#include "tests/platform/player/RecordingPlayerBackend.h"

#include <memory>

namespace livetvtest {

struct RecordingEngines
{
    playertest::RecordingPlayerBackend *tv = nullptr;
    playertest::RecordingPlayerBackend *radio = nullptr;
};

// Puts them in place of the players' engines, with nothing asked of them yet.
inline RecordingEngines installRecordingEngines(qhs::frmQuillhavenSuite &form)
{
    auto tv = std::make_unique<playertest::RecordingPlayerBackend>();
    auto radio = std::make_unique<playertest::RecordingPlayerBackend>();
    const RecordingEngines engines{tv.get(), radio.get()};
    form.VLCPlugin1->setBackend(std::move(tv));
    form.VLCPlugin2->setBackend(std::move(radio));
    engines.tv->calls.clear();
    engines.radio->calls.clear();
    return engines;
}

} // namespace livetvtest
