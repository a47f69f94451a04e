// The output files of the tools.
//
// Every file a tool writes goes through open_tool_output: it is written under
// a temporary name (the name plus ".part") and takes its own name only when
// it is closed whole (Units::close), so that a tool stopped half-way, a full
// disk or a write, flush or close that fails leaves no cut file under the
// name: the temporary is removed and the tool stops with "CANNOT WRITE FILE
// name: reason" and a nonzero status.  An output name that resolves to one of
// the files the tool reads (the inputs given, and every file opened for
// reading through the same units; the same file by any path) is refused
// before anything is opened, so a tool never writes over its own input.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>

#include "core/units.hpp"

namespace flowfe {

// Whether `name` resolves to one of `inputs` (std::filesystem::equivalent
// where both exist, the same normal path otherwise).
bool names_an_input(const std::string& name, std::span<const std::filesystem::path> inputs);

// Opens the tool output `name` on unit `n` (staged, see above); refused with
// "FILE name IS AN INPUT OF THIS TOOL" when it names one of `inputs`.
void open_tool_output(Units& units, int n, const std::string& name,
                      std::span<const std::filesystem::path> inputs = {},
                      Access access = Access::Formatted);
inline void open_tool_output(Units& units, int n, const std::string& name,
                             std::initializer_list<std::filesystem::path> inputs,
                             Access access = Access::Formatted) {
  open_tool_output(units, n, name,
                   std::span<const std::filesystem::path>(inputs.begin(), inputs.size()), access);
}

}  // namespace flowfe
