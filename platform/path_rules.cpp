// The rules of platform/path_rules.h, for both path styles and both widths
// of text.
#include "platform/path_rules.h"

#include <algorithm>
#include <cstddef>

#include "platform/ascii.h"

namespace platform {
namespace {

template <class Char>
using text = std::basic_string_view<Char>;

template <class Char>
bool is_any_separator(Char c) {
    return c == ascii_unit<Char>('/') || c == ascii_unit<Char>('\\');
}

template <class Char>
bool starts_with_literal(text<Char> t, std::string_view ascii) {
    if (t.size() < ascii.size()) {
        return false;
    }
    for (std::size_t i = 0; i < ascii.size(); ++i) {
        if (t[i] != ascii_unit<Char>(ascii[i])) {
            return false;
        }
    }
    return true;
}

enum class prefix_kind { none, disk, unc, device, verbatim_disk, verbatim_unc, verbatim };

template <class Char>
struct prefix {
    prefix_kind kind = prefix_kind::none;
    Char drive{};          // upper case, for the two drive forms
    text<Char> name;       // server (UNC forms) or name (device, verbatim)
    text<Char> share;      // UNC forms only
    std::size_t size = 0;  // code units the prefix takes at the start of the path

    bool is_verbatim() const {
        return kind == prefix_kind::verbatim_disk || kind == prefix_kind::verbatim_unc ||
               kind == prefix_kind::verbatim;
    }

    friend bool operator==(const prefix& a, const prefix& b) {
        if (a.kind != b.kind) {
            return false;
        }
        switch (a.kind) {
            case prefix_kind::none:
                return true;
            case prefix_kind::disk:
            case prefix_kind::verbatim_disk:
                return a.drive == b.drive;
            case prefix_kind::unc:
            case prefix_kind::verbatim_unc:
                return a.name == b.name && a.share == b.share;
            case prefix_kind::device:
            case prefix_kind::verbatim:
                return a.name == b.name;
        }
        return false;
    }
};

// The text of `t` before its first separator.
template <class Char>
text<Char> leading_name(text<Char> t, bool backslash_only) {
    std::size_t i = 0;
    while (i < t.size() &&
           !(backslash_only ? t[i] == ascii_unit<Char>('\\') : is_any_separator(t[i]))) {
        ++i;
    }
    return t.substr(0, i);
}

template <class Char>
prefix<Char> parse_windows_prefix(text<Char> p) {
    prefix<Char> result;
    if (starts_with_literal(p, R"(\\?\)")) {
        const text<Char> rest = p.substr(4);
        if (starts_with_literal(rest, R"(UNC\)")) {
            const text<Char> after = rest.substr(4);
            result.kind = prefix_kind::verbatim_unc;
            result.name = leading_name(after, true);
            result.size = 8 + result.name.size();
            if (result.name.size() < after.size()) {
                result.share = leading_name(after.substr(result.name.size() + 1), true);
                if (!result.share.empty()) {
                    result.size += 1 + result.share.size();
                }
            }
            return result;
        }
        const text<Char> name = leading_name(rest, true);
        if (name.size() == 2 && is_ascii_letter(name[0]) && name[1] == ascii_unit<Char>(':')) {
            result.kind = prefix_kind::verbatim_disk;
            result.drive = ascii_upper(name[0]);
            result.size = 6;
        } else {
            result.kind = prefix_kind::verbatim;
            result.name = name;
            result.size = 4 + name.size();
        }
        return result;
    }
    if (p.size() >= 2 && is_any_separator(p[0]) && is_any_separator(p[1])) {
        if (p.size() >= 4 && p[2] == ascii_unit<Char>('.') && is_any_separator(p[3])) {
            result.kind = prefix_kind::device;
            result.name = leading_name(p.substr(4), false);
            result.size = 4 + result.name.size();
            return result;
        }
        const text<Char> rest = p.substr(2);
        const text<Char> server = leading_name(rest, false);
        if (server.empty() || server.size() == rest.size()) {
            return result;
        }
        const text<Char> share = leading_name(rest.substr(server.size() + 1), false);
        if (share.empty()) {
            return result;
        }
        result.kind = prefix_kind::unc;
        result.name = server;
        result.share = share;
        result.size = 2 + server.size() + 1 + share.size();
        return result;
    }
    if (p.size() >= 2 && is_ascii_letter(p[0]) && p[1] == ascii_unit<Char>(':')) {
        result.kind = prefix_kind::disk;
        result.drive = ascii_upper(p[0]);
        result.size = 2;
    }
    return result;
}

// A path split lazily into its prefix, root and names, so that comparing two
// paths needs no memory of its own.
template <class Char>
class components {
public:
    components(text<Char> path, path_style style) {
        if (style == path_style::windows) {
            prefix_ = parse_windows_prefix(path);
        }
        backslash_only_ = prefix_.is_verbatim();
        windows_ = style == path_style::windows;
        rest_ = path.substr(prefix_.size);

        // Only a separator makes a root, after any prefix: `\\.\C:` is a
        // volume and `\\.\C:\` the folder at its root, two things. Where two
        // such spellings do name one place (`\\server\share` and its `\`),
        // is_same_file learns it by canonicalising them: a lexical "not equal"
        // only sends it to the system, a wrong "equal" would be its answer.
        has_root_ = !rest_.empty() && is_separator(rest_[0]);
        // A leading `.` survives only in a path that is relative to something.
        // Every other prefix ends where a separator or the end of the path
        // starts, so only these two can be followed by one.
        const bool may_lead_with_dot =
            prefix_.kind == prefix_kind::none || prefix_.kind == prefix_kind::disk;
        if (may_lead_with_dot && !has_root_ && !rest_.empty() &&
            rest_[0] == ascii_unit<Char>('.') && (rest_.size() == 1 || is_separator(rest_[1]))) {
            leading_dot_ = rest_.substr(0, 1);
            rest_ = rest_.substr(1);
        }
    }

