// `murl __man <summary>`, hidden: murl's man page in roff (murl/man_page.h),
// made from the same rows as --help, for cmake/write-man-page.cmake; the
// summary is the line of its NAME. Not in --help, nor the completion.
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "murl/commands.h"
#include "murl/exit_status.h"
#include "murl/man_page.h"

namespace murl {
namespace {

command_run define_man(CLI::App& man, bool&) {
    auto summary = std::make_shared<std::string>();
    man.add_option("summary", *summary, "The line of the page's NAME")->required();
    const CLI::App& app = *man.get_parent();
    return [&app, summary](const invocation&, printer&) {
        std::cout << man_page(app, "murl " MURL_VERSION, *summary);
        return exit_status::ok;
    };
}

}  // namespace

extern const command man_command{"__man", "murl's man page in roff, for the build", nullptr, true,
                                 define_man};

}  // namespace murl
