// murl run in a sandbox home with some of its home variables (HOME,
// USERPROFILE, TREL_HOME) spelt another way.
//
//   const auto out = home_forms::run_with(home.path(), {{"TREL_HOME", "C:store"}}, {"list"});
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fixtures/cli_command.h"
#include "fixtures/fixture_error.h"
#include "platform/process.h"
#include "run_captured.h"

namespace home_forms {

struct variable {
    std::string name;
    std::string value;
};

// Runs murl as cli_command(home) would, with each of `variables` in place of
// the variable of that name (or added), and `words` as its arguments, in the
// working directory `home`: a relative path that murl took would land there,
// never in the tests' own. Throws handoff_integration::fixture_error when
// murl cannot be run.
inline handoff_integration::captured_output run_with(const std::filesystem::path& home,
                                                     const std::vector<variable>& variables,
                                                     const std::vector<std::string>& words) {
    platform::process_spec spec = handoff_integration::cli_command(home).process();
    for (const variable& wanted : variables) {
        bool replaced = false;
        for (auto& present : spec.environment) {
            if (present.name == wanted.name) {
                present.value = wanted.value;
                replaced = true;
            }
        }
        if (!replaced) {
            spec.environment.push_back({wanted.name, wanted.value});
        }
    }
    spec.arguments = words;
    spec.working_directory = home;
    std::error_code error;
    auto out = handoff_integration::run_captured(spec, error);
    if (error) {
        throw handoff_integration::fixture_error("failed to run murl", error);
    }
    return out;
}

}  // namespace home_forms
