#pragma once
// The folder where the game keeps what it writes: settings, progress, logs.
// Nothing is created until ensure(), so a game that only reads never leaves an empty folder behind.
#include <filesystem>
#include <string_view>

namespace sky {

class DataFolder {
public:
    explicit DataFolder(std::filesystem::path root);

    const std::filesystem::path& root() const;

    // root / name. Only a plain file name is accepted: anything that could climb out of the
    // folder or into a subfolder throws std::invalid_argument.
    std::filesystem::path file(std::string_view name) const;

    // Creates the folder and its parents if they are missing; throws std::filesystem::filesystem_error
    // when that is impossible (for instance a plain file is in the way).
    void ensure() const;

    // $XDG_DATA_HOME/skypop when XDG_DATA_HOME is set and absolute, else $HOME/.local/share/skypop.
    static std::filesystem::path defaultRoot();

private:
    std::filesystem::path root_;
};

}  // namespace sky
