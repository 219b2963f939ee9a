// Windows only: murl.exe as the system loads it. It declares itself aware of
// long paths in its application manifest, and it loads no SHELL32, which
// would cost its start-up about as much as a whole small program (wine, where
// `bench/startup_ratios` measures it).
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures/cli_path.h"
#include "fixtures/decoded_text.h"

namespace {

using handoff_integration::cli_path;
using handoff_integration::contains;

// murl.exe mapped as an image, for reading only: its resources and its
// headers at their addresses.
class mapped_image {
public:
    explicit mapped_image(const std::filesystem::path& path)
        : module_(::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    mapped_image(const mapped_image&) = delete;
    mapped_image& operator=(const mapped_image&) = delete;
    ~mapped_image() {
        if (module_ != nullptr) {
            ::FreeLibrary(module_);
        }
    }
    HMODULE module() const { return module_; }
    // The image's first byte: the module handle of an image mapped for
    // reading carries flags in its low bits.
    const BYTE* base() const {
        return reinterpret_cast<const BYTE*>(reinterpret_cast<ULONG_PTR>(module_) &
                                             ~static_cast<ULONG_PTR>(3));
    }

private:
    HMODULE module_;
};

std::string upper(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

TEST(murl_executable, declares_itself_aware_of_long_paths) {
    const mapped_image image(cli_path());
    ASSERT_NE(image.module(), nullptr) << ::GetLastError();
    const HRSRC found =
        ::FindResourceW(image.module(), CREATEPROCESS_MANIFEST_RESOURCE_ID, RT_MANIFEST);
    ASSERT_NE(found, nullptr) << "murl.exe has no application manifest";
    const HGLOBAL loaded = ::LoadResource(image.module(), found);
    ASSERT_NE(loaded, nullptr) << ::GetLastError();
    const std::string_view manifest(static_cast<const char*>(::LockResource(loaded)),
                                    ::SizeofResource(image.module(), found));
    EXPECT_TRUE(contains(manifest, "<ws2:longPathAware>true</ws2:longPathAware>")) << manifest;
    EXPECT_TRUE(contains(manifest, "http://schemas.microsoft.com/SMI/2016/WindowsSettings"))
        << manifest;
}

TEST(murl_executable, loads_no_shell32) {
    const mapped_image image(cli_path());
    ASSERT_NE(image.module(), nullptr) << ::GetLastError();
    const BYTE* base = image.base();
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(imports.VirtualAddress, 0u);
    std::vector<std::string> names;
    for (const auto* entry =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        names.push_back(upper(reinterpret_cast<const char*>(base + entry->Name)));
    }
    std::string all;
    for (const auto& name : names) {
        all += name + " ";
    }
    const auto loads = [&](std::string_view library) {
        return std::find(names.begin(), names.end(), library) != names.end();
    };
    // The check can fail: the list holds the libraries murl does load.
    EXPECT_TRUE(loads("KERNEL32.DLL")) << all;
    EXPECT_FALSE(loads("SHELL32.DLL")) << all;
}

}  // namespace
