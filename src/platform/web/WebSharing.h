#pragma once
// The browser's sharing. Where the browser can share files (the Web Share API), the picture as
// a PNG file and the words go to the system's share sheet; elsewhere the picture is downloaded
// and the words copied to the clipboard. Either way the browser answers later, through a
// promise: handOver says what has started, and what came of it is the later answer
// (Sharing::takeAnswer), there from the browser's next turn of the loop.
#include "platform/share/Sharing.h"

namespace sky {

class WebSharing : public Sharing {
protected:
    // Must run in the frame of the tap that asked: browsers open the share sheet only in answer
    // to the user's own gesture, and a later turn of the loop has none.
    ShareResult handOver(const SharePost& post) override;
};

}  // namespace sky
