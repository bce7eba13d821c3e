/*
 * Builds one JSON text from the engine's clock, scenes, objects, settings and recorded links and
 * posts, together with the game's own state. It reads live state and keeps none itself, so two
 * calls differ only where the game has moved on. Part of the game state is static and is reported
 * even with no spawner in the scene. The file writer is a thin step over the same text.
 */
#include "app/StateDump.h"

#include <nlohmann/json.hpp>

#include "app/ConfigureGame.h"
#include "app/Files.h"
#include "game/BalloonSpawner.h"
#include "game/GameManager.h"
#include "game/GrownUpGate.h"
#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/storage/Settings.h"

namespace sky {

std::string dumpState(Engine& e) {
    using nlohmann::ordered_json;
    ordered_json j;
    j["frame"] = e.clock().frameCount;
    j["time"] = e.clock().time;
    j["timeScale"] = e.timeScale();
    j["scenes"] = e.loadedScenes();
    j["gameState"] = BalloonSpawner::stateName(BalloonSpawner::currentState);

    ordered_json game = ordered_json::object();
    // Without a spawner on the main camera, score, lives and maxScore are left out, not written as
    // 0.
    if (BalloonSpawner* s = BalloonSpawner::find(e)) {
        game["score"] = s->score;
        game["lives"] = s->livesLeft();
        game["maxScore"] = s->maxScore;
    }
    game["isLevel1"] = GameManager::isLevel1;
    game["isLevel2"] = GameManager::isLevel2;
    game["isChallengeMode"] = GameManager::isChallengeMode;
    // A separate flag from isChallengeMode above, one letter apart: this is the one the spawner
    // reads when it picks a target balloon.
    game["isChallangeMode"] = BalloonSpawner::isChallangeMode;
    game["startSpeed"] = GameManager::startSpeed;
    game["startInterval"] = GameManager::startInterval;
    j["game"] = game;

    ordered_json objects = ordered_json::array();
    for (ObjectHandle h : e.sceneObjects()) {
        const GameObject* o = e.object(h);
        if (!o) continue;
        Vec3 p = e.worldPosition(h);
        ordered_json obj;
        obj["name"] = o->name;
        obj["tag"] = o->tag;
        obj["active"] = e.activeInHierarchy(h);
        obj["x"] = p.x;
        obj["y"] = p.y;
        obj["scene"] = e.sceneName(o->scene());
        // No renderer leaves out both keys; a renderer without a sprite gives a null sprite and
        // still an alpha.
        if (const SpriteRenderer* r = e.spriteRenderer(h)) {
            obj["sprite"] = r->sprite ? ordered_json(e.sprites().info(r->sprite).name) : ordered_json(nullptr);
            obj["alpha"] = r->color.a;
        }
        objects.push_back(std::move(obj));
    }
    j["objects"] = std::move(objects);

    // The keys come unique and in order: built as a list in one go, since adding them one by
    // one looks each up among those before it (200,000 rows took 25 s).
    std::vector<std::pair<const std::string, ordered_json>> rows;
    // Each setting keeps its stored type, so a number stays a number in the JSON.
    for (auto& [key, value] : e.settings().all())
        std::visit([&, k = key](auto& v) { rows.emplace_back(k, v); }, value);
    j["settings"] = ordered_json::object_t(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    j["openedUrls"] = e.urlOpener().opened();
    ordered_json posts = ordered_json::array();
    for (const SharedPost& p : e.sharing().shared()) posts.push_back({{"picture", p.picture}, {"text", p.text}});
    j["sharedPosts"] = std::move(posts);
    // What a headless script needs to pass the gate: the question and the right answer's name.
    if (const GrownUpGate* g = GrownUpGate::Open(e))
        j["gate"] = {{"question", g->questionText}, {"answer", "GateAnswer" + std::to_string(g->rightAnswer)}};
    j["configuration"] = appliedConfiguration(e);
    // dump throws on a string that is not valid UTF-8.
    return j.dump(2) + "\n";
}

// The text is complete before the file is touched, so a dump that throws leaves an earlier file as
// it was.
void writeStateDump(Engine& e, const std::filesystem::path& file) { writeWholeFile(file, dumpState(e)); }

}  // namespace sky
