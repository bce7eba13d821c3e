#pragma once
// Asks for one full-screen ad five seconds of game time after its scene starts.
#include "ads/crosspromo/ZebAdsClient.h"
#include "platform/object/Method.h"

namespace sky {

class FullScreenAdManager : public ComponentOf<FullScreenAdManager> {
public:
    void start() override;
    void ShowZebFullScreenAd();

    std::span<const Method> methods() const override {
        static const Method table[] = {method<&FullScreenAdManager::ShowZebFullScreenAd>("ShowZebFullScreenAd")};
        return table;
    }
};

}  // namespace sky
