#pragma once
// The controller of one game in the play scene: score, lives and best score, the spawn timer
// and placement of new balloons, and the shared game state (also the input lock).
#include <cstdint>
#include <vector>

#include "platform/object/Component.h"

namespace sky {

class AudioSource;

class BalloonSpawner final : public ComponentOf<BalloonSpawner> {
public:
    enum class GameStates : int32_t { Playing = 0, Paused = 1, Over = 2 };

    int score = 0;
    int maxScore = 0;
    std::vector<ObjectHandle> balloon;  // simple balloon templates; element 0 is spared by the clean-up
    ObjectHandle smBalloon;
    ObjectHandle plusTenBalloon;
    ObjectHandle bombBalloon;
    float interval = 1;
    float tenPlusInterval = 1;
    float smInterval = 1;
    float bombInterval = 1;
    ObjectHandle gameOver;
    ObjectHandle pause;
    static GameStates currentState;
    static bool isChallangeMode;
    ObjectHandle balloonToPopGO;
    ObjectHandle targetBalloonTxt;
    ObjectHandle balloonHeader;
    bool isBalloonPopEarly = false;
    // Our own choice for the special kinds: each comes on its own timer while playing.
    bool spawnSpecialBalloons = true;

    void start() override;
    std::span<const Method> methods() const override;

    void ResetGame();
    void SpawnBalloon();
    void SpawnSimpleBalloon();
    void SpawnTenPlusBalloon();
    void SpawnSMBalloon();
    void SpawnBombBalloon();
    void AddScore(int newScore);
    void AddLives(int newLives);
    void RefreshDisplays();
    void DestroyObjectsWithTag(const std::string& tag);
    void ShowGameOver();
    void ChangeGameState(GameStates state);
    void SetMusicState(bool state);
    void ChangeBalloonToPop();
    void ChangeBalloonPopDuration();
    void BalloonPopDuration();
    // Timer targets of the special kinds: spawn while playing, in the modes they belong to.
    void TimedTenPlusBalloon();
    void TimedSMBalloon();
    void TimedBombBalloon();

    int livesLeft() const { return lives; }
    int spawnsSinceSubstitution() const { return balloonCount; }
    ObjectHandle overlay() const { return currentOverlay; }
    static const char* stateName(GameStates s);
    // The spawner of the play scene: the one on the main camera's object.
    static BalloonSpawner* find(Engine& e);

    void remapRefs(const RefRemap& remap) override;

private:
    void spawnSpecial(ObjectHandle tpl);
    bool specialComes(ObjectHandle tpl) const;
    bool bottomEdge(Vec3& lo, Vec3& hi) const;
    AudioSource* music() const;
    int storedBest() const;

    int lives = 0;
    ObjectHandle currentOverlay;
    ObjectHandle scoreDisplay;
    ObjectHandle livesDisplay;
    int balloonCount = 0;
};

}  // namespace sky
