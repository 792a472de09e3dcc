#pragma once
// Slow clients for the front end's tests and benchmarks: a request's bytes
// sent one at a time to each of several open connections.

#include "tests/support/lib/RawHttpConnection.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A request's bytes sent one at a time, `interval` apart, to each of the
// connections until the object ends.
class TDripper {
public:
    TDripper(std::vector<std::unique_ptr<RawHttpConnection>>& connections, std::string bytes,
             std::chrono::milliseconds interval)
        : thread_([&connections, bytes = std::move(bytes), interval, this] {
              std::unique_lock lock(mutex_);
              for (size_t at = 0; !done_; ++at) {
                  for (auto& connection : connections)
                      connection->Send(std::string(1, bytes[at % bytes.size()]));
                  ended_.wait_for(lock, interval, [this] { return done_; });
              }
          })
    {
    }
    ~TDripper()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool done_ = false;
    std::thread thread_;
};
