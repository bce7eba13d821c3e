#pragma once
// The desktop's sharing: the picture goes into the user's pictures folder, under Skypop/, the
// words onto the clipboard (SDL's, so the window must be open), and the popup says where the
// file went. Nothing is posted anywhere: the player (or the grown-up) takes it from there.
#include "platform/share/Sharing.h"

namespace sky {

class DesktopSharing : public Sharing {
public:
    // `folder`: where the pictures go; the default is picturesFolder()/Skypop, looked up at
    // each share, so a folder moved while the game runs is followed.
    explicit DesktopSharing(std::filesystem::path folder = {}) : folder_(std::move(folder)) {}

protected:
    ShareResult handOver(const SharePost& post) override;

private:
    std::filesystem::path folder_;
};

}  // namespace sky
