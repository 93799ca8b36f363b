#include "ami/ElencoPeer.h"

#include "ami/MonitorInterni.h"
#include "ami/RinfrescoMonitor.h"
#include "ami/TestoAmi.h"
#include "phone/StatoTelefono.h"
#include "shell/Conv.h"

#include <QRegularExpression>

#include <cstring>

ElencoPeer::ElencoPeer(StatoTelefono& state, RinfrescoMonitor& rinfresco, MonitorInterni* monitor,
                       QObject* parent)
    : QObject(parent), state_(state), rinfresco_(rinfresco), monitor_(monitor) {}

namespace {

bool bianco(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The searches of the channel lookup, on a text or on plain ASCII bytes seen as Latin-1.
qsizetype trova(QStringView t, char16_t c, qsizetype da = 0) {
    return t.indexOf(QChar(c), da);
}
qsizetype trova(QLatin1StringView t, char16_t c, qsizetype da = 0) {
    if (da >= t.size())
        return -1;
    const void* p =
        std::memchr(t.data() + da, static_cast<char>(c), static_cast<std::size_t>(t.size() - da));
    return p ? static_cast<const char*>(p) - t.data() : -1;
}
qsizetype trova(QStringView t, QLatin1StringView parola) {
    return t.indexOf(parola);
}
qsizetype trova(QLatin1StringView t, QLatin1StringView parola) {
    return QByteArrayView(t.data(), t.size()).indexOf(QByteArrayView(parola.data(), parola.size()));
}

// False when Conv::numericValue(t) is certainly at most 99999, without building its digits:
// fewer than five digits in the leading number and no exponent after it.
template <typename View> bool forseOltre99999(View t) {
    const qsizetype n = t.size();
    qsizetype pos = 0;
    while (pos < n && bianco(t[pos]))
        ++pos;
    if (pos < n && (QChar(t[pos]) == u'+' || QChar(t[pos]) == u'-')) {
        ++pos;
        while (pos < n && bianco(t[pos]))
            ++pos;
    }
    int cifre = 0;
    bool punto = false;
    for (; pos < n; ++pos) {
        const QChar c = t[pos];
        if (c >= u'0' && c <= u'9')
            ++cifre;
        else if (c == u'.' && !punto)
            punto = true;
        else if (!bianco(c))
            break;
    }
    if (cifre == 0)
        return false;
    if (pos < n) {
        const char16_t e = QChar(t[pos]).unicode();
        if (e >= 0x80 || e == u'e' || e == u'E' || e == u'd' || e == u'D')
            return true;
    }
    return cifre >= 5;
}

// A channel of the ZAP technology (in any case). Plain ASCII names, the usual ones, are
// looked at character by character; others go through Qt's case folding.
template <typename View> bool zap(View channel) {
    const qsizetype n = channel.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (QChar(channel[i]).unicode() >= 0x80)
            return channel.contains(QLatin1String("ZAP/"), Qt::CaseInsensitive);
    }
    for (qsizetype i = 0; i + 4 <= n; ++i) {
        if ((QChar(channel[i]).unicode() | 0x20) == u'z' &&
            (QChar(channel[i + 1]).unicode() | 0x20) == u'a' &&
            (QChar(channel[i + 2]).unicode() | 0x20) == u'p' && QChar(channel[i + 3]) == u'/')
            return true;
    }
    return false;
}

// The lookup of TrovaInternoDaChannel on a view of the channel: the index, or -1; on a match
// `t` is the bare name (a view into the channel).
template <typename View>
std::int32_t cercaInterno(const StatoTelefono& state, MonitorInterni* monitor, View channel,
                          View& t) {
    if (zap(channel))
        return -1;
    t = channel;
    const qsizetype barra = trova(t, u'/');
    if (barra >= 0)
        t = t.sliced(barra + 1);
    const qsizetype verso = trova(t, QLatin1StringView("verso"));
    const qsizetype trattino = verso >= 0 ? trova(t, u'-', verso + 6) : trova(t, u'-');
    if (trattino >= 0)
        t.truncate(trattino);
    if (forseOltre99999(t) && Conv::numericValue(t.toString()) > 99999)
        return -1;
    // An empty name or channel matches nothing: it would otherwise take the first empty entry.
    if (!t.isEmpty() || !channel.isEmpty()) {
        for (std::int32_t k = 0; k < 100; ++k) {
            const DatiLinea& e = state.TabellaInterni[static_cast<std::size_t>(k)];
            if ((!channel.isEmpty() && QStringView(e.Canale) == channel) ||
                (!t.isEmpty() && QStringView(e.Interno) == t))
                return k;
        }
    }
    if (monitor && !t.isEmpty() && (monitor->visibile() || monitor->perTastiRapidi()))
        return monitor->indiceTessera(t.toString());
    return -1;
}

} // namespace

bool ElencoPeer::segue() const {
    return chkMonitor || (monitor_ && monitor_->perTastiRapidi());
}

