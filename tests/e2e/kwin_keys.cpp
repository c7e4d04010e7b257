// SPDX-License-Identifier: GPL-3.0-or-later
// Presses keys on KDE's compositor as its own keyboard would, through KWin's
// fake input (the interface its test tools and KDE Connect use; KWin offers
// it to any client when started with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1).
// The keys reach the focused window through KWin's whole input path, as a
// person's would: shortcuts, focus changes and all.
//
//   kwin_keys CHORD...    each CHORD is keys joined by '+' ("alt+j", "right"):
//                         pressed in order, released in reverse, then a pause
//                         of 300 ms for the program to answer
#include <linux/input-event-codes.h>
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// org_kde_kwin_fake_input, version 4, as its protocol file describes it: the
// requests in their order; only authenticate (0) and keyboard_key (10) are
// sent here.
const wl_message kRequests[] = {
    {"authenticate", "ss", nullptr},      {"pointer_motion", "ff", nullptr},
    {"button", "uu", nullptr},            {"axis", "uf", nullptr},
    {"touch_down", "2uff", nullptr},      {"touch_motion", "2uff", nullptr},
    {"touch_up", "2u", nullptr},          {"touch_cancel", "2", nullptr},
    {"touch_frame", "2", nullptr},        {"pointer_motion_absolute", "3ff", nullptr},
    {"keyboard_key", "4uu", nullptr},
};
const wl_interface kFakeInput = {"org_kde_kwin_fake_input", 4, 11, kRequests, 0, nullptr};
constexpr uint32_t kAuthenticate = 0, kKeyboardKey = 10;

const std::map<std::string, uint32_t> kKeys = {
    {"alt", KEY_LEFTALT}, {"ctrl", KEY_LEFTCTRL}, {"shift", KEY_LEFTSHIFT}, {"right", KEY_RIGHT},
    {"left", KEY_LEFT},   {"up", KEY_UP},         {"down", KEY_DOWN},       {"escape", KEY_ESC},
    {"return", KEY_ENTER}, {"space", KEY_SPACE},  {"tab", KEY_TAB},         {"f2", KEY_F2},
    {"f10", KEY_F10},     {"a", KEY_A},           {"g", KEY_G},             {"j", KEY_J},
    {"y", KEY_Y},
};

struct Globals {
    wl_proxy *fake = nullptr;
};

void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version) {
    if (std::strcmp(interface, kFakeInput.name) == 0 && version >= 4)
        static_cast<Globals *>(data)->fake = static_cast<wl_proxy *>(wl_registry_bind(registry, name, &kFakeInput, 4));
}
void global_remove(void *, wl_registry *, uint32_t) {}
const wl_registry_listener kListener = {global, global_remove};

}  // namespace

int main(int argc, char **argv) {
    std::vector<std::vector<uint32_t>> chords;
    for (int i = 1; i < argc; ++i) {
        std::vector<uint32_t> chord;
        std::istringstream words(argv[i]);
        for (std::string key; std::getline(words, key, '+');) {
            const auto found = kKeys.find(key);
            if (found == kKeys.end()) {
                std::fprintf(stderr, "kwin_keys: no key called \"%s\"\n", key.c_str());
                return 2;
            }
            chord.push_back(found->second);
        }
        chords.push_back(chord);
    }
    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "kwin_keys: no Wayland compositor to talk to\n");
        return 1;
    }
    Globals globals;
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, &globals);
    wl_display_roundtrip(display);
    if (!globals.fake) {
        std::fprintf(stderr, "kwin_keys: the compositor offers no fake input (version 4)\n");
        return 1;
    }
    wl_proxy_marshal(globals.fake, kAuthenticate, "nifo tests", "presses keys in the game under test");
    wl_display_roundtrip(display);
    for (const auto &chord : chords) {
        for (uint32_t key : chord)
            wl_proxy_marshal(globals.fake, kKeyboardKey, key, uint32_t{WL_KEYBOARD_KEY_STATE_PRESSED});
        for (auto key = chord.rbegin(); key != chord.rend(); ++key)
            wl_proxy_marshal(globals.fake, kKeyboardKey, *key, uint32_t{WL_KEYBOARD_KEY_STATE_RELEASED});
        if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "kwin_keys: the compositor closed the connection\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    wl_display_disconnect(display);
    return 0;
}
