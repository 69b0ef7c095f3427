#pragma once
// Holds back the first picture of a start or a channel change: the engine's thread that opened the
// picture output waits a while before it hands the picture over, so the output has placed its picture
// in the window by then. The engine may open the output again at once, before any picture, for
// pictures of another kind (a hardware decoder it tried and that failed): that output is held as well.
// An output made again later (a format change mid-stream) is not held. A stop ends a hold at once.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace qhs::player {

class FirstPictureHold
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // An output reported this soon after a hold ended is the same start's, still before its first
    // picture; one reported later is a change mid-stream.
    static constexpr std::chrono::milliseconds AgainWithin{1000};

    explicit FirstPictureHold(std::chrono::milliseconds length, Clock clock = std::chrono::steady_clock::now);

    // A new start or channel change opens: its first picture output is held.
    void Arm();
    // The engine reports `outputs` picture outputs for what plays (on the engine's thread, which
    // opened them). Holds that thread while the start has shown no picture yet; true when it held.
    bool OutputsReported(int outputs);
    // While stopping, a hold ends at once and none begins.
    void SetStopping(bool stopping);

private:
    const std::chrono::milliseconds m_length;
    const Clock m_clock;
    std::mutex m_mutex;
    std::condition_variable m_ends;
    bool m_armed = false;
    bool m_stopping = false;
    // When the start's last hold ended; none before its first.
    std::optional<std::chrono::steady_clock::time_point> m_heldUntil;
};

} // namespace qhs::player
