#include "game/MusicButtonScript.h"

#include "game/BalloonSpawner.h"
#include "platform/Engine.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/storage/Settings.h"

namespace sky {

bool MusicButtonScript::IsMusicEnabled(Engine& e) { return e.settings().getInt("MusicState", 0) == 0; }

// A parent who turned the music off expects it to stay off in the next game and the next
// run: the stored choice sets the button and the volume when the play scene starts.
void MusicButtonScript::start() {
    Engine& e = engine();
    currentState = IsMusicEnabled(e) ? 0 : 1;
    show();
    if (BalloonSpawner* s = BalloonSpawner::find(e)) s->SetMusicState(IsMusicEnabled(e));
}

void MusicButtonScript::onPress() {
    if (BalloonSpawner::currentState != BalloonSpawner::GameStates::Playing) return;
    Engine& e = engine();
    currentState = currentState == 0 ? 1 : 0;
    Settings& settings = e.settings();
    settings.setInt("MusicState", currentState);
    settings.save();
    show();
    if (BalloonSpawner* s = BalloonSpawner::find(e)) s->SetMusicState(IsMusicEnabled(e));
}

void MusicButtonScript::show() {
    SpriteRenderer* r = engine().spriteRenderer(object());
    if (r && size_t(currentState) < states.size()) r->sprite = states[size_t(currentState)];
}

}  // namespace sky
