// The shape of a captured run, the same on every system; each system's steps
// on its own handles are in platform/posix/ and platform/windows/.
#include "run_captured.h"

#include <thread>

#include "platform/process_steps.h"

namespace handoff_integration {

captured_output run_captured(const platform::process_spec& spec, std::error_code& error) {
    using namespace platform::process_steps;
    error.clear();
    const owned_child child = start(spec, standard_streams::piped, error);
    if (!child) {
        return {};
    }

    captured_output result;
    std::thread output_reader;
    std::thread error_reader;
    try {
        output_reader =
            std::thread([&] { read_to_end(*child, output_pipe::output, result.standard_output); });
        error_reader =
            std::thread([&] { read_to_end(*child, output_pipe::error, result.standard_error); });
    } catch (const std::system_error& failure) {
        // Without a reader the child could block on a full pipe: close what is
        // left unread so that its writes fail instead, then reap it.
        if (!output_reader.joinable()) {
            close_unread(*child, output_pipe::output);
        }
        close_unread(*child, output_pipe::error);
        if (output_reader.joinable()) {
            output_reader.join();
        }
        std::error_code ignored;
        wait_for_exit(*child, ignored);
        error = failure.code();
        return {};
    }
    result.code = wait_for_exit(*child, error);
    output_reader.join();
    error_reader.join();
    if (error) {
        return {};
    }
    return result;
}

}  // namespace handoff_integration
