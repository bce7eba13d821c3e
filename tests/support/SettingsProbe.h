#pragma once
// What tests ask of Settings that the game never does: whether a key holds a readable value, and
// whether writes are still waiting for a save.
#include <string_view>

#include "platform/storage/Settings.h"

namespace sky::test {

struct SettingsProbe {
    static bool hasKey(const Settings& settings, std::string_view key) {
        return settings.values_.find(key) != settings.values_.end();
    }
    static bool hasPending(const Settings& settings) { return !settings.pending_.empty(); }
};

inline bool hasKey(const Settings& settings, std::string_view key) { return SettingsProbe::hasKey(settings, key); }
inline bool hasPending(const Settings& settings) { return SettingsProbe::hasPending(settings); }

}  // namespace sky::test
