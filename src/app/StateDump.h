#pragma once
// A JSON picture of a running game, for headless runs and tests.
#include <filesystem>
#include <string>

namespace sky {

class Engine;

std::string dumpState(Engine& e);
// Writes the dump; throws OutputError naming the file when it cannot be written.
void writeStateDump(Engine& e, const std::filesystem::path& file);

}  // namespace sky
