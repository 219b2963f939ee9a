// The data root: the folder that holds murl's store, opened once, and the
// murlery in it, one folder per agent id.
//
//   const auto root = store::data_root::open(path, store::data_root::create::yes);
//   const store::registration reg = root->make_registration(id);     // registration.h
//   for (const auto& listed : root->registrations()) { root->open_registration(listed); }
//
// Layout below the data root, one folder per agent id:
//
//   murlery/<id>/  a registration (store/registration.h): its inbox,
//                  descriptor, locks and archive
//   murlery/.lock  the lock for making a registration's folder (no agent id:
//                  ids start with a letter or a digit)
//
// One spelling per id: ids are compared byte for byte, letter case included,
// on every platform, and a store holds the folder of one spelling of an id
// only. Making a folder for `Bob` while the murlery holds `bob` is refused
// (store::refusal::letter_case_twin, naming `bob`): Windows would hand out
// bob's folder for it, so `Bob` would receive bob's messages there and be a
// second agent on Linux. A registration is found only under the exact
// spelling the murlery lists (on Windows, opening `Bob` would open `bob`).
// A store made by an earlier murl on Linux may hold both spellings; each
// still reaches its own folder there.
//
// The data root is opened once, by its path (links in it followed: it is the
// user's choice); everything below it is reached from folder handles, and a
// link anywhere below it is refused for that entry, never followed
// (platform/directory.h). Folders the store makes are the user's alone (0700
// on POSIX), and so must be every folder it uses: one that another user
// owns, or that others may write, is refused (store::error with the owner and
// mode), never used; one the user owns that others may read is made private
// (store_files.h). Every operation takes the agent id as valid
// (store::is_valid_agent_id). Failures throw store::error. Its calls are
// const and may run on several threads at once: the making of a folder is
// guarded by the murlery's lock, between threads as between processes.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "store/registration.h"

namespace store {

// An entry of the murlery whose name is an agent id.
struct registration_entry {
    std::string id;
    platform::entry_kind kind;  // a registration is a directory; a link is refused
};

class data_root {
public:
    enum class create { no, yes };

    // Opens the data root at `path`: the one place that decides whether a
    // path may be a data root, and opens it. A path that would not name the
    // same folder wherever murl runs is refused before anything is looked at
    // (store::error "using" `path`):
    //  - refusal::data_root_not_absolute when it is not an absolute path
    //    (platform::is_absolute_path: on Windows a drive, a network share or
    //    an extended-length path, each with its root);
    //  - refusal::name_ending_in_blank_or_dot when, on Windows, a name in it
    //    ends in a blank or a dot (platform::has_name_ending_in_blank_or_dot);
    //  - refusal::data_root_with_dot_component when it holds a "." or ".."
    //    component.
    // When the data root does not open (nothing is there, or it fails to),
    // the folder above it (folder_above) must, with create::no too: murl
    // makes its data root but never a folder above it, so a home that does
    // not exist is not made; otherwise refusal::no_folder_above_data_root
    // (store::error "opening" the folder above), whatever kept either from
    // opening. When nothing is there, with create::yes the data root is made
    // (0700); with create::no there is no result. An existing data root must
    // be the user's alone (platform::directory::require_private: owned by
    // the user, writable by no one else), or it is refused; it is not made
    // 0700 (it is the user's choice, and may hold more than the store), but
    // every folder murl uses below it is. Other failures throw store::error
    // with the system's reason.
    static std::optional<data_root> open(const std::filesystem::path& path, create how);

    const std::filesystem::path& path() const noexcept { return root_->path(); }

    // The folder that holds the data root at `path` (absolute, without "."
    // or ".." components), where open makes it: "/a/b/" is in "/a", and
    // `\\?\C:\x` in the drive's root folder `\\?\C:\`. Text only.
    static std::filesystem::path folder_above(const std::filesystem::path& path);

    // The entries of the murlery whose names are agent ids, in byte order,
    // with their kinds: folders, and links in place of one (which
    // open_registration refuses). Empty when there is no murlery.
    std::vector<registration_entry> registrations() const;

    // The registration of `id`, made (with the murlery, each folder flushed
    // in its parent) when missing; its inbox is made by make_inbox. The
    // folder is made under the murlery's lock (waiting at most lock_wait),
    // and refused with store::refusal::letter_case_twin, the error naming
    // the other spelling (error::in_the_way), when an entry of the murlery
    // differs from `id` only in letter case (are_letter_case_twins); an
    // existing folder of exactly `id` is used without the lock.
    registration make_registration(const std::string& id) const;

    // The registration of `id`, when the murlery lists a folder of exactly
    // that spelling; no result when there is none (another spelling's folder
    // included).
    std::optional<registration> open_registration(const std::string& id) const;

    // The registration of an entry that registrations() listed, in that
    // spelling, without reading the murlery again: a caller that opens every
    // listed registration reads the murlery once. No result when it went
    // meanwhile.
    std::optional<registration> open_registration(const registration_entry& listed) const;

private:
    explicit data_root(platform::directory root)
        : root_(std::make_shared<const platform::directory>(std::move(root))) {}

    std::shared_ptr<const platform::directory> root_;
};

}  // namespace store
