#pragma once
// The real scenes, from the title on, with the analytics sink recorded.
#include <string>
#include <vector>

#include "platform/analytics/Analytics.h"
#include "platform/render/Camera.h"
#include "scenes/Scenes.h"
#include "support/TestEngine.h"

namespace sky::test {

struct RecordedEvent {
    std::string event, parameter, value;
};

// The analytics sink is the one edge here that cannot run for real.
class RecordingAnalytics : public AnalyticsLogger {
public:
    explicit RecordingAnalytics(std::vector<RecordedEvent>& out) : out_(out) {}
    void logEvent(std::string_view e, std::string_view p, std::string_view v) override {
        out_.push_back({std::string(e), std::string(p), std::string(v)});
    }

private:
    std::vector<RecordedEvent>& out_;
};

class Screens : public EngineTest {
protected:
    void open(const char* scene, ScreenSize screen = {540, 960}) {
        restart(screen);
        engine->setAnalytics(std::make_unique<RecordingAnalytics>(events));
        registerGame(*engine);
        ASSERT_TRUE(engine->loadSceneNow(scene));
    }
    std::string scene() const {
        auto s = engine->loadedScenes();
        return s.empty() ? "" : s.back();
    }
    // Press and release on the oldest active object with the name, as a finger would.
    bool tapObject(const std::string& name) {
        ObjectHandle h = engine->find(name);
        if (!h) return false;
        Vec3 s = engine->mainCamera()->worldToScreen(engine->worldPosition(h));
        engine->pointerDown(1, {s.x, s.y});
        engine->frame(1.0 / 60);
        engine->pointerUp(1, {s.x, s.y});
        engine->frame(1.0 / 60);
        return true;
    }
    void pressEscape() {
        engine->keys().keyDown(Key::Escape);
        engine->frame(1.0 / 60);
        engine->keys().keyUp(Key::Escape);
        engine->frame(1.0 / 60);
    }
    std::vector<RecordedEvent> events;
};

}  // namespace sky::test
