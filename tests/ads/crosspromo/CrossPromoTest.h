#pragma once
// An engine with the game's scenes, a picture decoder, a catalogue written straight into the
// data folder, and the cross-promotion statics reset around each test.
#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "ads/crosspromo/ZebAdsClient.h"
#include "platform/render/Camera.h"
#include "platform/sdl/SdlImageDecoder.h"
#include "scenes/CrossPromoScenes.h"
#include "scenes/Scenes.h"
#include "support/TestEngine.h"
#include "support/ZebAdsClientTestAccess.h"

namespace sky::test {

struct CatalogueAd {
    int type;
    std::string name;
    std::string image;  // written as a PNG of the given size unless empty
    int width = 64, height = 48;
};

class CrossPromoTest : public EngineTest {
protected:
    CrossPromoTest() {
        ZebAdsClientTestAccess::resetStatics();
        ZebAdsClient::service = {};
        ZebAdsClient::service.appId = "skypop";
        ZebAdsClient::service.http.connectTimeoutSeconds = 1;
        ZebAdsClient::service.http.lowSpeedBytesPerSecond = 1;
        ZebAdsClient::service.http.lowSpeedSeconds = 1;
        // The ads' own path, as they were designed; the gate's tests switch it on.
        GrownUpGate::beforeLinks = false;
        setUp();
    }
    ~CrossPromoTest() override {
        engine.reset();
        ZebAdsClientTestAccess::resetStatics();
        ZebAdsClient::service = {};
    }
    void setUp() {
        engine->setImageDecoder(std::make_unique<SdlImageDecoder>());
        registerGame(*engine);
        // A plain scene with the ads placed as the title screen has them, and one without.
        engine->registerScene("AdsScene", [](Engine& e) {
            addCamera(e);
            addCrossPromo(e, true);
        });
        engine->registerScene("Plain", [](Engine& e) { addCamera(e); });
    }
    static void addCamera(Engine& e) {
        ObjectHandle cam = e.createObject("Main Camera");
        e.object(cam)->tag = "MainCamera";
        e.add<Camera>(cam);
    }

    static void writePng(const std::filesystem::path& file, int w, int h, uint32_t rgb = 0x3366cc) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0xff000000u | rgb);
        IMG_SavePNG(s, file.c_str());
        SDL_FreeSurface(s);
    }
    static std::string catalogueJson(const std::vector<CatalogueAd>& ads) {
        nlohmann::json list = nlohmann::json::array();
        for (const CatalogueAd& a : ads)
            list.push_back({{"AdvertType", a.type}, {"AppName", a.name}, {"AppUrl", "https://example.com/" + a.name},
                            {"Image", "https://cdn.example.com/ads/" + a.image}, {"ImageWidth", a.width},
                            {"ImageHeight", a.height}});
        return list.dump();
    }
    // "Ads.json" and its pictures, as an unpacked catalogue leaves them.
    void writeCatalogue(const std::vector<CatalogueAd>& ads) {
        std::ofstream(dir / "Ads.json") << catalogueJson(ads);
        for (const CatalogueAd& a : ads)
            if (!a.image.empty()) writePng(dir / a.image, a.width, a.height);
    }
    size_t count(const std::string& line) {
        auto lines = logLines();
        return size_t(std::count(lines.begin(), lines.end(), line));
    }
    bool sceneLoaded(const std::string& name) {
        auto s = engine->loadedScenes();
        return std::find(s.begin(), s.end(), name) != s.end();
    }
};

}  // namespace sky::test
