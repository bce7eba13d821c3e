#pragma once
// The folder where the game keeps what it writes: settings, the catalogue, logs, analytics.
#include <filesystem>

namespace sky {

// $XDG_DATA_HOME/skypop when XDG_DATA_HOME is set and absolute, else $HOME/.local/share/skypop.
// Nothing is created here: whatever writes first makes the folder, so a run that only reads
// leaves no empty folder behind.
std::filesystem::path defaultDataFolder();

}  // namespace sky
