// SPDX-License-Identifier: GPL-3.0-or-later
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
    // Where an installed copy keeps the file, tried when path has none.
    std::string installed_path = {};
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

// Cuts off the cue still playing, then starts the new one or its fallback. A
// path that is not a regular file (a FIFO, a folder) counts as missing and is
// never handed to the backend, which could block reading it.
void play_cue(SoundBackend &backend, const Cue &cue);

// Hands cues to a backend.
class CuePlayer {
public:
    virtual ~CuePlayer() = default;
    virtual void play(Cue cue) = 0;
};

// Plays cues on a worker thread of its own, started by the first cue, so a
// click never waits for the sound library, the sound server or the disk. A
// cue that the worker has not started yet is replaced by a newer one. Its end
// waits for the worker only a short while: a worker stuck in a stalled sound
// server is left behind, so the program's exit never waits on sound.
class BackgroundCuePlayer final : public CuePlayer {
public:
    explicit BackgroundCuePlayer(std::unique_ptr<SoundBackend> (*make_backend)());
    ~BackgroundCuePlayer() override;
    void play(Cue cue) override;

    static constexpr int kStopWaitMs = 250;

private:
    // Shared with the worker, which may outlive the player.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<Cue> pending;
        bool stopping = false;
        bool finished = false;
    };
    static void run(std::shared_ptr<State> state, std::unique_ptr<SoundBackend> (*make_backend)());
    std::unique_ptr<SoundBackend> (*make_backend_)();
    std::shared_ptr<State> state_;
    std::thread worker_;
};

// libcanberra, the freedesktop event-sound library. A missing sound server or
// device is no error: the cues are then silent.
std::unique_ptr<SoundBackend> make_canberra_backend();

// The game's two cues: "turn.wav" and "Sound005.wav" in the program's folder,
// the full name built afresh for every cue; failing that, in the installed
// data folder.
class SoundCues {
public:
    SoundCues(CuePlayer &player, QString folder, QString installed_folder = {})
        : player_(player), folder_(std::move(folder)), installed_folder_(std::move(installed_folder)) {}
    void play_turn_cue();
    void play_pair_cue();

private:
    Cue cue(const QString &file, bool alert_fallback) const;
    CuePlayer &player_;
    QString folder_;
    QString installed_folder_;
};

}  // namespace ui
