#pragma once
// The stored files the window saves while it runs (a queue file, the profiles, the language choice,
// the declined updates and an update's description) are written by one thread of their own, one
// after the other in the order they were handed over, so that a slow disk's flushes hold no
// window. What a write has to say comes back to the window's thread afterwards. A signal that ends
// the program (TerminationHold's) while writes wait ends it only once they are written (within its bound),
// and the close's files wait for every write handed over before them, so that the close's word is
// the last.
#include <QObject>

#include <functional>

namespace qhs::StoredFileWriteQueue {

// What a write gives back: run on the window's thread once the write is done (may be empty).
using Report = std::function<void()>;

// Hands `write` to the queue's thread, behind every write handed over before. It runs there, so it
// touches no widget and no language text and raises nothing; the report it gives back runs on the
// window's thread while `owner` (a window's object, or the application) still stands, else it is
// dropped.
void Add(QObject *owner, std::function<Report()> write);
// Waits until every write handed over so far is done; their reports may still be on their way.
// Never called on the queue's own thread.
void WaitUntilWritten();

} // namespace qhs::StoredFileWriteQueue
