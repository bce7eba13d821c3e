#pragma once
// Hands a prepared post (a picture and its words) to the system's own way of sharing. The game
// never sends anything itself: a backend passes the post to whatever the system offers (the
// desktop saves the picture and copies the words, a browser its share sheet) and says what it
// did, in words the popup shows. Every post handed over is remembered, so a headless run can
// list them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sky {

class Log;

struct SharePost {
    std::vector<uint8_t> png;  // the picture, a whole PNG file
    std::string text;
};

struct ShareResult {
    bool handedOver = false;
    std::string picture;  // where the picture went when it became a file; empty otherwise
    std::string message;  // what happened, for the player (and the grown-up) to read
};

// A post as it was handed over, for the state dump.
struct SharedPost {
    std::string picture;
    std::string text;
};

class Sharing {
public:
    virtual ~Sharing() = default;
    ShareResult share(const SharePost& post, Log& log);
    const std::vector<SharedPost>& shared() const { return shared_; }
    // What the system said later of the last post, once: a browser's share sheet answers after
    // the tap's frame has ended. Whoever asked reads it in a frame of its own, as the game reads
    // every other event a backend hears between frames; a newer post drops an unread answer.
    std::optional<ShareResult> takeAnswer() { return std::exchange(answer_, std::nullopt); }

protected:
    virtual ShareResult handOver(const SharePost& post) = 0;
    // For a backend whose system answers after handOver has returned.
    void answerLater(ShareResult result) { answer_ = std::move(result); }

private:
    std::vector<SharedPost> shared_;
    std::optional<ShareResult> answer_;
};

// Writes the PNG as a new file in `folder` (made when missing), named by the local date and
// time: "skypop-2026-12-23-061128.png", then "skypop-2026-12-23-061128-2.png" and so on, so an
// earlier picture is never written over, not even by a second copy of the game in the same
// second. Returns the file, or throws std::runtime_error with the reason.
std::filesystem::path savePicture(const std::filesystem::path& folder, const std::vector<uint8_t>& png);

// The user's pictures folder as the XDG user directories name it: XDG_PICTURES_DIR in
// user-dirs.dirs (under $XDG_CONFIG_HOME, else ~/.config), else the variable of that name in
// the environment, else ~/Pictures.
std::filesystem::path picturesFolder();

// Headless runs and tests: the picture is saved in a folder of the data folder, the post is
// recorded, and nothing reaches the system.
class RecordingSharing : public Sharing {
public:
    explicit RecordingSharing(std::filesystem::path folder) : folder_(std::move(folder)) {}

protected:
    ShareResult handOver(const SharePost& post) override;

private:
    std::filesystem::path folder_;
};

}  // namespace sky
