#include "ami/ElencoPeer.h"

#include "ami/MonitorInterni.h"
#include "ami/RinfrescoMonitor.h"
#include "ami/TestoAmi.h"
#include "shell/AppState.h"
#include "shell/Conv.h"

ElencoPeer::ElencoPeer(AppState& state, RinfrescoMonitor& rinfresco, MonitorInterni* monitor,
                       QObject* parent)
    : QObject(parent), state_(state), rinfresco_(rinfresco), monitor_(monitor) {}

namespace {

bool bianco(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// False when Conv::numericValue(t) is certainly at most 99999, without building its digits:
// fewer than five digits in the leading number and no exponent after it.
bool forseOltre99999(QStringView t) {
    const qsizetype n = t.size();
    qsizetype pos = 0;
    while (pos < n && bianco(t[pos]))
        ++pos;
    if (pos < n && (t[pos] == u'+' || t[pos] == u'-')) {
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
        const char16_t e = t[pos].unicode();
        if (e >= 0x80 || e == u'e' || e == u'E' || e == u'd' || e == u'D')
            return true;
    }
    return cifre >= 5;
}

// A channel of the ZAP technology (in any case). Plain ASCII names, the usual ones, are
// looked at byte by byte; others go through Qt's case folding.
bool zap(const QString& channel) {
    const QChar* c = channel.constData();
    const qsizetype n = channel.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (c[i].unicode() >= 0x80)
            return channel.contains(QLatin1String("ZAP/"), Qt::CaseInsensitive);
    }
    for (qsizetype i = 0; i + 4 <= n; ++i) {
        if ((c[i].unicode() | 0x20) == u'z' && (c[i + 1].unicode() | 0x20) == u'a' &&
            (c[i + 2].unicode() | 0x20) == u'p' && c[i + 3] == u'/')
            return true;
    }
    return false;
}

} // namespace

std::int32_t ElencoPeer::TrovaInternoDaChannel(QString& channel) {
    if (zap(channel))
        return -1;
    // The bare name is a view into the channel; a string is made only for a match.
    QStringView t = channel;
    const qsizetype barra = t.indexOf(u'/');
    if (barra >= 0)
        t = t.sliced(barra + 1);
    const qsizetype verso = t.indexOf(QLatin1String("verso"));
    const qsizetype trattino = verso >= 0 ? t.indexOf(u'-', verso + 6) : t.indexOf(u'-');
    if (trattino >= 0)
        t.truncate(trattino);
    if (forseOltre99999(t) && Conv::numericValue(t.toString()) > 99999)
        return -1;
    // An empty name or channel matches nothing: it would otherwise take the first empty entry.
    if (!t.isEmpty() || !channel.isEmpty()) {
        for (std::int32_t k = 0; k < 100; ++k) {
            const DatiLinea& e = state_.TabellaInterni[static_cast<std::size_t>(k)];
            if ((!channel.isEmpty() && e.Canale == channel) ||
                (!t.isEmpty() && QStringView(e.Interno) == t)) {
                channel = t.toString();
                return k;
            }
        }
    }
    if (monitor_ && !t.isEmpty() && monitor_->visibile()) {
        const QStringList tessere = monitor_->idTessere();
        for (qsizetype j = 0; j < tessere.size(); ++j) {
            if (QStringView(tessere.at(j)) == t) {
                channel = t.toString();
                return static_cast<std::int32_t>(j);
            }
        }
    }
    return -1;
}

void ElencoPeer::AnalizzaListaPeer(const QString& testo) {
    ListaPeerInCorso = true;
    emit ricevuto(testo);
    const QStringList righe = testo.split(QStringLiteral("\r\n"));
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
    if (!chkMonitor)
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

void ElencoPeer::AggiornaTabellaInterni(const ValoriEvento& v) {
    bool cambiato = false;
    for (const QString* valore : {&v.Channel, &v.Channel2, &v.Source, &v.Destination}) {
        if (valore->isEmpty())
            continue;
        QString bare = *valore;
        const std::int32_t k = TrovaInternoDaChannel(bare);
        if (k < 0 || k > 99)
            continue;
        DatiLinea& e = state_.TabellaInterni[static_cast<std::size_t>(k)];
        e.Interno = bare;
        e.Canale = *valore;
        cambiato = true;
        if (!v.State.isEmpty())
            e.StatoTesto = v.State;
        if (Conv::numericValue(v.CallerID) != 0) {
            if (Conv::numericValue(e.Numero) == 0)
                e.Numero = v.CallerID;
            else if (e.Numero != v.CallerID)
                e.NumeroPrecedente = v.CallerID;
        }
        if (!v.CallerIDName.isEmpty()) {
            if (e.Nome.isEmpty())
                e.Nome = v.CallerIDName;
            else if (e.Nome != v.CallerIDName)
                e.NomePrecedente = v.CallerIDName;
        }
    }
    if (chkMonitor && cambiato)
        rinfresco_.richiedi();
}
