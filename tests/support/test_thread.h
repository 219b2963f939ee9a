// A thread of a test whose exceptions reach the test. An exception that
// leaves a std::thread ends the whole test program; one that leaves a
// test_thread is kept and thrown again by join(), on the test's own thread,
// where GoogleTest reports it as the test's failure with its message.
//
//   test_thread sender([&] { cli_command(home).args({"send", "bob", "hi"}).capture(); });
//   ...
//   sender.join();  // throws what the sender threw
#pragma once

#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

namespace handoff_integration {

class test_thread {
public:
    test_thread() = default;

    template <class Body>
    explicit test_thread(Body body)
        : thrown_(std::make_shared<std::exception_ptr>()),
          thread_([thrown = thrown_, body = std::move(body)]() mutable {
              try {
                  body();
              } catch (...) {
                  *thrown = std::current_exception();
              }
          }) {}

    test_thread(test_thread&&) noexcept = default;
    test_thread& operator=(test_thread&& other) noexcept {
        finish();
        thrown_ = std::move(other.thrown_);
        thread_ = std::move(other.thread_);
        return *this;
    }

    // Waits for the thread; throws again what it threw, once.
    void join() {
        thread_.join();
        if (thrown_ && *thrown_) {
            std::rethrow_exception(std::exchange(*thrown_, nullptr));
        }
    }

    // A thread never joined (the test failed on its own thread first) is
    // waited for here; what it threw is reported as a failure.
    ~test_thread() { finish(); }

private:
    void finish() noexcept {
        if (!thread_.joinable()) {
            return;
        }
        thread_.join();
        if (thrown_ && *thrown_) {
            try {
                std::rethrow_exception(std::exchange(*thrown_, nullptr));
            } catch (const std::exception& error) {
                ADD_FAILURE() << "a test thread threw: " << error.what();
            } catch (...) {
                ADD_FAILURE() << "a test thread threw an exception of an unknown type";
            }
        }
    }

    std::shared_ptr<std::exception_ptr> thrown_;
    std::thread thread_;
};

}  // namespace handoff_integration
