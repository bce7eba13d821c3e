#pragma once
// Opens an address from the catalogue in the system's browser or store. Only http and https
// addresses are ever handed on: a catalogue comes from the network, and a "file:" or custom
// scheme address would have the desktop run whatever handles it. Every address that was
// opened is remembered, so a headless run can list them.
#include <string>
#include <string_view>
#include <vector>

namespace sky {

class Log;

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False (and a log line) for an address that is not http or https, or that the desktop refused.
    bool open(std::string_view url, Log& log);
    const std::vector<std::string>& opened() const { return opened_; }
    static bool isWebAddress(std::string_view url);

protected:
    // Hands the address to the system; false when it could not.
    virtual bool launch(const std::string& url) = 0;

private:
    std::vector<std::string> opened_;
};

// Starts nothing: headless runs and tests only record the addresses.
class RecordingUrlOpener : public UrlOpener {
protected:
    bool launch(const std::string&) override { return true; }
};

}  // namespace sky
