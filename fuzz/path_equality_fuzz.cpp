// Path equality by components, in both styles, for narrow and wide text.
//
// Properties of any texts (the input split at NUL bytes, with spellings
// derived from them):
//  - reflexive, symmetric, and transitive over every triple;
//  - narrow and wide text with the same code units compare alike;
//  - in the Windows style, exchanging `/` and `\` changes nothing unless one
//    of the two spellings is an extended-length path.
// Properties of paths built from parts (a prefix, a root, names; decoded from
// the same input):
//  - every spelling of the same parts is equal: either separator where both
//    separate, repeated and trailing separators, `.` between names and after
//    a root, either case of a drive letter;
//  - spellings of different parts are never equal.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/path_rules.h"
#include "property.h"

namespace {

using platform::path_style;

std::wstring widened(std::string_view text) {
    std::wstring wide;
    for (const char c : text) {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    }
    return wide;
}

bool paths_equal(std::string_view a, std::string_view b, path_style style) {
    const bool narrow = platform::equal_paths(a, b, style);
    const std::wstring wide_a = widened(a);
    const std::wstring wide_b = widened(b);
    fuzz::require(narrow == platform::equal_paths(std::wstring_view(wide_a),
                                                  std::wstring_view(wide_b), style),
                  "narrow and wide text compare alike",
                  [&] { return fuzz::printable(a) + " vs " + fuzz::printable(b); });
    return narrow;
}

std::string pair_text(std::string_view a, std::string_view b) {
    return "'" + fuzz::printable(a) + "' vs '" + fuzz::printable(b) + "'";
}

bool is_extended_length(std::string_view path) {
    return path.starts_with(R"(\\?\)");
}

std::string with_separators(std::string_view path, char from, char to) {
    std::string out(path);
    std::replace(out.begin(), out.end(), from, to);
    return out;
}

std::string exchanged_separators(std::string_view path) {
    std::string out(path);
    for (char& c : out) {
        c = c == '/' ? '\\' : c == '\\' ? '/' : c;
    }
    return out;
}

// ---- paths built from parts ----

enum class prefix_kind { none, disk, unc, device, verbatim_disk, verbatim_unc, verbatim };

struct parts {
    prefix_kind kind = prefix_kind::none;
    char drive = 'C';    // upper case; the two drive forms only
    std::string server;  // UNC server, device name or extended-length name
    std::string share;   // UNC forms only
    bool root = false;
    std::vector<std::string> names;

    bool operator==(const parts&) const = default;

    bool verbatim() const {
        return kind == prefix_kind::verbatim_disk || kind == prefix_kind::verbatim_unc ||
               kind == prefix_kind::verbatim;
    }
    bool has_drive() const {
        return kind == prefix_kind::disk || kind == prefix_kind::verbatim_disk;
    }
    // A prefix whose names must be set off from it by a separator (a drive
    // runs straight into a name, `C:x`).
    bool needs_root_before_names() const {
        return kind == prefix_kind::unc || kind == prefix_kind::device || verbatim();
    }
    bool has_server() const {
        return kind == prefix_kind::unc || kind == prefix_kind::verbatim_unc ||
               kind == prefix_kind::device || kind == prefix_kind::verbatim;
    }
    bool has_share() const { return kind == prefix_kind::unc || kind == prefix_kind::verbatim_unc; }
};

void replace_all(std::string& text, std::string_view forbidden) {
    for (char& c : text) {
        if (forbidden.find(c) != std::string_view::npos) {
            c = 'x';
        }
    }
}

// `name` made one that the prefix cannot swallow and no rule drops: not
// empty, no separator, not `.` (except after an extended-length prefix).
void make_name(std::string& name, path_style style, bool verbatim, std::string_view also) {
    if (name.empty()) {
        name = "n";
    }
    std::string forbidden(style == path_style::posix ? "/" : verbatim ? "\\" : "/\\");
    replace_all(name, forbidden + std::string(also));
    if (name == "." && !verbatim) {
        name = ".x";
    }
}

// Adjusts `p` to the one spelling-independent form of its parts, so that two
// parts compare equal exactly when the rules make their spellings equal.
void normalise(parts& p, path_style style) {
    if (style == path_style::posix) {
        p.kind = prefix_kind::none;
    }
    if (!p.has_drive()) {
        p.drive = 'C';
    }
    if (!p.has_server()) {
        p.server.clear();
    } else {
        // A server `.` or `?` would read as a device or extended-length prefix,
        // and an extended-length name `UNC` or `X:` as the other two such forms.
        make_name(p.server, style, p.verbatim(), p.kind == prefix_kind::verbatim ? ":" : "");
        if (p.server == "." || p.server == "?" || p.server == "UNC") {
            p.server += "x";
        }
    }
    if (!p.has_share()) {
        p.share.clear();
    } else {
        make_name(p.share, style, p.verbatim(), "");
    }
    // Names after a prefix other than a plain drive need a separator before
    // them. Without names, a root is a separator after the prefix or none.
    if (!p.names.empty() && p.needs_root_before_names()) {
        p.root = true;
    }
    for (std::size_t i = 0; i < p.names.size(); ++i) {
        // The first name of a relative Windows path must not read as a drive.
        const bool could_be_drive =
            i == 0 && !p.root && p.kind == prefix_kind::none && style == path_style::windows;
        make_name(p.names[i], style, p.verbatim(), could_be_drive ? ":" : "");
    }
}

parts decode_parts(fuzz::input& in, path_style style) {
    parts p;
    const std::uint8_t shape = in.byte();
    p.kind = static_cast<prefix_kind>(shape % 7);
    p.root = (shape & 0x08) != 0;
    p.drive = static_cast<char>('A' + in.byte() % 26);
    p.server = in.bytes(1 + in.byte() % 3);
    p.share = in.bytes(1 + in.byte() % 3);
    const std::size_t count = (shape >> 4) % 5;
    for (std::size_t i = 0; i < count; ++i) {
        p.names.emplace_back(in.bytes(1 + in.byte() % 4));
    }
    normalise(p, style);
    return p;
}

char flipped_case(char c) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter ? static_cast<char>(c ^ 0x20) : c;
}

