/*
 * Decides whether a relative path belongs to the game by comparing its first part with a table of
 * reserved names. Both sides are folded first, so "Settings.DB./x" is checked as "settings.db".
 */
#include "platform/storage/DataFiles.h"

#include <cctype>
#include <string>

namespace sky::dataFiles {

namespace {

struct Reserved {
    const char* name;
    bool family;  // also every name that begins with it: journals, rotations, working copies
};

constexpr Reserved kReserved[] = {
    {kSettings, true},  {kLog, true},         {kAnalytics, true},   {kShared, false}, {kAdsArchive, true},
    {kAdsRecord, true}, {kAdsLock, true},     {kAdsStaging, true},  {kAdsBackup, true},
};

std::string folded(std::string_view name) {
    std::string out(name);
    while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool isGameFile(std::string_view path) {
    const std::string first = folded(path.substr(0, path.find('/')));
    for (const Reserved& r : kReserved) {
        // A family entry also covers longer names such as "settings.db-wal", while "shared" must
        // match whole: "shared/a.png" is the game's, "shared2" is not.
        const std::string own = folded(r.name);
        if (r.family ? first.starts_with(own) : first == own) return true;
    }
    return false;
}

}  // namespace sky::dataFiles
