#pragma once
// The desktop's own opener (SDL_OpenURL: xdg-open on Linux, started without a shell, the
// address as its one argument).
#include "platform/net/UrlOpener.h"

namespace sky {

class SdlUrlOpener : public UrlOpener {
protected:
    bool launch(const std::string& url) override;
};

}  // namespace sky
