/*
 * Each builder call appends one entry with its value as text, and build() copies the list, so a
 * builder can go on to make further requests. Setting an option twice keeps both entries.
 */
#include "platform/adnet/AdRequest.h"

#include <cstdio>

namespace sky {

AdRequest::Builder& AdRequest::Builder::addTestDevice(std::string deviceId) {
    entries_.push_back({Option::TestDevice, {}, std::move(deviceId)});
    return *this;
}

AdRequest::Builder& AdRequest::Builder::addKeyword(std::string keyword) {
    entries_.push_back({Option::Keyword, {}, std::move(keyword)});
    return *this;
}

AdRequest::Builder& AdRequest::Builder::setGender(Gender gender) {
    entries_.push_back({Option::Gender, {}, std::to_string(int(gender))});
    return *this;
}

AdRequest::Builder& AdRequest::Builder::setBirthday(AdDate d) {
    char text[32];
    // Zero padding turns year 1985, month 1, day 1 into 1985-01-01.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    entries_.push_back({Option::Birthday, {}, text});
    return *this;
}

AdRequest::Builder& AdRequest::Builder::tagForChildDirectedTreatment(bool childDirected) {
    entries_.push_back({Option::ChildDirectedTreatment, {}, childDirected ? "true" : "false"});
    return *this;
}

AdRequest::Builder& AdRequest::Builder::addExtra(std::string key, std::string value) {
    entries_.push_back({Option::Extra, std::move(key), std::move(value)});
    return *this;
}

AdRequest AdRequest::Builder::build() const {
    AdRequest r;
    r.entries_ = entries_;
    return r;
}

std::string AdRequest::extra(const std::string& key) const {
    // The earliest entry wins: after adding key "a" with "1" and then "2", this returns "1". An
    // extra stored with an empty value reads the same as an absent one.
    for (const Entry& e : entries_)
        if (e.option == Option::Extra && e.key == key) return e.value;
    return {};
}

}  // namespace sky
