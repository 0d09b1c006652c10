#pragma once
// Ends the process (exit code 3, after printing `message` on the standard
// output) unless it is destroyed within `withinMs`: a hang guard for work
// that must answer, generous enough for a busy machine.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include <unistd.h>

class HangGuard {
public:
    explicit HangGuard(int withinMs = 60'000, const char* message = "still busy after a minute")
        : m_thread([this, withinMs, message] {
              std::unique_lock lock(m_mutex);
              if (!m_done.wait_for(lock, std::chrono::milliseconds(withinMs), [this] { return m_disarmed; })) {
                  std::printf("%s\n", message);
                  std::fflush(stdout);
                  ::_exit(3);
              }
          })
    {
    }
    ~HangGuard()
    {
        {
            std::lock_guard lock(m_mutex);
            m_disarmed = true;
        }
        m_done.notify_one();
        m_thread.join();
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_disarmed = false;
    std::thread m_thread;
};
