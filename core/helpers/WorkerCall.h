#pragma once
// A long step (a large parse, a blocking request) run on a thread of its own while the calling
// thread's event loop keeps serving events, so the window never stops answering. The events that
// run meanwhile may make the result moot: the caller checks afterwards that what it asked for still
// holds before it uses the result.
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace qhs {

// Runs `work` in a worker and returns its result once it is done; an exception it throws is thrown
// again on the calling thread. When the calling thread's event loops are told to end before the
// worker is done (the program closes), `cancel` is called so that the work ends early; the call still
// waits for it, since the work uses the caller's data.
template <typename Work, typename Cancel = void (*)()>
std::invoke_result_t<Work &> CallInWorker(
    Work work, Cancel cancel = [] {})
{
    using Result = std::invoke_result_t<Work &>;
    std::optional<Result> result;
    std::exception_ptr failure;
    std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            result.emplace(work());
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec();
    if (!worker->isFinished())
        cancel();
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace qhs
