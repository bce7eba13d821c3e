#pragma once
// Analytics: menu choices reported as events. The game logs and never waits for or reads a
// result. The logger names its own join-group event and group-identifier parameter.
#include <string_view>

namespace sky {

class AnalyticsLogger {
public:
    static constexpr std::string_view kEventJoinGroup = "join_group";
    static constexpr std::string_view kParameterGroupId = "group_id";

    virtual ~AnalyticsLogger() = default;
    virtual void logEvent(std::string_view event, std::string_view parameter, std::string_view value) = 0;
    // Everything logged so far reaches its destination before this returns (the quit step).
    virtual void flush() {}
};

// Drops every event: the engine's logger until the program installs one.
class NoAnalytics : public AnalyticsLogger {
public:
    void logEvent(std::string_view, std::string_view, std::string_view) override {}
};

}  // namespace sky
