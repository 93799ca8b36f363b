#pragma once

#include "support/PeerIaxScriptato.h"
#include "voice/MotoreIax2.h"
#include "voice/PresaAudio.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QVector>
#include <QtTest/QTest>

#include <cmath>
#include <functional>
#include <memory>

// One engine with an audio tap, pointed at a server, with everything it reports recorded.
struct EventiMotore : QObject {
    struct Stato {
        int chiamata, stato;
        QString remoto, nomeRemoto, locale;
    };
    QVector<Stato> stati;
    QVector<std::pair<int, int>> registrazioni; // (reply, message count)
    QVector<std::pair<QString, int>> messaggiInAttesa;
    struct Trasferimento {
        int chiamata;
        QString destinazione;
        bool accettato;
    };
    QVector<Trasferimento> trasferimenti;
    QStringList stato, testi, traccia;

    void collega(MotoreIax2& m) {
        connect(&m, &MotoreIax::callState, this,
                [this](int n, int s, const QString& r, const QString& nome, const QString& l,
                       const QString&) {
                    stati.append({n, s, r, nome, l});
                });
        connect(&m, &MotoreIax::registrationReply, this, [this](int, int r, int c) {
            registrazioni.append({r, c});
        });
        connect(&m, &MotoreIax::messageWaiting, this, [this](const QString& mb, int c) {
            messaggiInAttesa.append({mb, c});
        });
        connect(&m, &MotoreIax::statusMessage, this, [this](const QString& t) { stato << t; });
        connect(&m, &MotoreIax::transferResult, this, [this](int n, const QString& d, bool ok) {
            trasferimenti.append({n, d, ok});
        });
        connect(&m, &MotoreIax::textMessage, this, [this](const QString& t, int) { testi << t; });
        connect(&m, &MotoreIax2::trace, this, [this](const QString& t) {
            if (traccia.size() < 2000)
                traccia << t;
        });
    }
    // The states of one call, in order.
    QVector<int> statiDi(int chiamata) const {
        QVector<int> r;
        for (const auto& s : stati)
            if (s.chiamata == chiamata)
                r << s.stato;
        return r;
    }
    int ultimoStato(int chiamata) const {
        const auto v = statiDi(chiamata);
        return v.isEmpty() ? -1 : v.last();
    }
};

inline bool attendi(const std::function<bool()>& fatto, int ms = 3000) {
    QDeadlineTimer scadenza(ms);
    while (!fatto()) {
        if (scadenza.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

// A tone of `hz` at 8 kHz, `ms` long.
inline QVector<std::int16_t> tono(double hz, int ms, double ampiezza = 8000.0) {
    QVector<std::int16_t> v(ms * 8);
    for (int i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::int16_t>(ampiezza * std::sin(2 * M_PI * hz * i / 8000.0));
    return v;
}

// The strength of `hz` in `pcm` (Goertzel), relative to the signal's energy, averaged over the
// 50 ms blocks that are not silent: near 1 for a tone of that frequency, near 0 without it.
// Blocks keep gaps and phase jumps between frames from hiding a tone that is there.
inline double quotaFrequenza(const QVector<std::int16_t>& pcm, double hz) {
    constexpr int kBlocco = 400;
    const double w = 2 * M_PI * hz / 8000.0, c = 2 * std::cos(w);
    double somma = 0;
    int blocchi = 0;
    for (qsizetype inizio = 0; inizio + kBlocco <= pcm.size(); inizio += kBlocco) {
        double s1 = 0, s2 = 0, energia = 0;
        for (qsizetype i = inizio; i < inizio + kBlocco; ++i) {
            const double x = pcm[i];
            const double s0 = x + c * s1 - s2;
            s2 = s1;
            s1 = s0;
            energia += x * x;
        }
        if (energia < 100.0 * 100.0 * kBlocco)
            continue;
        const double potenza = s1 * s1 + s2 * s2 - c * s1 * s2;
        somma += 2 * potenza / (kBlocco * energia);
        ++blocchi;
    }
    return blocchi ? somma / blocchi : 0;
}

// `pcm` without the near-silence before and after what was heard.
inline QVector<std::int16_t> senzaSilenzio(const QVector<std::int16_t>& pcm, int soglia = 200) {
    qsizetype a = 0, b = pcm.size();
    while (a < b && std::abs(pcm[a]) < soglia)
        ++a;
    while (b > a && std::abs(pcm[b - 1]) < soglia)
        --b;
    return pcm.mid(a, b - a);
}

inline double energiaMedia(const QVector<std::int16_t>& pcm) {
    double e = 0;
    for (std::int16_t x : pcm)
        e += double(x) * x;
    return pcm.isEmpty() ? 0 : std::sqrt(e / pcm.size());
}
