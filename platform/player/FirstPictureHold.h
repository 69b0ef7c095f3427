#pragma once
// Holds back the first picture of a start or a channel change: the engine's thread that opened the
// picture output waits a while before it hands the picture over, so the output has placed its picture
// in the window by then. An output made again later (a format change mid-stream) is not held, nor
// a second output of the same start. A stop ends a hold at once.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qhs::player {

class FirstPictureHold
{
public:
    explicit FirstPictureHold(std::chrono::milliseconds length);

    // A new start or channel change opens: its first picture output is held.
    void Arm();
    // The engine reports `outputs` picture outputs for what plays (on the engine's thread, which
    // opened them). Holds that thread when it is the start's first output; true when it held.
    bool OutputsReported(int outputs);
    // While stopping, a hold ends at once and none begins.
    void SetStopping(bool stopping);

private:
    const std::chrono::milliseconds m_length;
    std::mutex m_mutex;
    std::condition_variable m_ends;
    bool m_armed = false;
    bool m_stopping = false;
};

} // namespace qhs::player
