// platform::equal_paths against the files the system opens. For many spellings
// of the files and directories of a small tree (separators, repeated and
// trailing separators, `.`, drive letter case, extended-length and device
// forms, paths relative to the current directory and drive), two spellings
// the rules call equal never name two different files: opened, both give the
// same volume serial number and file index.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/temporary_directory.h"
#include "platform/path_rules.h"
#include "property.h"
#include "unit_fixtures.h"

namespace {

struct file_identity {
    DWORD volume = 0;
    DWORD index_high = 0;
    DWORD index_low = 0;
    bool operator==(const file_identity&) const = default;
};

std::optional<file_identity> identity_of(const std::wstring& path) {
    const HANDLE file =
        ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool read = ::GetFileInformationByHandle(file, &info) != 0;
    ::CloseHandle(file);
    if (!read) {
        return std::nullopt;
    }
    return file_identity{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow};
}

std::wstring joined(const std::vector<std::wstring>& names, const std::wstring& separator) {
    std::wstring text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? L"" : separator) + names[i];
    }
    return text;
}

std::wstring alternating(const std::vector<std::wstring>& names) {
    std::wstring text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? L"" : i % 2 == 0 ? L"\\" : L"/") + names[i];
    }
    return text;
}

// Spellings of the absolute path `drive`:\`names`.
std::vector<std::wstring> absolute_spellings(wchar_t drive, std::vector<std::wstring> names) {
    const std::wstring upper(1, drive);
    const std::wstring lower(1, static_cast<wchar_t>(drive - L'A' + L'a'));
    const std::wstring plain = upper + L":\\" + joined(names, L"\\");
    std::vector<std::wstring> spellings = {
        plain,
        upper + L":/" + joined(names, L"/"),
        lower + L":\\" + joined(names, L"\\"),
        upper + L":\\\\" + joined(names, L"\\\\"),
        upper + L":\\.\\" + joined(names, L"\\.\\"),
        upper + L":/./" + joined(names, L"/./"),
        upper + L":\\" + alternating(names),
        plain + L"\\",
        plain + L"\\.",
        plain + L"/",
        // The root of the current drive. (Not with `/`: wine takes a path that
        // starts with one `/` for a path of the host.)
        L"\\" + joined(names, L"\\"),
        LR"(\\?\)" + plain,
        LR"(\\?\)" + lower + L":\\" + joined(names, L"\\"),
        LR"(\\?\)" + plain + L"\\",
        LR"(\\?\)" + upper + L":\\" + joined(names, L"\\\\"),
        LR"(\\?\)" + upper + L":\\" + joined(names, L"\\.\\"),
        LR"(\\?\)" + upper + L":/" + joined(names, L"/"),
        LR"(\\.\)" + plain,
        L"//./" + upper + L":/" + joined(names, L"/"),
        LR"(\\.\)" + lower + L":\\" + joined(names, L"\\"),
    };
    // Spellings that name the same file by rules equal_paths leaves to the
    // system: `..`, and the letter case of a name.
    if (!names.empty()) {
        spellings.push_back(upper + L":\\" + names[0] + L"\\..\\" + joined(names, L"\\"));
        for (wchar_t& c : names.back()) {
            c = static_cast<wchar_t>(std::towupper(c));
        }
        spellings.push_back(upper + L":\\" + joined(names, L"\\"));
    }
    return spellings;
}

// Spellings of `names` relative to the current directory, which is on `drive`.
std::vector<std::wstring> relative_spellings(wchar_t drive,
                                             const std::vector<std::wstring>& names) {
    const std::wstring disk = std::wstring(1, drive) + L":";
    if (names.empty()) {
        return {L".", L".\\", L"./.", disk, disk + L".", disk + L".\\"};
    }
    const std::wstring plain = joined(names, L"\\");
    return {plain,
            L".\\" + plain,
            L"./" + joined(names, L"/"),
            joined(names, L"\\.\\"),
            joined(names, L"\\\\") + L"\\",
            disk + plain,
            disk + L".\\" + plain,
            disk + L"./" + joined(names, L"/")};
}

std::vector<std::wstring> names_of(const std::filesystem::path& path) {
    std::vector<std::wstring> names;
    for (const auto& part : path.relative_path()) {
        if (!part.empty()) {
            names.push_back(part.wstring());
        }
    }
    return names;
}

class current_directory {
public:
    explicit current_directory(const std::filesystem::path& path)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    current_directory(const current_directory&) = delete;
    current_directory& operator=(const current_directory&) = delete;
    ~current_directory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }

