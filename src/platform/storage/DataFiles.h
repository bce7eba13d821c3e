#pragma once
// The names of what the game keeps in its data folder, in one place. Whatever writes one of
// these takes its name from here, and a catalogue, which unpacks into the same folder, may
// write none of them: a file the game starts keeping there is named here, or the test that
// walks a whole run's data folder finds it unreserved.
#include <string_view>

namespace sky::dataFiles {

inline constexpr const char* kSettings = "settings.db";  // with its journals and damaged copies beside it
inline constexpr const char* kLog = "skypop.log";        // and the one before it, .1
inline constexpr const char* kAnalytics = "analytics.jsonl";
inline constexpr const char* kShared = "shared";  // a folder: the pictures a headless run shared
// The catalogue's own: the downloaded archive, the record of the files it installed, the lock
// one copy holds while it installs, and the working folders of an install (NAME.TAG).
inline constexpr const char* kAdsArchive = "Ads.zip";
inline constexpr const char* kAdsRecord = "Ads.files";
inline constexpr const char* kAdsLock = "Ads.lock";
inline constexpr const char* kAdsStaging = "Ads.staging";
inline constexpr const char* kAdsBackup = "Ads.old";

// Whether a path in the data folder (relative, normalised, "/" between its parts) is one of
// the game's own or lies inside one, in any spelling a file system may take for it:
// "Settings.DB", "settings.db." and "SKYPOP.LOG " are the same file on some.
bool isGameFile(std::string_view path);

}  // namespace sky::dataFiles
