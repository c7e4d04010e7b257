#pragma once

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace ui {

// A request to play one wave file. With alert_fallback, the desktop's alert
// sound plays when the file is missing or cannot be played; without it that
// is silence.
struct Cue {
    std::string path;
    bool alert_fallback = false;
};

// What a sound library offers the cues. One sound at a time.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    // Starts the file in the background; false when it cannot be played.
    virtual bool play_file(const std::string &path) = 0;
    virtual void play_alert() = 0;
    // Cuts off whatever is still playing.
    virtual void cancel() = 0;
};

// Cuts off the cue still playing, then starts the new one or its fallback.
void play_cue(SoundBackend &backend, const Cue &cue);

// Hands cues to a backend.
class CuePlayer {
public:
    virtual ~CuePlayer() = default;
    virtual void play(Cue cue) = 0;
};

// Plays cues on a worker thread of its own, so a click never waits for the
// sound library, the sound server or the disk. A cue that the worker has not
// started yet is replaced by a newer one.
class BackgroundCuePlayer final : public CuePlayer {
public:
    explicit BackgroundCuePlayer(std::unique_ptr<SoundBackend> (*make_backend)());
    ~BackgroundCuePlayer() override;
    void play(Cue cue) override;

private:
    void run();
    std::unique_ptr<SoundBackend> (*make_backend_)();
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Cue> pending_;
    bool stopping_ = false;
    std::thread worker_;
};

// libcanberra, the freedesktop event-sound library. A missing sound server or
// device is no error: the cues are then silent.
std::unique_ptr<SoundBackend> make_canberra_backend();

// The game's two cues: "turn.wav" and "Sound005.wav" in the program's folder,
// the full name built afresh for every cue.
class SoundCues {
public:
    SoundCues(CuePlayer &player, QString folder) : player_(player), folder_(std::move(folder)) {}
    void play_turn_cue();
    void play_pair_cue();

private:
    CuePlayer &player_;
    QString folder_;
};

}  // namespace ui
