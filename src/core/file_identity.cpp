#include "core/file_identity.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace flowfe {

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  if (std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec))
    return std::filesystem::equivalent(a, b, ec);
  // A relative name none of whose parts exists stays relative under
  // weakly_canonical: made absolute first, "x" and "./x" compare equal.
  const std::filesystem::path ca =
      std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
  if (ec) return false;
  const std::filesystem::path cb =
      std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
  return !ec && ca == cb;
}

namespace {
constexpr std::size_t DIGEST_LENGTH = 16;  // hexadecimal digits
constexpr const char* PART = ".part";

// FNV-1a over the name: the same in every build.
std::uint64_t digest(const std::string& text) {
  std::uint64_t h = 14695981039346656037ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ULL;
  }
  return h;
}

// `path` + `suffix`, or, when that last part would be longer than the folder
// takes, the start of the name, "~", the digest of the whole name and
// `suffix`.
std::string suffixed_name(const std::string& path, const char* suffix) {
  const std::filesystem::path p(path);
  const std::string leaf = p.filename().string();
  const std::filesystem::path folder = p.parent_path().empty() ? "." : p.parent_path();
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t room = most > 0 ? static_cast<std::size_t>(most) : 255;
  const std::size_t length = std::strlen(suffix);
  if (leaf.size() + length <= room) return path + suffix;
  char tail[48];
  std::snprintf(tail, sizeof tail, "~%016llx%s", static_cast<unsigned long long>(digest(leaf)),
                suffix);
  const std::size_t fixed = DIGEST_LENGTH + 1 + length;
  const std::size_t keep = room > fixed ? room - fixed : 0;
  const std::string shorter = leaf.substr(0, std::min(keep, leaf.size())) + tail;
  return p.parent_path().empty() ? shorter : (p.parent_path() / shorter).string();
}
}  // namespace

std::string staged_name(const std::string& path) { return suffixed_name(path, PART); }

std::string held_name(const std::string& path) { return suffixed_name(path, ".earlier"); }

bool is_long_staged_name(const std::string& name) {
  const std::size_t n = name.size(), tail = DIGEST_LENGTH + 6;
  if (n < tail || !name.ends_with(PART) || name[n - tail] != '~') return false;
  return std::all_of(name.end() - static_cast<long>(tail) + 1, name.end() - 5,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string written_name(const std::string& path) {
  std::filesystem::path p(path);
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p.string();
    std::error_code ec;
    const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
    if (ec) return path;
    p = to.is_absolute() ? to : (p.parent_path() / to).lexically_normal();
  }
  return path;
}

}  // namespace flowfe