    const prefix<Char>& path_prefix() const { return prefix_; }
    bool has_root() const { return has_root_; }

    // The next name, or false at the end.
    bool next(text<Char>& name) {
        if (!leading_dot_.empty()) {
            name = leading_dot_;
            leading_dot_ = {};
            return true;
        }
        for (;;) {
            while (!rest_.empty() && is_separator(rest_[0])) {
                rest_ = rest_.substr(1);
            }
            if (rest_.empty()) {
                return false;
            }
            std::size_t end = 0;
            while (end < rest_.size() && !is_separator(rest_[end])) {
                ++end;
            }
            name = rest_.substr(0, end);
            rest_ = rest_.substr(end);
            if (name.size() == 1 && name[0] == ascii_unit<Char>('.') && !backslash_only_) {
                continue;
            }
            return true;
        }
    }

private:
    bool is_separator(Char c) const {
        if (!windows_ || backslash_only_) {
            return c == ascii_unit<Char>(windows_ ? '\\' : '/');
        }
        return is_any_separator(c);
    }

    prefix<Char> prefix_;
    text<Char> rest_;
    bool windows_ = false;
    bool backslash_only_ = false;
    bool has_root_ = false;
    text<Char> leading_dot_;  // the `.` a rootless path starts with, until read
};

}  // namespace

template <class Char>
bool equal_paths(std::basic_string_view<Char> a, std::basic_string_view<Char> b,
                 path_style style) noexcept {
    if (a == b) {
        return true;
    }
    components<Char> left(a, style);
    components<Char> right(b, style);
    if (!(left.path_prefix() == right.path_prefix()) || left.has_root() != right.has_root()) {
        return false;
    }
    text<Char> left_name;
    text<Char> right_name;
    for (;;) {
        const bool more_left = left.next(left_name);
        const bool more_right = right.next(right_name);
        if (more_left != more_right) {
            return false;
        }
        if (!more_left) {
            return true;
        }
        if (left_name != right_name) {
            return false;
        }
    }
}

template <class Char>
bool is_absolute_path(std::basic_string_view<Char> path, path_style style) noexcept {
    if (style == path_style::posix) {
        return !path.empty() && path[0] == ascii_unit<Char>('/');
    }
    const prefix<Char> found = parse_windows_prefix(path);
    const text<Char> rest = path.substr(found.size);
    // A drive without a separator after it (`C:x`) goes on from the current
    // directory of that drive; a share without one has no root (above).
    const bool rooted = !rest.empty() && is_any_separator(rest[0]);
    switch (found.kind) {
        case prefix_kind::none:
            return false;
        case prefix_kind::disk:
        case prefix_kind::unc:
            return rooted;
        // The system passes these on as they are written, never against a
        // current directory.
        case prefix_kind::device:
        case prefix_kind::verbatim_disk:
        case prefix_kind::verbatim_unc:
        case prefix_kind::verbatim:
            return true;
    }
    return false;
}

template <class Char>
bool has_name_ending_in_blank_or_dot(std::basic_string_view<Char> path, path_style style) noexcept {
    if (style == path_style::posix) {
        return false;
    }
    const prefix<Char> found = parse_windows_prefix(path);
    text<Char> rest = path.substr(found.size);
    const bool backslash_only = found.is_verbatim();
    while (!rest.empty()) {
        const text<Char> name = leading_name(rest, backslash_only);
        // Empty names, `.` and `..` are no names of a folder.
        const bool dots_only =
            name.size() <= 2 && std::all_of(name.begin(), name.end(),
                                            [](Char c) { return c == ascii_unit<Char>('.'); });
        if (!dots_only &&
            (name.back() == ascii_unit<Char>(' ') || name.back() == ascii_unit<Char>('.'))) {
            return true;
        }
        rest.remove_prefix(std::min(rest.size(), name.size() + 1));
    }
    return false;
}

template bool equal_paths<char>(std::string_view, std::string_view, path_style) noexcept;
template bool equal_paths<wchar_t>(std::wstring_view, std::wstring_view, path_style) noexcept;
template bool is_absolute_path<char>(std::string_view, path_style) noexcept;
template bool is_absolute_path<wchar_t>(std::wstring_view, path_style) noexcept;
template bool has_name_ending_in_blank_or_dot<char>(std::string_view, path_style) noexcept;
template bool has_name_ending_in_blank_or_dot<wchar_t>(std::wstring_view, path_style) noexcept;

}  // namespace platform