// `p` changed in one small way (which may turn out to be no change at all).
parts changed(parts p, fuzz::input& in, path_style style) {
    const std::uint8_t how = in.byte();
    const std::uint8_t where = in.byte();
    switch (how % 10) {
        case 0:
            return decode_parts(in, style);
        case 1:
            p.root = !p.root;
            break;
        case 2:
            if (!p.names.empty()) {
                p.names.pop_back();
            }
            break;
        case 3:
            p.names.emplace_back(in.bytes(1 + where % 4));
            break;
        case 4:
            if (!p.names.empty()) {
                std::string& name = p.names[where % p.names.size()];
                char& unit = name[where % name.size()];
                unit = static_cast<char>(unit ^ static_cast<char>(in.byte() | 1));
            }
            break;
        case 5:
            p.drive = static_cast<char>('A' + (p.drive - 'A' + 1 + where % 25) % 26);
            break;
        case 6:
            p.kind = static_cast<prefix_kind>(where % 7);
            break;
        case 7:
            p.names.emplace_back("..");
            break;
        case 8:
            (where % 2 == 0 ? p.server : p.share) += static_cast<char>(in.byte());
            break;
        case 9:
            // Another letter case, somewhere in the text of the path.
            for (std::string* text : {&p.server, &p.share}) {
                for (char& c : *text) {
                    c = flipped_case(c);
                }
            }
            if (!p.names.empty()) {
                std::string& name = p.names[where % p.names.size()];
                name[where % name.size()] = flipped_case(name[where % name.size()]);
            }
            break;
    }
    normalise(p, style);
    return p;
}

// One spelling of `p`, its choices read from `choice`; all-zero choices give
// the plain spelling: backslashes, no repeated separator, no `.`.
std::string spelling(const parts& p, path_style style, fuzz::input& choice) {
    const bool windows = style == path_style::windows;
    std::uint8_t bits = 0;
    int bits_left = 0;
    const auto bit = [&] {
        if (bits_left == 0) {
            bits = choice.byte();
            bits_left = 8;
        }
        --bits_left;
        return ((bits >> bits_left) & 1) != 0;
    };
    const auto separator = [&] {
        if (!windows) {
            return '/';
        }
        return !p.verbatim() && bit() ? '/' : '\\';
    };
    const auto separators = [&](bool may_repeat) {
        std::string run(1, separator());
        if (may_repeat && bit()) {
            run += separator();
        }
        return run;
    };
    const auto drive = [&] {
        return std::string(1, bit() ? static_cast<char>(p.drive - 'A' + 'a') : p.drive) + ":";
    };

    // Each piece is appended on its own, so that the choices are read in order.
    std::string out;
    switch (p.kind) {
        case prefix_kind::none:
            break;
        case prefix_kind::disk:
            out += drive();
            break;
        case prefix_kind::unc:
            out += separator();
            out += separator();
            out += p.server;
            out += separator();
            out += p.share;
            break;
        case prefix_kind::device:
            out += separator();
            out += separator();
            out += '.';
            out += separator();
            out += p.server;
            break;
        case prefix_kind::verbatim_disk:
            out += R"(\\?\)";
            out += drive();
            break;
        case prefix_kind::verbatim_unc:
            out += R"(\\?\UNC\)" + p.server + "\\" + p.share;
            break;
        case prefix_kind::verbatim:
            out += R"(\\?\)" + p.server;
            break;
    }

    // Two separators at the start of a Windows path would begin a UNC prefix.
    const bool root_repeats = !(windows && p.kind == prefix_kind::none);
    bool after_separator = false;
    if (p.root) {
        out += separators(root_repeats);
        after_separator = true;
    }
    for (std::size_t i = 0; i < p.names.size(); ++i) {
        if (i > 0) {
            out += separators(true);
            after_separator = true;
        }
        // A `.` is dropped after a root or a name, never first in a relative path.
        if (after_separator && !p.verbatim() && bit()) {
            out += '.';
            out += separators(true);
        }
        out += p.names[i];
        after_separator = false;
    }
    // A trailing separator, then perhaps a `.`, where one is dropped.
    const bool may_end_in_separator = !p.names.empty() || (p.root && root_repeats);
    if (may_end_in_separator && bit()) {
        out += separators(true);
        if (!p.verbatim() && bit()) {
            out += ".";
        }
    }
    return out;
}