private:
    std::filesystem::path previous_;
};

// The spellings the system refuses although the rules call them equal to one
// it opens: a file's path that ends in a separator, which the system takes
// for a directory; an extended-length path with an empty name, which goes to
// the file system as it is written.
bool refused_by_the_system(std::wstring_view path, bool names_a_file) {
    const bool ends_in_separator = path.ends_with(L'\\') || path.ends_with(L'/');
    const bool extended_with_empty_name =
        path.starts_with(LR"(\\?\)") && path.find(L"\\\\", 4) != std::wstring_view::npos;
    return (names_a_file && ends_in_separator) || extended_with_empty_name;
}

struct spelling {
    std::size_t entry;
    std::wstring path;
    std::optional<file_identity> identity;
};

TEST(equal_paths, never_calls_two_different_files_equal) {
    const auto dir = handoff_integration::make_temporary_directory();
    const std::vector<std::filesystem::path> entries = {
        "", "alpha", "alpha/file.txt", "alpha/beta", "alpha/beta/file.txt", "gamma.txt", "gamma"};
    const std::vector<bool> is_file = {false, false, true, false, true, true, true};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (is_file[i]) {
            handoff_integration::make_file(dir.path() / entry, "contents");
        } else {
            std::filesystem::create_directories(dir.path() / entry);
        }
    }
    const std::filesystem::path root = std::filesystem::absolute(dir.path());
    const std::wstring root_text = root.wstring();
    if (root_text.size() < 3 || root_text[1] != L':' || !std::iswupper(root_text[0])) {
        GTEST_SKIP() << "the temporary directory is not on a drive: " << root.string();
    }
    const wchar_t drive = root_text[0];

    std::vector<std::vector<std::wstring>> absolute_names;
    for (const auto& entry : entries) {
        auto names = names_of(root);
        const auto below = names_of(entry);
        names.insert(names.end(), below.begin(), below.end());
        absolute_names.push_back(names);
    }

    // The check can fail: the plain spelling of every entry opens, and no
    // two entries share an identity.
    std::vector<file_identity> plain_identities;
    for (const auto& names : absolute_names) {
        const std::wstring plain = absolute_spellings(drive, names).front();
        const auto identity = identity_of(plain);
        ASSERT_TRUE(identity) << "cannot open " << fuzz::printable(plain);
        for (const auto& other : plain_identities) {
            ASSERT_FALSE(*identity == other) << "two entries share an identity";
        }
        plain_identities.push_back(*identity);
    }

    std::vector<spelling> spellings;
    {
        const current_directory inside(root);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            for (const auto& set : {absolute_spellings(drive, absolute_names[i]),
                                    relative_spellings(drive, names_of(entries[i]))}) {
                for (const auto& path : set) {
                    spellings.push_back({i, path, identity_of(path)});
                }
            }
        }
    }

    std::size_t pairs = 0;
    std::size_t equal = 0;
    std::size_t both_open = 0;
    std::size_t neither_opens = 0;
    std::size_t refused = 0;
    std::size_t same_file_other_text = 0;
    for (std::size_t i = 0; i < spellings.size(); ++i) {
        for (std::size_t j = i + 1; j < spellings.size(); ++j) {
            const spelling& a = spellings[i];
            const spelling& b = spellings[j];
            ++pairs;
            if (!platform::equal_paths(std::wstring_view(a.path), std::wstring_view(b.path),
                                       platform::path_style::windows)) {
                same_file_other_text += a.identity && b.identity && *a.identity == *b.identity;
                continue;
            }
            ++equal;
            if (a.identity && b.identity) {
                ++both_open;
                EXPECT_TRUE(*a.identity == *b.identity)
                    << "equal paths name different files: " << fuzz::printable(a.path) << " and "
                    << fuzz::printable(b.path);
            } else if (!a.identity && !b.identity) {
                ++neither_opens;
            } else {
                ++refused;
                const spelling& closed = a.identity ? b : a;
                EXPECT_TRUE(refused_by_the_system(closed.path, is_file[closed.entry]))
                    << "the system opens only one of the equal paths " << fuzz::printable(a.path)
                    << " and " << fuzz::printable(b.path);
            }
        }
    }
    std::printf(
        "%zu spellings of %zu entries, %zu pairs: %zu equal, of which %zu open the same file, "
        "%zu open neither and %zu only one (a spelling the system refuses); %zu pairs not "
        "equal by the rules name one file\n",
        spellings.size(), entries.size(), pairs, equal, both_open, neither_opens, refused,
        same_file_other_text);
}

}  // namespace
