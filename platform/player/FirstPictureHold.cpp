#include "platform/player/FirstPictureHold.h"

#include <utility>

namespace qhs::player {

FirstPictureHold::FirstPictureHold(std::chrono::milliseconds length, Clock clock)
    : m_length(length), m_clock(std::move(clock))
{
}

void FirstPictureHold::Arm()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = true;
    m_heldUntil.reset();
}

bool FirstPictureHold::OutputsReported(int outputs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // An output reported while stopping may be the old media's; the new one's is still to come.
    if (outputs <= 0 || !m_armed || m_stopping)
        return false;
    // Long after the last hold the start's pictures are playing: this is a change mid-stream.
    if (m_heldUntil && m_clock() - *m_heldUntil > AgainWithin) {
        m_armed = false;
        return false;
    }
    m_ends.wait_for(lock, m_length, [this] { return m_stopping; });
    m_heldUntil = m_clock();
    return true;
}

void FirstPictureHold::SetStopping(bool stopping)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = stopping;
    }
    if (stopping)
        m_ends.notify_all();
}

} // namespace qhs::player
