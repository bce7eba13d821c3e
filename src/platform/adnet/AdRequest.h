#pragma once
// An ad request: the targeting a publisher attaches to every load, in the order it was set.
// Requests are values; a builder makes them.
#include <string>
#include <vector>

namespace sky {

// The network's gender values.
enum class Gender { Unknown = 0, Male = 1, Female = 2 };

struct AdDate {
    int year = 0, month = 0, day = 0;  // midnight of that day
    friend bool operator==(const AdDate&, const AdDate&) = default;
};

class AdRequest {
public:
    enum class Option { TestDevice, Keyword, Gender, Birthday, ChildDirectedTreatment, Extra };
    struct Entry {
        Option option;
        std::string key;    // extras only
        std::string value;  // as the network reads it: "1" for male, "1985-01-01", "true"
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    class Builder {
    public:
        Builder& addTestDevice(std::string deviceId);
        Builder& addKeyword(std::string keyword);
        Builder& setGender(Gender gender);
        Builder& setBirthday(AdDate birthday);
        Builder& tagForChildDirectedTreatment(bool childDirected);
        Builder& addExtra(std::string key, std::string value);
        AdRequest build() const;

    private:
        std::vector<Entry> entries_;
    };

    const std::vector<Entry>& entries() const { return entries_; }
    // The value of an extra; empty when the request has none of that key.
    std::string extra(const std::string& key) const;
    friend bool operator==(const AdRequest&, const AdRequest&) = default;

private:
    std::vector<Entry> entries_;
};

}  // namespace sky
