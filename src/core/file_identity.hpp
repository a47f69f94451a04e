// Whether two names lead to one file, and the staged name of an output.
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

}  // namespace flowfe
