// Any bytes as settings.db, opened as the game opens it at start. Whatever they hold: the game
// starts; a file it cannot use is moved aside whole, under a name of its own beside it, never
// changed or deleted; the best score saved afterwards reads back in the next run, or the game
// said why it could not keep it; and nothing is made outside the data folder but the settings
// files and their companions.
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "platform/log/Log.h"
#include "platform/storage/Settings.h"
#include "platform/storage/SqliteSettingsFile.h"

namespace fs = std::filesystem;
using namespace sky;
using fuzz::require;

namespace {

bool settingsFileName(const std::string& name) {
    std::string rest = name.substr(0, 11) == "settings.db" ? name.substr(11) : "?";
    if (rest.starts_with(".damaged-")) {
        rest.erase(0, 9);
        while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') rest.erase(0, 1);
    }
    return rest.empty() || rest == "-wal" || rest == "-shm" || rest == "-journal";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const fuzz::Sandbox box;
    box.clear();
    const fs::path dir = box.root() / "data";
    const fs::path file = dir / "settings.db";
    fs::create_directory(dir);
    const std::string bytes(fuzz::bytesOf(data, size));
    fuzz::writeFile(file, bytes);

    Log log;
    bool toldCannotKeep = false;
    {
        Settings settings(std::make_unique<SqliteSettingsFile>(file), log);
        settings.onCannotKeep([&](const std::string&, bool) { toldCannotKeep = true; });
        settings.getInt("MaxScore");
        settings.setInt("MaxScore", 1655);
        settings.setString("Music", "on");
        settings.save();
    }
    for (const auto& [name, kind] : fuzz::listTree(box.root())) {
        if (name == "data") continue;
        require(name.starts_with("data/") && kind == "file" && settingsFileName(name.substr(5)),
                "nothing but the settings files is made");
    }
    if (fs::exists(dir / "settings.db.damaged-1"))
        require(fuzz::readFile(dir / "settings.db.damaged-1") == bytes, "a file moved aside is the file found, whole");
    Settings next(std::make_unique<SqliteSettingsFile>(file), log);
    require(toldCannotKeep || (next.getInt("MaxScore") == 1655 && next.getString("Music") == "on"),
            "a saved best score reads back in the next run, or the game said why not");
    return 0;
}
