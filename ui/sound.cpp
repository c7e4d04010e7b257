// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/sound.h"

#include <canberra.h>
#include <dlfcn.h>
#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <type_traits>

namespace ui {

namespace {
bool regular_file(const std::string &path) {
    struct stat st {};
    // An empty path fails before stat is called; missing files and directories count as absent.
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

void play_cue(SoundBackend &backend, const Cue &cue) {
    // Stopping the cue still playing first makes each new cue cut off the last one.
    backend.cancel();
    const std::string *file = regular_file(cue.path)             ? &cue.path
                              : regular_file(cue.installed_path) ? &cue.installed_path
                                                                 : nullptr;
    // The bell sounds only for cues that allow it, when neither path names a file or the library
    // refuses to play it; a turn cue in the same case stays silent.
    if ((!file || !backend.play_file(*file)) && cue.alert_fallback) backend.play_alert();
}

// ---- BackgroundCuePlayer ----

BackgroundCuePlayer::BackgroundCuePlayer(std::unique_ptr<SoundBackend> (*make_backend)())
    : make_backend_(make_backend), state_(std::make_shared<State>()) {}

// Shutdown asks the worker to stop and joins it only if it reports finished in time; a detached
// worker keeps using the shared state, which its own copy of the shared pointer keeps alive.
BackgroundCuePlayer::~BackgroundCuePlayer() {
    if (!worker_.joinable()) return;  // no cue was ever played
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->wake.notify_one();
    if (state_->wake.wait_for(lock, std::chrono::milliseconds(kStopWaitMs), [this] { return state_->finished; })) {
        lock.unlock();
        worker_.join();
    } else {
        lock.unlock();
        worker_.detach();  // stuck in the sound library; the process ends without it
    }
}

void BackgroundCuePlayer::play(Cue cue) {
    {
        std::lock_guard lock(state_->mutex);
        // Only one cue waits: a cue not yet taken by the worker is replaced, so a burst of plays
        // sounds only the last.
        state_->pending = std::move(cue);
    }
    // The thread starts at the first cue, so a game that never plays a cue never starts it.
    if (!worker_.joinable()) worker_ = std::thread(run, state_, make_backend_);
    state_->wake.notify_one();
}

void BackgroundCuePlayer::run(std::shared_ptr<State> state, std::unique_ptr<SoundBackend> (*make_backend)()) {
    {
        // This scope closes before finished is set, so the backend and its library are torn down
        // within the time the destructor waits for.
        std::unique_ptr<SoundBackend> backend;  // made on first use, off the UI thread
        for (;;) {
            Cue cue;
            {
                std::unique_lock lock(state->mutex);
                state->wake.wait(lock, [&] { return state->stopping || state->pending.has_value(); });
                // A stop wins over a cue that is still pending.
                if (state->stopping) break;
                cue = std::move(*state->pending);
                state->pending.reset();
            }
            // A backend that failed to be made is tried again at the next cue.
            if (!backend) backend = make_backend();
            if (backend) play_cue(*backend, cue);
        }
    }
    std::lock_guard lock(state->mutex);
    state->finished = true;
    state->wake.notify_all();
}

// ---- libcanberra ----

namespace {

// Every play uses this one id, so cancel stops whatever cue is sounding.
constexpr std::uint32_t kCueId = 1;

// The library is opened on the sound thread at the first cue, not linked in:
// the game starts without loading it and its codecs, and a machine without
// it plays silently.
struct Canberra {
    decltype(&ca_context_create) create = nullptr;
    decltype(&ca_context_destroy) destroy = nullptr;
    decltype(&ca_context_change_props) change_props = nullptr;
    decltype(&ca_context_open) open = nullptr;
    decltype(&ca_context_play) play = nullptr;
    decltype(&ca_context_cancel) cancel = nullptr;
    void *handle = nullptr;

    bool load() {
        handle = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return false;
        // Casts each looked-up symbol to the type of the pointer it fills; a missing symbol leaves
        // that pointer null.
        auto sym = [&](auto &f, const char *name) {
            f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(handle, name));
        };
        sym(create, "ca_context_create");
        sym(destroy, "ca_context_destroy");
        sym(change_props, "ca_context_change_props");
        sym(open, "ca_context_open");
        sym(play, "ca_context_play");
        sym(cancel, "ca_context_cancel");
        return create && destroy && change_props && open && play && cancel;
    }
};

class CanberraBackend final : public SoundBackend {
public:
    CanberraBackend() {
        // With a null context, every method below does nothing, and play_file reports failure.
        if (!ca_.load() || ca_.create(&ctx_) != CA_SUCCESS) {
            ctx_ = nullptr;
            return;
        }
        ca_.change_props(ctx_, CA_PROP_APPLICATION_NAME, "Nifo", CA_PROP_APPLICATION_ID, "nifo", nullptr);
        ca_.open(ctx_);  // no server or device: plays fail quietly later
    }
    ~CanberraBackend() override {
        if (ctx_) ca_.destroy(ctx_);
        // The context is destroyed before the library that holds its code is closed.
        if (ca_.handle) dlclose(ca_.handle);
    }
    bool play_file(const std::string &path) override {
        if (!ctx_) return false;
        return ca_.play(ctx_, kCueId, CA_PROP_MEDIA_FILENAME, path.c_str(), CA_PROP_MEDIA_ROLE, "event",
                        CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr) == CA_SUCCESS;
    }
    void play_alert() override {
        if (ctx_) ca_.play(ctx_, kCueId, CA_PROP_EVENT_ID, "bell", nullptr);
    }
    void cancel() override {
        if (ctx_) ca_.cancel(ctx_, kCueId);
    }

private:
    Canberra ca_;
    ca_context *ctx_ = nullptr;
};

}  // namespace

std::unique_ptr<SoundBackend> make_canberra_backend() { return std::make_unique<CanberraBackend>(); }

// ---- SoundCues ----

Cue SoundCues::cue(const QString &file, bool alert_fallback) const {
    // File names go to the sound library in the system's own encoding.
    Cue c{QFile::encodeName(folder_ + file).toStdString(), alert_fallback};
    // The installed path stays empty unless an installed folder is set, and regular_file then
    // rejects it.
    if (!installed_folder_.isEmpty()) c.installed_path = QFile::encodeName(installed_folder_ + file).toStdString();
    return c;
}

void SoundCues::play_turn_cue() { player_.play(cue(QStringLiteral("/turn.wav"), false)); }

// Only the pair cue falls back to the bell.
void SoundCues::play_pair_cue() { player_.play(cue(QStringLiteral("/Sound005.wav"), true)); }

}  // namespace ui
