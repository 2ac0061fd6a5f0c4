/*
 * Playback is a small state machine that the per-frame update moves on. Play only marks the clip
 * as preparing; the next update starts the clock and raises Ready, and a later check raises End.
 * Enabling can start playback, and disabling returns it to idle.
 */
#include "platform/device/VideoPlayer.h"

#include <nlohmann/json.hpp>

#include "platform/device/WebView.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"

namespace platform::device {

void VideoPlayer::SetClip(std::string name, double lengthSeconds) {
    clip_ = std::move(name);
    length_ = lengthSeconds > 0 ? lengthSeconds : 0;
}

void VideoPlayer::Play() {
    if (!IsActiveAndEnabled()) return;
    state_ = State::Preparing;
}

void VideoPlayer::Stop() {
    state_ = State::Idle;
}

void VideoPlayer::ReadProperties(const nlohmann::json& p) {
    clip_ = p.value("clip", clip_);
    const double length = p.value("length", length_);
    length_ = length > 0 ? length : 0;
    playOnAwake_ = p.value("playOnAwake", playOnAwake_);
}

void VideoPlayer::OnEnable() {
    if (playOnAwake_) Play();
}

void VideoPlayer::OnDisable() {
    Stop();
}

void VideoPlayer::OnUpdate() {
    const double now = engine::Engine::Time();
    if (state_ == State::Preparing) {
        state_ = State::Playing;
        startedAt_ = now;
        Ready.Invoke();
        // A handler may have stopped, restarted or destroyed the player.
        if (state_ != State::Playing || IsDestroyed()) return;
    }
    // A clip of length 0 passes this test in the same update that raised Ready.
    if (state_ == State::Playing && now - startedAt_ + 1e-9 >= length_) {
        // Set before End is raised, so a handler that calls Play again keeps its Preparing state.
        state_ = State::Ended;
        End.Invoke();
    }
}

void RegisterComponents() {
    engine::ComponentRegistry::Register<VideoPlayer>("VideoPlayer");
    engine::ComponentRegistry::Register<WebView>("WebView");
}

}  // namespace platform::device
