#include "platform/player/FirstPictureHold.h"

namespace qhs::player {

FirstPictureHold::FirstPictureHold(std::chrono::milliseconds length) : m_length(length) {}

void FirstPictureHold::Arm()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = true;
}

bool FirstPictureHold::OutputsReported(int outputs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // An output reported while stopping may be the old media's; the new one's is still to come.
    if (outputs <= 0 || !m_armed || m_stopping)
        return false;
    m_armed = false;
    m_ends.wait_for(lock, m_length, [this] { return m_stopping; });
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
