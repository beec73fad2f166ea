// The command line's shared rules: validators every command uses the same
// way, and the reading of the line before CLI11 parses it.
//
// Options of the whole program (--save-dir, --assets, --log, --seed, --dt,
// --ads*, --safe-area, --headless) may stand anywhere, before or after the
// command (`slidestack save --save-dir D set coin 1`): they are moved to the
// front first, so each is parsed, and checked, once and the same way.
// "--name=" with nothing after "=" is an empty value, never the next word.
#pragma once

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace app {

// A non-empty path (an empty one would quietly mean "the default folder").
extern const CLI::Validator kNotEmptyPath;
// A non-empty name (a scene).
extern const CLI::Validator kNotEmptyName;
// Seconds above 0 that a float holds (CLI11's PositiveNumber lets "nan" through).
extern const CLI::Validator kSeconds;
// A finite number (CLI11's Range lets "nan" through); combine with a Range.
extern const CLI::Validator kFinite;
// A whole number of digits only, 0 to the largest value of an unsigned 64-bit
// integer (CLI11 would take "-1" as the largest).
extern const CLI::Validator kWholeU64;

// The arguments after the program's name, with the program-wide options
// moved to the front and "--name=" split into "--name" and "".
std::vector<std::string> arrange_arguments(int argc, const char* const* argv);

}  // namespace app
