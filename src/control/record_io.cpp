// Placeholder until the formatter lands.
#include "control/record_io.hpp"

namespace flowfe::fio {
std::vector<std::string> format(std::string_view, std::span<const Item>) {
  throw std::logic_error("formatter not built");
}
int read_records(std::string_view, std::span<const std::string>, std::span<const Target>) {
  throw std::logic_error("formatter not built");
}
int records_needed(std::string_view, int) { return 1; }
std::string card_image(std::string_view line) {
  std::string s(line.substr(0, 100));
  s.resize(100, ' ');
  return s;
}
std::string list_write(std::span<const Item>) { throw std::logic_error("formatter not built"); }
ListReader::ListReader(std::span<const Target> targets) : targets_(targets) {}
bool ListReader::feed(std::string_view) { throw std::logic_error("formatter not built"); }
}  // namespace flowfe::fio
