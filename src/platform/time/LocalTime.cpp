/*
 * Keeps a wall-clock time as one count of seconds and turns it into calendar fields and text and
 * back. Fields read by parseIso, by parse or from the system clock in now go through fromFields
 * and daysFromCivil into the count; toIso and toText come back through fields and civilFromDays.
 * The clock given to setClock is shared state that now and stampNow ask first. toText and parse
 * switch the thread to the user's locale while they run.
 */
#include "platform/time/LocalTime.h"

#include <chrono>
#include <clocale>
#include <cstdio>
#include <ctime>
#include <locale.h>

namespace sky {

namespace {

// Days from 0001-01-01 in the proleptic Gregorian calendar (Howard Hinnant's days_from_civil,
// moved to year 1).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so the leap day comes last and January and February belong to
    // the year before. For 0001-01-01 y becomes 0, doy and doe are 306, and 306 - 719468 + 719162
    // gives day 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468 + 719162;
}

void civilFromDays(int64_t z, int& y, int& m, int& d) {
    // Day 0 becomes 306, counted from 1 March of the year 0; then yoe is 0, doy 306 and mp 10,
    // which gives back 1 January of the year 1.
    z += 719468 - 719162;
    // Division truncates toward zero, so a negative count is first moved down to land in the era
    // before.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(int64_t(yoe) + era * 400 + (m <= 2));
}

// The user's locale for the length of one call, on this thread only: the rest of the program
// keeps the "C" locale its number formatting relies on.
class UserLocale {
public:
    UserLocale() {
        loc_ = newlocale(LC_ALL_MASK, "", nullptr);
        // uselocale given null would only report the current locale, so "C" stands in when the
        // user's cannot be loaded.
        if (!loc_) loc_ = newlocale(LC_ALL_MASK, "C", nullptr);
        old_ = uselocale(loc_);
    }
    ~UserLocale() {
        // The thread must have left loc_ before it is freed.
        uselocale(old_);
        freelocale(loc_);
    }
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

private:
    locale_t loc_;
    locale_t old_;
};

}  // namespace

namespace {

std::function<LocalTime()>& clockOverride() {
    static std::function<LocalTime()> clock;
    return clock;
}

}  // namespace

void LocalTime::setClock(std::function<LocalTime()> clock) { clockOverride() = std::move(clock); }

std::optional<LocalTime> LocalTime::parseIso(std::string_view text) {
    // The length is tested first, so the fixed positions exist when they are read.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    auto field = [&](size_t at, size_t n) {
        int v = 0;
        for (size_t i = at; i < at + n; ++i) {
            // -1 lies below every lower bound checked later, so a non-digit fails the range
            // checks.
            if (text[i] < '0' || text[i] > '9') return -1;
            v = v * 10 + (text[i] - '0');
        }
        return v;
    };
    const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
    const int hour = field(11, 2), minute = field(14, 2), second = field(17, 2);
    if (year < 1 || month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return std::nullopt;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month is known to be 1 to 12 here, so the index holds. February 2024 allows 28 + 1 days,
    // February 1900 only 28.
    if (day > lengths[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
    return fromFields(year, month, day, hour, minute, second);
}

LocalTime LocalTime::now() {
    if (const auto& clock = clockOverride()) return clock();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return fromFields(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string LocalTime::stampNow() {
    std::tm local{};
    long ms = 0;
    if (clockOverride()) {
        local = clockOverride()().fields();
        std::tm normalised = local;
        std::mktime(&normalised);  // works out the offset that held at that local time
        local.tm_gmtoff = normalised.tm_gmtoff;
        local.tm_zone = normalised.tm_zone;
    } else {
        using namespace std::chrono;
        // One reading gives both the seconds and the milliseconds, so they cannot come from either
        // side of a second's turn.
        const auto t = system_clock::now();
        const std::time_t secs = system_clock::to_time_t(t);
        ms = long(duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000);
        localtime_r(&secs, &local);
    }
    char date[32], zone[8];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03ld%s", date, ms, zone);
    return out;
}

LocalTime LocalTime::earliest() { return LocalTime(0); }

LocalTime LocalTime::fromFields(int year, int month, int day, int hour, int minute, int second) {
    // Nothing is checked here: the month must already be 1 to 12. 0001-01-02 01:00:00 gives 86400
    // + 3600 = 90000.
    return LocalTime(daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second);
}

std::tm LocalTime::fields() const {
    int64_t days = seconds_ / 86400, rest = seconds_ % 86400;
    // The remainder of a negative count is negative: -1 becomes day -1 with 86399 seconds,
    // 23:59:59 of the day before.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::tm tm{};
    civilFromDays(days, tm.tm_year, tm.tm_mon, tm.tm_mday);
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    tm.tm_hour = int(rest / 3600);
    tm.tm_min = int(rest / 60 % 60);
    tm.tm_sec = int(rest % 60);
    tm.tm_isdst = -1;
    return tm;
}

std::string LocalTime::toIso() const {
    const std::tm tm = fields();
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::string LocalTime::toText() const {
    std::tm tm = fields();
    UserLocale user;
    char text[128];
    // The result is 0 when the text does not fit, which gives an empty string instead of reading
    // an unspecified buffer.
    size_t n = std::strftime(text, sizeof text, "%x %X", &tm);
    return std::string(text, n);
}

std::optional<LocalTime> LocalTime::parse(std::string_view text) {
    // strptime needs a terminating zero, which a string_view does not promise; end points into
    // this copy.
    std::string copy(text);
    std::tm tm{};
    UserLocale user;
    const char* end = strptime(copy.c_str(), "%x %X", &tm);
    if (!end) return std::nullopt;
    while (*end == ' ') ++end;
    if (*end != '\0') return std::nullopt;
    // tm starts zeroed, so a day the locale's form never set is 0 and is refused.
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31) return std::nullopt;
    return fromFields(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace sky
