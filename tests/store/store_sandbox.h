// A throw-away home for a store, and the store in it as murl opens it: the
// data root `<home>/.trel` (fixtures/sandbox_home.h), made when missing.
//
//   const temporary_directory home = make_store_home();
//   const store::inbox box = registration_of(home.path(), "bob").make_inbox();
#pragma once

#include <filesystem>
#include <string>

#include "fixtures/sandbox_home.h"
#include "fixtures/temporary_directory.h"
#include "store/registration_store.h"

namespace store_sandbox {

// An empty temporary directory: a home without the host's files that the
// CLI's sandbox homes hold, which the store never reads.
inline handoff_integration::temporary_directory make_store_home() {
    return handoff_integration::make_temporary_directory();
}

inline store::data_root root_of(const std::filesystem::path& home) {
    return *store::data_root::open(handoff_integration::data_root(home),
                                   store::data_root::create::yes);
}

// The registration of `id`, made when missing.
inline store::registration registration_of(const std::filesystem::path& home,
                                           const std::string& id) {
    return root_of(home).make_registration(id);
}

}  // namespace store_sandbox
