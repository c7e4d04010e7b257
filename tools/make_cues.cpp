// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the game's two sound cues into the folder given on the command line:
//   turn.wav      a short, soft card-turn sound (about 150 ms)
//   Sound005.wav  a bright chime for a found pair (about 600 ms)
// 16-bit mono PCM at 22050 Hz. Deterministic: the same bytes on every run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

bool write_wav(const std::string &path, const std::vector<double> &samples) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) std::fputc(static_cast<int>((v >> (8 * i)) & 0xff), f);
    };
    auto u16 = [&](std::uint16_t v) {
        std::fputc(v & 0xff, f);
        std::fputc(v >> 8, f);
    };
    const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::fputs("RIFF", f);
    u32(36 + data_bytes);
    std::fputs("WAVEfmt ", f);
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    std::fputs("data", f);
    u32(data_bytes);
    for (double s : samples) {
        const double clipped = std::fmax(-1.0, std::fmin(1.0, s));
        u16(static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clipped * 32767))));
    }
    return std::fclose(f) == 0;
}

// A soft flick of card: filtered noise with a fast attack and decay, over a
// short low "tock" that falls in pitch.
std::vector<double> turn_sound() {
    const int n = kRate * 150 / 1000;
    std::vector<double> out(static_cast<std::size_t>(n));
    std::uint32_t seed = 12345;
    double low = 0, band = 0;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / kRate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(seed >> 8) / 8388608.0) - 1.0;
        // State-variable band-pass around 2.5 kHz.
        const double fc = 2.0 * std::sin(kPi * 2500.0 / kRate), q = 0.6;
        low += fc * band;
        const double high = noise - low - q * band;
        band += fc * high;
        const double attack = std::fmin(1.0, t / 0.004);
        const double swish = band * attack * std::exp(-t / 0.025) * 0.45;
        const double freq = 520.0 - 260.0 * (t / 0.15);
        phase += 2 * kPi * freq / kRate;
        const double tock = std::sin(phase) * attack * std::exp(-t / 0.03) * 0.35;
        const double fade = i > n - 200 ? static_cast<double>(n - i) / 200.0 : 1.0;
        out[static_cast<std::size_t>(i)] = (swish + tock) * fade;
    }
    return out;
}

// Three rising bell-like notes (C6, E6, G6) that ring into each other.
std::vector<double> pair_sound() {
    const int n = kRate * 600 / 1000;
    std::vector<double> out(static_cast<std::size_t>(n), 0.0);
    const double notes[] = {1046.5, 1318.5, 1568.0};
    for (int k = 0; k < 3; ++k) {
        const int start = kRate * 70 * k / 1000;
        for (int i = start; i < n; ++i) {
            const double t = static_cast<double>(i - start) / kRate;
            const double f = notes[k];
            const double env = std::fmin(1.0, t / 0.003) * std::exp(-t / 0.18);
            const double tone = std::sin(2 * kPi * f * t) + 0.35 * std::sin(2 * kPi * 2 * f * t) * std::exp(-t / 0.06) +
                                0.12 * std::sin(2 * kPi * 3.01 * f * t) * std::exp(-t / 0.04);
            out[static_cast<std::size_t>(i)] += 0.22 * env * tone;
        }
    }
    for (int i = n - 600; i < n; ++i) out[static_cast<std::size_t>(i)] *= static_cast<double>(n - i) / 600.0;
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_cues FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    if (!write_wav(folder + "/turn.wav", turn_sound()) || !write_wav(folder + "/Sound005.wav", pair_sound())) {
        std::perror("make_cues");
        return 1;
    }
    return 0;
}
