// The IAX2 engine's costs: CPU per active call for each codec (encode, decode, jitter buffer,
// resampling to and from a 48 kHz device), the delay the engine adds (a click into the audio
// tap, through the engine, a loopback echo server and the engine again, back to the tap), and
// six calls at once on one engine (late frames, CPU of the engine's thread).
#include "support/BancoIax2.h"
#include "voice/BufferJitter.h"
#include "voice/CodecVoce.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <speex/speex_resampler.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kFrame = 160;

// One call's audio work for one 20 ms frame each way.
void BM_CostoPerChiamata(benchmark::State& state) {
    const auto formato = static_cast<std::uint32_t>(state.range(0));
    auto enc = CodecVoce::crea(formato);
    auto dec = CodecVoce::crea(formato);
    BufferJitter jitter;
    int err = 0;
    SpeexResamplerState* su = speex_resampler_init(1, 8000, 48000, 3, &err);
    SpeexResamplerState* giu = speex_resampler_init(1, 48000, 8000, 3, &err);
    std::vector<std::int16_t> dispositivo(960), mic48(960);
    for (int i = 0; i < 960; ++i)
        mic48[i] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 440 * i / 48000.0));
    std::int16_t mic[kFrame], uscita[kFrame];
    std::uint32_t ts = 0;
    QVector<std::int16_t> pcm;
    QElapsedTimer tempo;
    tempo.start();
    for (auto _ : state) {
        // Device in: 48 kHz down to 8 kHz, encoded.
        spx_uint32_t inLen = 960, outLen = kFrame;
        speex_resampler_process_int(giu, 0, mic48.data(), &inLen, mic, &outLen);
        const QByteArray b = enc->codifica(mic);
        // The far end's frame: decoded, through the jitter buffer, up to 48 kHz.
        pcm.clear();
        dec->decodifica(b, pcm, 960);
        jitter.metti(pcm.constData(), ts);
        ts += kFrame;
        jitter.prendi(uscita);
        inLen = kFrame;
        outLen = 960;
        speex_resampler_process_int(su, 0, uscita, &inLen, dispositivo.data(), &outLen);
        benchmark::DoNotOptimize(dispositivo.data());
    }
    speex_resampler_destroy(su);
    speex_resampler_destroy(giu);
    // Share of one core for a call: the time of one frame's work over the 20 ms it covers.
    const double nsPerFrame =
        static_cast<double>(tempo.nsecsElapsed()) / std::max<double>(1, state.iterations());
    state.counters["core_pct"] = nsPerFrame / 20e6 * 100.0;
    state.SetLabel(CodecVoce::nome(formato));
}
BENCHMARK(BM_CostoPerChiamata)
    ->Arg(Iax2::FormatoUlaw)
    ->Arg(Iax2::FormatoAlaw)
    ->Arg(Iax2::FormatoGsm)
    ->Arg(Iax2::FormatoSpeex)
    ->Arg(Iax2::FormatoG729);

struct Banco {
    PeerIaxScriptato peer{QStringLiteral("pw201")};
    std::shared_ptr<PresaAudio> presa = std::make_shared<PresaAudio>();
    MotoreIax2 motore{{}, presa};
    EventiMotore ev;
    Banco() {
        ev.collega(motore);
        motore.setAccount({QStringLiteral("201"), QStringLiteral("pw201"),
                           QStringLiteral("127.0.0.1:%1").arg(peer.porta())});
        motore.initialize();
    }
    bool chiama(int n) {
        for (int i = 0; i < n; ++i)
            motore.call(QStringLiteral("600"));
        return attendi([&] {
            for (int i = 0; i < n; ++i)
                if (ev.ultimoStato(i) != 22)
                    return false;
            return true;
        });
    }
};

// Mouth to ear through the engine twice: a click into the tap, out as a packet, echoed by the
// server on loopback, in again, through the jitter buffer, into the tap's recording.
void BM_Latenza(benchmark::State& state) {
    Banco b;
    if (!b.chiama(1)) {
        state.SkipWithError("call not answered");
        return;
    }
    QTest::qWait(300);
    std::vector<double> misure;
    for (auto _ : state) {
        b.presa->prendiRegistrato();
        QVector<std::int16_t> click(kFrame, 12000);
        QElapsedTimer t;
        t.start();
        b.presa->inietta(click);
        bool visto = false;
        while (!visto && t.elapsed() < 1000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            for (std::int16_t x : b.presa->prendiRegistrato())
                visto = visto || std::abs(x) > 6000;
        }
        misure.push_back(t.nsecsElapsed() / 1e6);
        QTest::qWait(100);
    }
    std::sort(misure.begin(), misure.end());
    state.counters["rtt_ms_median"] = misure[misure.size() / 2];
    state.counters["rtt_ms_max"] = misure.back();
    // Each way: half the round trip (the loopback server adds nothing measurable).
    state.counters["one_way_ms"] = misure[misure.size() / 2] / 2;
}
BENCHMARK(BM_Latenza)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Six answered calls carrying voice both ways for two seconds.
void BM_SeiChiamate(benchmark::State& state) {
    Banco b;
    if (!b.chiama(6)) {
        state.SkipWithError("calls not answered");
        return;
    }
    QTest::qWait(200);
    for (auto _ : state) {
        const auto prima = b.motore.counters();
        QElapsedTimer t;
        t.start();
        QTest::qWait(2000);
        const auto dopo = b.motore.counters();
        const double secondi = t.nsecsElapsed() / 1e9;
        state.counters["late_frames"] =
            static_cast<double>(dopo.vociInRitardo - prima.vociInRitardo);
        state.counters["frames_out_per_s"] =
            static_cast<double>(dopo.voceInviata - prima.voceInviata) / secondi;
        state.counters["frames_in_per_s"] =
            static_cast<double>(dopo.voceRicevuta - prima.voceRicevuta) / secondi;
        state.counters["engine_core_pct"] =
            static_cast<double>(dopo.cpuNs - prima.cpuNs) / 1e9 / secondi * 100.0;
    }
}
BENCHMARK(BM_SeiChiamate)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
