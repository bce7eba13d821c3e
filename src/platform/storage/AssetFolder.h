#pragma once
// Where the game's read-only art lives, found at run time so that one binary runs from its build
// folder, from any install prefix and from an unpacked package alike.
#include <filesystem>

namespace sky {

// The environment variable that names the asset folder outright (for trying out new art).
inline constexpr const char* kAssetFolderVariable = "SKYPOP_ASSETS";

// The asset folder for a program at `executable`, with `overrideValue` the environment value
// (null when unset). In order:
//   1. the override, when set and not empty (a relative one is taken from the working folder);
//   2. `assets` beside the executable (the build tree links it there);
//   3. `../share/skypop/assets` from the executable's folder (an installed tree, any prefix).
// The first candidate that is a folder wins; a set override wins or fails alone, because a
// silent fall-back would show the old art while the user thinks the new art is broken.
// Throws std::runtime_error naming every place it looked when none is a folder.
std::filesystem::path findAssetFolder(const char* overrideValue, const std::filesystem::path& executable);

// findAssetFolder() for this process: the environment variable and the running executable.
std::filesystem::path assetFolder();

// The file of the running program, each platform its own way (RunningProgram.cpp on Linux,
// platform/web/RunningProgram.cpp in the browser and under Node). Throws std::runtime_error
// when it cannot tell.
std::filesystem::path runningProgram();

}  // namespace sky
