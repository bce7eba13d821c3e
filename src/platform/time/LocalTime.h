#pragma once
// A local date and time as the user's clock shows it, with the text forms of the user's
// locale: the locale's date, a blank, its time ("12/23/2026 06:11:28 AM" in en_US,
// "23.12.2026 06:11:28" in de_DE), and the parser that reads that form back.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sky {

class LocalTime {
public:
    // The user's clock, or the one set with setClock.
    static LocalTime now();
    // A clock of the caller's in place of the user's (an empty one puts the user's back): a
    // headless run that names its start time gives the same stored times on every run.
    static void setClock(std::function<LocalTime()> clock);
    // Now as ISO 8601 with milliseconds and the UTC offset ("2026-12-24T09:30:00.250+0100"),
    // for records kept beside the settings. On a clock set with setClock the milliseconds are 0,
    // so a run that names its start time writes the same stamps every time.
    static std::string stampNow();
    // 1 January of the year 1, 00:00:00: what a time never stored counts as.
    static LocalTime earliest();
    static LocalTime fromFields(int year, int month, int day, int hour, int minute, int second);

    std::string toText() const;
    // Nothing when the text is not a date and time in the locale's form.
    static std::optional<LocalTime> parse(std::string_view text);
    // "YYYY-MM-DDTHH:MM:SS", whatever the locale; nothing for text of another form or a day
    // that does not exist.
    static std::optional<LocalTime> parseIso(std::string_view text);
    // "YYYY-MM-DDTHH:MM:SS", the form parseIso reads.
    std::string toIso() const;

    LocalTime plusSeconds(int64_t seconds) const { return LocalTime(seconds_ + seconds); }
    // Wall-clock hours from `earlier` to this time, fractions included (negative when earlier is later).
    double hoursSince(const LocalTime& earlier) const { return double(seconds_ - earlier.seconds_) / 3600.0; }
    friend bool operator==(const LocalTime&, const LocalTime&) = default;

private:
    explicit LocalTime(int64_t seconds) : seconds_(seconds) {}
    std::tm fields() const;
    int64_t seconds_;  // seconds since 0001-01-01 00:00:00 on the local wall clock
};

}  // namespace sky