std::string describe(const parts& p) {
    std::string text = "prefix " + std::to_string(static_cast<int>(p.kind)) + " drive " +
                       std::string(1, p.drive) + " server '" + fuzz::printable(p.server) +
                       "' share '" + fuzz::printable(p.share) + "' root " +
                       (p.root ? "yes" : "no") + " names";
    for (const auto& name : p.names) {
        text += " '" + fuzz::printable(name) + "'";
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::input header(data, size);
    const path_style style = (header.byte() & 1) != 0 ? path_style::windows : path_style::posix;
    const std::string_view body = header.rest();

    // Texts as they come: the body split at NUL bytes.
    std::vector<std::string> texts;
    for (std::size_t start = 0; texts.size() < 3;) {
        const std::size_t end = std::min(body.find('\0', start), body.size());
        texts.emplace_back(body.substr(start, end - start));
        if (end == body.size()) {
            break;
        }
        start = end + 1;
    }
    if (style == path_style::windows) {
        const std::string first = texts.front();
        for (const std::string& other :
             {with_separators(first, '/', '\\'), with_separators(first, '\\', '/'),
              exchanged_separators(first)}) {
            if (!is_extended_length(first) && !is_extended_length(other)) {
                fuzz::require(paths_equal(first, other, style),
                              "exchanging / and \\ outside an extended-length path changes "
                              "nothing",
                              [&] { return pair_text(first, other); });
            }
            texts.push_back(other);
        }
    }

    // Paths built from parts, decoded from the same body.
    fuzz::input in(data, size);
    in.byte();
    const parts original = decode_parts(in, style);
    const parts other = changed(original, in, style);
    std::array<std::string, 3> spellings;
    for (std::string& s : spellings) {
        s = spelling(original, style, in);
    }
    const std::string other_spelling = spelling(other, style, in);
    for (const std::string& s : spellings) {
        fuzz::require(paths_equal(spellings[0], s, style),
                      "every spelling of the same parts is equal",
                      [&] { return describe(original) + "\n  " + pair_text(spellings[0], s); });
        fuzz::require(paths_equal(s, other_spelling, style) == (original == other),
                      original == other ? "spellings of equal parts are equal"
                                        : "spellings of different parts differ",
                      [&] {
                          return describe(original) + "\n  " + describe(other) + "\n  " +
                                 pair_text(s, other_spelling);
                      });
        texts.push_back(s);
    }
    texts.push_back(other_spelling);

    // Every pair compared once; the relation's properties follow from the table.
    const std::size_t n = texts.size();
    std::vector<bool> equal_pair(n * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            equal_pair[i * n + j] = paths_equal(texts[i], texts[j], style);
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        fuzz::require(equal_pair[i * n + i], "a path equals itself",
                      [&] { return fuzz::printable(texts[i]); });
        for (std::size_t j = 0; j < n; ++j) {
            fuzz::require(equal_pair[i * n + j] == equal_pair[j * n + i], "equality is symmetric",
                          [&] { return pair_text(texts[i], texts[j]); });
            for (std::size_t k = 0; k < n; ++k) {
                fuzz::require(
                    !equal_pair[i * n + j] || !equal_pair[j * n + k] || equal_pair[i * n + k],
                    "equality is transitive", [&] {
                        return pair_text(texts[i], texts[j]) + " and " +
                               pair_text(texts[j], texts[k]);
                    });
            }
        }
    }
    return 0;
}
