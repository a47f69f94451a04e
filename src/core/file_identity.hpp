// Whether two names lead to one file, the name a file is written under (a
// symbolic link's target), and the staged and held names of an output.
#pragma once

#include <filesystem>
#include <string>

namespace flowfe {

// True when `a` and `b` name the same file: by file identity (device and
// inode, std::filesystem::equivalent) when both exist, so that a link or
// another spelling of the path is caught; by their normal absolute paths
// (std::filesystem::weakly_canonical) when either does not exist yet, so that
// a file about to be written is compared with one by its name.  An error of
// the file system counts as "not the same".
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The name under which `path` is written until it is whole: `path` + ".part"
// in the same folder, or, when that last part would be longer than the
// folder takes (a name of 251 characters or more on most file systems), the
// start of the name, "~", a 16-digit hexadecimal digest of the whole name
// and ".part", which fits and stays apart from other long names.
std::string staged_name(const std::string& path);
// Whether a file name is a staged name that staged_name makes for a long
// name ("...~<16 hex digits>.part").
bool is_long_staged_name(const std::string& name);
// The name an earlier file of `path` is held under while a hand-over puts
// the new files in place (file_safety.hpp): `path` + ".earlier", shortened
// as staged_name shortens (".earlier" in place of ".part").
std::string held_name(const std::string& path);

// The file that writing `path` writes: `path` itself, or, when its last part
// is a symbolic link, the file the link leads to (through a chain of links;
// a relative link is taken from the link's folder), whether it exists yet
// or not.  A loop of links, or more than 40, leaves `path` as it is.
std::string written_name(const std::string& path);

}  // namespace flowfe
