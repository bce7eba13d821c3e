#pragma once
// The browser's sharing. Where the browser can share files (the Web Share API), the picture as
// a PNG file and the words go to the system's share sheet; elsewhere the picture is downloaded
// and the words copied to the clipboard. Either way the browser answers later, through a
// promise: handOver says what has started, and `answered` hears, from the browser's loop, what
// came of it.
#include <functional>

#include "platform/share/Sharing.h"

namespace sky {

class WebSharing : public Sharing {
public:
    using Answered = std::function<void(const ShareResult&)>;
    explicit WebSharing(Answered answered) : answered_(std::move(answered)) {}

protected:
    // Must run in the frame of the tap that asked: browsers open the share sheet only in answer
    // to the user's own gesture, and a later turn of the loop has none.
    ShareResult handOver(const SharePost& post) override;

private:
    Answered answered_;
};

}  // namespace sky
