// The names murl takes from its command line and uses as file names: agent
// ids (a registration directory) and message names (a file in an inbox).
//
// Properties of every name either validation accepts:
//  - it names one entry inside its directory: not empty, no separator, no
//    drive or stream colon, no NUL, not `.` or `..`; joined to a directory it
//    is that directory's child;
//  - it fits a file name (255 bytes); an agent id never starts with `-`,
//    where it could pass for an option;
//  - Windows reads it as it is written: it is not a device name (CON, NUL,
//    COM1, ...: a device in every directory), and it ends in neither a dot nor
//    a blank, which Windows would drop.
#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/utf8_path.h"
#include "property.h"
#include "store/agent_id.h"
#include "store/inbox.h"

namespace {

std::string upper_ascii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

// Whether Windows takes `name` for a device: a device name, then nothing or
// an extension, blanks and dots around it as Windows drops them.
bool is_windows_device_name(std::string_view name) {
    std::string base = upper_ascii(name.substr(0, std::min(name.find('.'), name.size())));
    base.erase(base.find_last_not_of(' ') + 1);
    static constexpr std::array<std::string_view, 6> fixed = {"CON", "PRN",    "AUX",
                                                              "NUL", "CONIN$", "CONOUT$"};
    if (std::find(fixed.begin(), fixed.end(), base) != fixed.end()) {
        return true;
    }
    // COM and LPT with a digit, or with a superscript one, two or three in
    // UTF-8 (C2 B9, C2 B2, C2 B3).
    if (base.size() < 4 || (!base.starts_with("COM") && !base.starts_with("LPT"))) {
        return false;
    }
    const std::string_view number = std::string_view(base).substr(3);
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xc2\xb9" ||
           number == "\xc2\xb2" || number == "\xc2\xb3";
}

void check_stays_in_directory(std::string_view name, std::string_view what) {
    const auto described = [&] { return std::string(what) + " '" + fuzz::printable(name) + "'"; };
    fuzz::require(!name.empty() && name.size() <= 255, "an accepted name fits a file name",
                  described);
    fuzz::require(name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos,
                  "an accepted name holds no separator, colon or NUL", described);
    fuzz::require(name != "." && name != "..",
                  "an accepted name is neither its directory nor the one above", described);

    // Windows drops trailing dots and blanks, so such a name would be another.
    fuzz::require(name.back() != '.' && name.back() != ' ',
                  "an accepted name ends in neither a dot nor a blank", described);
    fuzz::require(!is_windows_device_name(name), "an accepted name is no device name", described);

    // As murl makes the path; a name the system cannot hold names nothing.
    std::filesystem::path leaf;
    try {
        leaf = platform::path_from_utf8(name);
    } catch (const std::exception&) {
        return;
    }
    const std::filesystem::path directory("store");
    const std::filesystem::path joined = directory / leaf;
    fuzz::require(joined.parent_path() == directory && joined.filename() == leaf,
                  "an accepted name joined to a directory is the directory's child", described);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view name = fuzz::input(data, size).rest();
    if (store::is_valid_agent_id(name)) {
        check_stays_in_directory(name, "agent id");
        fuzz::require(name.front() != '-', "an agent id never passes for an option",
                      [&] { return fuzz::printable(name); });
    }
    if (store::is_valid_message_name(name)) {
        check_stays_in_directory(name, "message name");
    }
    return 0;
}
