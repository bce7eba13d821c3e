#pragma once
// The share popup over the game-over panel, in the additive scene "SharePopup": the picture
// of the screen as the player saw it, the words that go with it, and two buttons. Share asks
// the grown-up gate first and then hands picture and words to the system's sharing; nothing
// is ever sent from here. The game below stays as it was: time stands still while it is open.
#include <memory>
#include <string>

#include "platform/object/Component.h"
#include "platform/render/Sprite.h"
#include "platform/share/Sharing.h"

namespace sky {

struct Picture;

class SharePopupScript final : public ComponentOf<SharePopupScript> {
public:
    // The game's address, added to the words when the configuration gives one.
    static std::string gameUrl;
    // Takes the screen as it stands and opens the popup with it and `text`, unless one is
    // open or opening.
    static void Open(Engine& e, std::string text);
    // "I popped 42 in Skypop! My best is 57." and the address.
    static std::string PostText(int score, int best);

    ObjectHandle picture;      // carries the UIImage that shows the screenshot
    ObjectHandle postText;     // carries the UIText of the words
    ObjectHandle status;       // carries the UIText that says what sharing did
    ObjectHandle eventSystem;  // the popup scene's own UIEventSystem
    SharePost post;
    ShareResult result;        // of the last share, empty before one
    float prevTimeScale = 1;

    void start() override;
    void update() override;  // shows the system's later answer to a share
    void SharePicture();  // the share button: through the gate, then Send
    void Send();
    void CloseShare();

    void remapRefs(const RefRemap& remap) override {
        remap(picture);
        remap(postText);
        remap(status);
        remap(eventSystem);
    }

private:
    friend struct GameStaticsTestAccess;
    static SharePost pending_;
    static bool opening_;
    void show(ShareResult r);  // keeps it as the result and puts its words in the status line
    std::shared_ptr<const Picture> pixels_;  // the screenshot's sprite draws these
};

}  // namespace sky
