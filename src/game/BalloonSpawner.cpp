#include "game/BalloonSpawner.h"

#include <algorithm>
#include <climits>

#include "game/BalloonScript.h"
#include "game/GameManager.h"
#include "platform/Engine.h"
#include "platform/adnet/AdNetwork.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Camera.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/storage/Settings.h"

namespace sky {

BalloonSpawner::GameStates BalloonSpawner::currentState = BalloonSpawner::GameStates::Playing;
bool BalloonSpawner::isChallangeMode = false;

std::span<const Method> BalloonSpawner::methods() const {
    static const Method table[] = {
        method<&BalloonSpawner::SpawnBalloon>("SpawnBalloon"),
        method<&BalloonSpawner::ShowGameOver>("ShowGameOver"),
        method<&BalloonSpawner::BalloonPopDuration>("BalloonPopDuration"),
        method<&BalloonSpawner::ResetGame>("ResetGame"),
        method<&BalloonSpawner::AddScore>("AddScore"),
        method<&BalloonSpawner::AddLives>("AddLives"),
        method<&BalloonSpawner::TimedTenPlusBalloon>("TimedTenPlusBalloon"),
        method<&BalloonSpawner::TimedSMBalloon>("TimedSMBalloon"),
        method<&BalloonSpawner::TimedBombBalloon>("TimedBombBalloon"),
    };
    return table;
}

void BalloonSpawner::remapRefs(const RefRemap& remap) {
    for (auto& b : balloon) remap(b);
    for (ObjectHandle* h : {&smBalloon, &plusTenBalloon, &bombBalloon, &gameOver, &pause, &balloonToPopGO,
                            &targetBalloonTxt, &balloonHeader, &currentOverlay, &scoreDisplay, &livesDisplay})
        remap(*h);
}

BalloonSpawner* BalloonSpawner::find(Engine& e) { return e.component<BalloonSpawner>(e.mainCameraObject()); }

const char* BalloonSpawner::stateName(GameStates s) {
    switch (s) {
        case GameStates::Playing: return "Playing";
        case GameStates::Paused: return "Paused";
        case GameStates::Over: return "Over";
    }
    return "Playing";
}

AudioSource* BalloonSpawner::music() const { return getComponent<AudioSource>(); }

void BalloonSpawner::start() {
    Engine& e = engine();
    if (isChallangeMode) {
        ChangeBalloonToPop();
    } else {
        e.setActive(balloonHeader, false);
        e.setActive(balloonToPopGO, false);
        e.setActive(targetBalloonTxt, false);
        if (GameManager* gm = getComponent<GameManager>()) gm->DeleteArrow();
    }
    interval = GameManager::startInterval;
    scoreDisplay = e.findWithTag("scoreDisplay");
    livesDisplay = e.findWithTag("livesDisplay");
    ResetGame();
    if (spawnSpecialBalloons) {
        if (tenPlusInterval > 0) e.invokeRepeating(*this, "TimedTenPlusBalloon", tenPlusInterval, tenPlusInterval);
        if (smInterval > 0) e.invokeRepeating(*this, "TimedSMBalloon", smInterval, smInterval);
        if (bombInterval > 0) e.invokeRepeating(*this, "TimedBombBalloon", bombInterval, bombInterval);
    }
}

void BalloonSpawner::ResetGame() {
    Engine& e = engine();
    score = 0;
    lives = 3;
    maxScore = storedBest();
    RefreshDisplays();
    DestroyObjectsWithTag("balloon");
    // A reset sent again by message restarts the spawn timer rather than adding a second one.
    e.cancelInvoke(*this, "SpawnBalloon");
    e.invokeRepeating(*this, "SpawnBalloon", 1, interval);
    ChangeGameState(GameStates::Playing);
    if (AudioSource* m = music(); m && !m->isPlaying()) m->play();
}

void BalloonSpawner::SpawnBalloon() {
    if (currentState != GameStates::Playing) return;
    SpawnSimpleBalloon();
}

// The bottom corners of the play field, where new balloons come in: the view's, raised to the
// top of the banner strip along the bottom. Balloons that rose from under the banner drew a
// child's taps onto the ad; they start clear of it instead, their bottom edge on the strip's
// top, and the banner gets only the taps meant for it.
bool BalloonSpawner::bottomEdge(Vec3& lo, Vec3& hi) const {
    Camera* cam = engine().mainCamera();
    if (!cam) return false;
    lo = cam->viewportToWorld({0, 0, 0});
    hi = cam->viewportToWorld({1, 0, 0});
    const float strip = float(smartBannerHeight(engine().screen())) / cam->pixelsPerUnit();
    lo.y += strip;
    hi.y += strip;
    return true;
}

void BalloonSpawner::SpawnSimpleBalloon() {
    Engine& e = engine();
    Vec3 lo, hi;
    if (balloon.empty() || !bottomEdge(lo, hi)) return;
    float left = lo.x, right = hi.x, bottom = lo.y;
    int i = e.random().range(0, int(balloon.size()));
    SpriteRenderer* r = e.spriteRenderer(balloon[size_t(i)]);
    float w = r ? r->bounds().width() : 0, h = r ? r->bounds().height() : 0;
    float x = e.random().range(left + w * 0.5f, right - w * 0.5f);
    bool challenge = isChallangeMode;
    ObjectHandle copy = e.instantiate(balloon[size_t(i)], {x, bottom + h * 0.5f, 0});
    if (!challenge) return;

    // Challenge mode: after two spawns that were not of the target kind, the next one becomes it.
    BalloonScript* c = e.component<BalloonScript>(copy);
    BalloonScript* target = e.component<BalloonScript>(balloonToPopGO);
    if (!c || !target) return;
    if (c->balloonName != target->balloonName && balloonCount > 1) {
        SpriteRenderer* cr = e.spriteRenderer(copy);
        SpriteRenderer* tr = e.spriteRenderer(balloonToPopGO);
        if (cr && tr) cr->sprite = tr->sprite;
        c->explosion = target->explosion;
        c->balloonName = target->balloonName;
        balloonCount = 0;
    } else {
        balloonCount += 1;
    }
}

void BalloonSpawner::spawnSpecial(ObjectHandle tpl) {
    Engine& e = engine();
    SpriteRenderer* r = e.spriteRenderer(tpl);
    Vec3 lo, hi;
    if (!r || !bottomEdge(lo, hi)) return;
    Bounds b = r->bounds();
    float x = e.random().range(lo.x + 0.3f + b.width() * 0.5f, hi.x - 0.3f - b.width() * 0.5f);
    e.instantiate(tpl, {x, lo.y + b.height() * 0.5f, 0});
}

void BalloonSpawner::SpawnTenPlusBalloon() { spawnSpecial(plusTenBalloon); }
void BalloonSpawner::SpawnSMBalloon() { spawnSpecial(smBalloon); }
void BalloonSpawner::SpawnBombBalloon() { spawnSpecial(bombBalloon); }

// Which specials come in which mode. Challenge mode has none: a special is never the target,
// its wrong pop costs nothing and its escape would open the early-pop window, so it would
// only blur the one rule the mode teaches. Level 2 has no bombs: a balloon the child is right
// to leave alone must not cost a life by rising over the top. The treats (+10, x2) come in
// level 2 and count like any balloon there, so they are worth catching.
bool BalloonSpawner::specialComes(ObjectHandle tpl) const {
    if (currentState != GameStates::Playing || isChallangeMode) return false;
    return !(tpl == bombBalloon && GameManager::isLevel2);
}

void BalloonSpawner::TimedTenPlusBalloon() {
    if (specialComes(plusTenBalloon)) SpawnTenPlusBalloon();
}
void BalloonSpawner::TimedSMBalloon() {
    if (specialComes(smBalloon)) SpawnSMBalloon();
}
void BalloonSpawner::TimedBombBalloon() {
    if (specialComes(bombBalloon)) SpawnBombBalloon();
}

int BalloonSpawner::storedBest() const { return engine().settings().getInt("MaxScore", 0); }

void BalloonSpawner::AddScore(int newScore) {
    // The score has no bound of its own; the doubling balloon would still carry it past what an
    // int holds (and round to a negative record) after some thirty doublings, so it stops there.
    score = int(std::clamp<int64_t>(int64_t(score) + newScore, INT_MIN, INT_MAX));
    RefreshDisplays();
    // The record is the settings' to keep: raiseInt keeps the larger of ours and the file's,
    // where another copy of the game may have set a higher one since (or that the file only now
    // lets us read), and that is the one to show.
    Settings& s = engine().settings();
    // Saved at once, not at the end: a child who closes the app mid-game keeps the record.
    if (s.raiseInt("MaxScore", score)) s.save();
    maxScore = storedBest();
}

void BalloonSpawner::AddLives(int newLives) {
    lives += newLives;
    if (lives == 0) ChangeGameState(GameStates::Over);
    RefreshDisplays();
}

void BalloonSpawner::RefreshDisplays() {
    Engine& e = engine();
    if (e.alive(scoreDisplay)) e.sendMessage(scoreDisplay, "SetScore", Arg{score});
    if (e.alive(livesDisplay)) e.sendMessage(livesDisplay, "SetLives", Arg{lives});
}

void BalloonSpawner::DestroyObjectsWithTag(const std::string& tag) {
    Engine& e = engine();
    ObjectHandle spared = balloon.empty() ? ObjectHandle{} : balloon[0];
    for (ObjectHandle h : e.findAllWithTag(tag))
        if (h != spared) e.destroy(h);
}

void BalloonSpawner::ShowGameOver() {
    Engine& e = engine();
    DestroyObjectsWithTag("balloon");
    currentOverlay = e.instantiate(gameOver, {0, 0, 0});
    // The interstitial pacing on "GoogleAd" decides whether an ad follows; no such object, no ad.
    if (ObjectHandle ads = e.find("GoogleAd")) e.sendMessage(ads, "GameOverInsterstitialCall");
}

void BalloonSpawner::ChangeGameState(GameStates state) {
    Engine& e = engine();
    e.log().write(stateName(state));
    switch (currentState) {
        case GameStates::Playing:
            if (state == GameStates::Playing) {
                e.setTimeScale(1);
            } else if (state == GameStates::Paused) {
                e.setTimeScale(0);
                currentOverlay = e.instantiate(pause, {0, 0, 0});
            } else {
                e.invoke(*this, "ShowGameOver", 0);
            }
            break;
        case GameStates::Paused:
            if (state == GameStates::Playing) {
                e.destroy(currentOverlay);
                e.setTimeScale(1);
            }
            break;
        case GameStates::Over: break;
    }
    currentState = state;
}

void BalloonSpawner::SetMusicState(bool state) {
    if (AudioSource* m = music()) m->setVolume(state ? 1.0f : 0.0f);
}

void BalloonSpawner::ChangeBalloonToPop() {
    Engine& e = engine();
    if (balloon.empty()) return;
    ObjectHandle t = balloon[size_t(e.random().range(0, int(balloon.size())))];
    SpriteRenderer* header = e.spriteRenderer(balloonToPopGO);
    SpriteRenderer* tr = e.spriteRenderer(t);
    if (header && tr) header->sprite = tr->sprite;
    BalloonScript* hb = e.component<BalloonScript>(balloonToPopGO);
    BalloonScript* tb = e.component<BalloonScript>(t);
    if (!hb || !tb) return;
    hb->explosion = tb->explosion;
    hb->balloonName = tb->balloonName;
    e.log().write("Balloon To Pop " + hb->balloonName);
}

void BalloonSpawner::ChangeBalloonPopDuration() {
    isBalloonPopEarly = true;
    engine().invoke(*this, "BalloonPopDuration", 5);
}

void BalloonSpawner::BalloonPopDuration() { isBalloonPopEarly = false; }

}  // namespace sky
