#include "core/file_identity.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
}  // namespace

std::string staged_name(const std::string& path) {
  const std::filesystem::path p(path);
  const std::string leaf = p.filename().string();
  const std::filesystem::path folder = p.parent_path().empty() ? "." : p.parent_path();
  const long most = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t room = most > 0 ? static_cast<std::size_t>(most) : 255;
  if (leaf.size() + 5 <= room) return path + PART;
  char tail[40];
  std::snprintf(tail, sizeof tail, "~%016llx%s", static_cast<unsigned long long>(digest(leaf)),
                PART);
  const std::size_t keep = room > DIGEST_LENGTH + 6 ? room - DIGEST_LENGTH - 6 : 0;
  const std::string shorter = leaf.substr(0, std::min(keep, leaf.size())) + tail;
  return p.parent_path().empty() ? shorter : (p.parent_path() / shorter).string();
}

bool is_long_staged_name(const std::string& name) {
  const std::size_t n = name.size(), tail = DIGEST_LENGTH + 6;
  if (n < tail || !name.ends_with(PART) || name[n - tail] != '~') return false;
  return std::all_of(name.end() - static_cast<long>(tail) + 1, name.end() - 5,
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace flowfe
