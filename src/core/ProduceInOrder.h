#pragma once
// CPU work spread over the machine's cores. The work must
// touch only data that stays put meanwhile and what belongs to its own item
// (no database, no widgets); an exception must not leave it: catch it there
// and keep it with the item.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace zk {

inline int CoreCount()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// produce(i) for every i in [0, count) on worker threads, and consume(i) on
// the calling thread in the order 0, 1, 2, … as soon as produce(i) is done,
// so that the calling thread's own work (database writes) overlaps the
// workers'. The workers keep at most `lookahead` items ahead of consume,
// which bounds the memory the produced items hold. An exception thrown by
// consume stops the workers and leaves this function. On a one-core machine
// both run on the calling thread, one item after the other.
template <class Produce, class Consume>
void ProduceInOrder(int count, const Produce& produce, const Consume& consume, int lookahead = 512,
                    int minItemsPerThread = 16)
{
    if (count <= 0)
        return;
    const int workers = std::clamp(count / std::max(1, minItemsPerThread), 1, CoreCount() - 1);
    if (CoreCount() == 1 || count < 2) {
        for (int i = 0; i < count; ++i) {
            produce(i);
            consume(i);
        }
        return;
    }
    std::vector<std::atomic<int>> done(count);
    std::atomic<int> next{0};
    std::atomic<int> consumed{0};
    std::atomic<bool> stop{false};
    const auto work = [&] {
        for (;;) {
            const int i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count)
                return;
            for (int seen = consumed.load(); i >= seen + lookahead; seen = consumed.load()) {
                if (stop.load())
                    return;
                consumed.wait(seen);
            }
            if (stop.load())
                return;
            produce(i);
            done[i].store(1, std::memory_order_release);
            done[i].notify_one();
        }
    };
    struct Crew {
        std::vector<std::thread> threads;
        std::atomic<bool>& stop;
        std::atomic<int>& consumed;
        int past;   // a count of consumed items no worker waits for
        ~Crew()
        {
            // Wakes workers held back by the lookahead: they see the stop.
            stop.store(true);
            consumed.store(past);
            consumed.notify_all();
            for (std::thread& t : threads)
                t.join();
        }
    } crew{{}, stop, consumed, count + lookahead};
    crew.threads.reserve(workers);
    for (int t = 0; t < workers; ++t)
        crew.threads.emplace_back(work);
    // Workers held back are woken a batch of items at a time, not per item.
    const int batch = std::max(1, lookahead / 8);
    for (int i = 0; i < count; ++i) {
        done[i].wait(0, std::memory_order_acquire);
        consume(i);
        if ((i + 1) % batch == 0) {
            consumed.store(i + 1);
            consumed.notify_all();
        }
    }
}

}  // namespace zk
