// The jitter buffer through a load spike, in 20 ms steps of a simulated clock: a steady stream,
// three seconds of late and bursty arrivals, then steady again. Each frame carries its number,
// so the delay the buffer adds is measured on what it plays (play time less send time), and
// compared with the buffer's own figure.
#include "voice/BufferJitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace {

constexpr int kFrame = 160;
constexpr int kPasso = 20; // ms per frame

struct Misura {
    std::vector<int> giocato; // delay of each frame played in the window, ms
    std::vector<int> proprio; // the buffer's own figure at each step of the window, ms
    int mediana() const { return medianaDi(giocato); }
    int medianaPropria() const { return medianaDi(proprio); }
    static int medianaDi(std::vector<int> v) {
        if (v.empty())
            return -1;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

// One call through the buffer. Frames are sent one per step; `arriva(k)` is the step at which
// frame k arrives; at the steps where `fermo(t)` is true the engine's thread is stalled (it
// neither receives nor plays), and at the next step it catches up as the engine does: the
// frames it missed beyond three are skipped, the last three played.
struct Chiamata {
    std::function<int(int)> arriva = [](int k) { return k; };
    std::function<bool(int)> fermo = [](int) { return false; };

    std::map<std::pair<int, int>, Misura> finestre; // [from, to) step -> measure

    void esegui(int passi) {
        BufferJitter jb;
        std::multimap<int, int> inViaggio; // arrival step -> frame
        int prossimoDaInviare = 0;
        int recuperare = 0;
        std::int16_t pcm[kFrame];
        for (int t = 0; t < passi; ++t) {
            while (prossimoDaInviare <= t) {
                inViaggio.emplace(arriva(prossimoDaInviare), prossimoDaInviare);
                ++prossimoDaInviare;
            }
            if (fermo(t)) {
                ++recuperare;
                continue;
            }
            for (auto it = inViaggio.begin(); it != inViaggio.end() && it->first <= t;) {
                std::vector<std::int16_t> f(kFrame, static_cast<std::int16_t>(it->second + 1));
                jb.metti(f.data(), static_cast<std::uint32_t>(it->second) * kFrame);
                it = inViaggio.erase(it);
            }
            int daSuonare = 1 + recuperare;
            if (daSuonare > 3) {
                jb.salta(daSuonare - 3);
                daSuonare = 3;
            }
            recuperare = 0;
            for (int i = 0; i < daSuonare; ++i) {
                const bool ok = jb.prendi(pcm);
                for (auto& [f, m] : finestre)
                    if (t >= f.first && t < f.second) {
                        if (ok)
                            m.giocato.push_back((t - (pcm[0] - 1)) * kPasso);
                        m.proprio.push_back(jb.ritardoMs());
                    }
            }
        }
    }
};

// Steps: 0-250 steady, 250-400 the spike, then steady; measured before the spike, during it,
// and four to six seconds after it.
const std::pair<int, int> kPrima{150, 250}, kDurante{300, 400}, kDopo{600, 700};

struct Caso {
    const char* nome;
    std::function<int(int)> arriva;
    std::function<bool(int)> fermo;
};

TEST(BufferJitter, TheAddedDelayComesBackWithinSecondsAfterALoadSpike) {
    const auto nelPicco = [](int k) { return k >= 250 && k < 400; };
    const Caso casi[] = {
        // The network delivers in bursts every 300 ms: up to 280 ms late.
        {"bursts of late frames", [&](int k) { return nelPicco(k) ? k / 15 * 15 + 14 : k; },
         [](int) { return false; }},
        // The engine's thread gets the processor once every 300 ms: it receives the frames
        // in bursts and plays late, catching up.
        {"stalled engine thread", [](int k) { return k; },
         [&](int t) { return nelPicco(t) && t % 15 != 14; }},
        // Both, with single frames 100 ms late in between.
        {"late single frames", [&](int k) { return nelPicco(k) && k % 7 == 0 ? k + 5 : k; },
         [](int) { return false; }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Chiamata ch;
        ch.arriva = c.arriva;
        ch.fermo = c.fermo;
        for (const auto& f : {kPrima, kDurante, kDopo})
            ch.finestre[f];
        ch.esegui(800);
        const Misura& prima = ch.finestre[kPrima];
        const Misura& durante = ch.finestre[kDurante];
        const Misura& dopo = ch.finestre[kDopo];
        std::printf("%-24s added delay median: before %d ms, during %d ms, after %d ms "
                    "(own figure %d / %d / %d ms)\n",
                    c.nome, prima.mediana(), durante.mediana(), dopo.mediana(),
                    prima.medianaPropria(), durante.medianaPropria(), dopo.medianaPropria());
        // A steady stream waits one or two frames.
        EXPECT_LE(prima.mediana(), 60);
        // A few seconds after the spike, back to the steady figure, measured and its own.
        EXPECT_LE(dopo.mediana(), prima.mediana());
        EXPECT_LE(dopo.medianaPropria(), prima.medianaPropria());
        // Nearly every frame is played after the spike.
        EXPECT_GE(dopo.giocato.size(), 95u);
    }
}

} // namespace