std::int32_t ElencoPeer::TrovaInternoDaChannel(QString& channel) {
    // The bare name is a view into the channel; a string is made only for a match.
    QStringView t;
    const std::int32_t k = cercaInterno(state_, monitor_, QStringView(channel), t);
    if (k >= 0)
        channel = t.toString();
    return k;
}

std::int32_t ElencoPeer::trovaInterno(const CampoAmi& campo, QString& canale, QString& bare) {
    QByteArrayView b;
    if (!campo.ascii(b)) {
        canale = campo.testo();
        bare = canale;
        return TrovaInternoDaChannel(bare);
    }
    // Plain ASCII bytes are the same characters as their text: they compare as Latin-1.
    QLatin1StringView t;
    const std::int32_t k = cercaInterno(state_, monitor_, QLatin1StringView(b), t);
    if (k >= 0) {
        canale = QString::fromLatin1(b);
        bare = t.toString();
    }
    return k;
}

void ElencoPeer::AnalizzaListaPeer(const QString& testo) {
    ListaPeerInCorso = true;
    emit ricevuto(testo);
    // Lines end with CR LF, LF or CR.
    static const QRegularExpression fineRiga(QStringLiteral("\r\n|\n|\r"));
    const QStringList righe = testo.split(fineRiga);
    // The rows follow the header line; what stands before it (an ActionID line) is no peer.
    qsizetype inizio = 1;
    for (qsizetype r = 0; r < righe.size(); ++r) {
        if (righe.at(r).contains(QLatin1String("Name/Username"))) {
            inizio = r + 1;
            break;
        }
    }
    for (qsizetype r = inizio; r < righe.size(); ++r) {
        const QString& riga = righe.at(r);
        qsizetype p = riga.indexOf(u'/');
        if (p < 0)
            p = riga.indexOf(u' ');
        if (riga.contains(QLatin1String("peers"))) {
            p = -1;
            ListaPeerInCorso = false;
            rinfresco_.richiedi();
        }
        if (p > 0) {
            const QString indirizzo = riga.mid(17, 16).trimmed();
            registra(riga.left(p), indirizzo, riga.contains(QLatin1String("Unmonitored")), riga);
        }
    }
}

void ElencoPeer::RegistraPeerEntry(const QString& messaggio) {
    registra(TestoAmi::Estrai(u"ObjectName:", messaggio),
             TestoAmi::Estrai(u"IPaddress:", messaggio), false, messaggio);
}

void ElencoPeer::registra(const QString& nome, const QString& indirizzo, bool nonMonitorato,
                          const QString& riga) {
    if (!segue())
        return;
    if (monitor_ && !monitor_->visibile())
        monitor_->CaricaGraficaInterni();
    QString bare = nome;
    const std::int32_t k = TrovaInternoDaChannel(bare);
    if (k < 0 || k > 99)
        return;
    DatiLinea& e = state_.TabellaInterni[static_cast<std::size_t>(k)];
    e.IndirizzoIP = indirizzo;
    if (e.StatoTesto.isEmpty() && (Conv::numericValue(indirizzo) > 0 || nonMonitorato))
        e.StatoTesto = QStringLiteral("IDLE");
    e.Interno = bare;
    e.RigaPeer = riga;
}

void ElencoPeer::aggiornaVoce(std::int32_t k, const QString& bare, const QString& canale,
                              const QString& stato, const QString& callerId,
                              const QString& callerIdName) {
    DatiLinea& e = state_.TabellaInterni[static_cast<std::size_t>(k)];
    e.Interno = bare;
    e.Canale = canale;
    if (!stato.isEmpty())
        e.StatoTesto = stato;
    if (Conv::numericValue(callerId) != 0) {
        if (Conv::numericValue(e.Numero) == 0)
            e.Numero = callerId;
        else if (e.Numero != callerId)
            e.NumeroPrecedente = callerId;
    }
    if (!callerIdName.isEmpty()) {
        if (e.Nome.isEmpty())
            e.Nome = callerIdName;
        else if (e.Nome != callerIdName)
            e.NomePrecedente = callerIdName;
    }
}

void ElencoPeer::AggiornaTabellaInterni(const CampiEvento& v) {
    bool cambiato = false;
    // The values' texts, made at the first entry written.
    QString stato, callerId, callerIdName;
    for (const CampoAmi* valore : {&v.Channel, &v.Channel2, &v.Source, &v.Destination}) {
        if (valore->isEmpty())
            continue;
        QString canale, bare;
        const std::int32_t k = trovaInterno(*valore, canale, bare);
        if (k < 0 || k > 99)
            continue;
        if (!cambiato) {
            stato = v.State.testo();
            callerId = v.CallerID.testo();
            callerIdName = v.CallerIDName.testo();
        }
        aggiornaVoce(k, bare, canale, stato, callerId, callerIdName);
        cambiato = true;
    }
    if (cambiato && segue())
        rinfresco_.richiedi();
}
