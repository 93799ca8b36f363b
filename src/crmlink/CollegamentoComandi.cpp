#include "crmlink/CollegamentoComandi.h"

#include "crmlink/AzioniComandi.h"
#include "crmlink/LineState.h"
#include "crmlink/ComandoUdp.h"
#include "crmlink/ConfermeOperatore.h"
#include "crmlink/RegistroProgramma.h"
#include "shell/AppState.h"
#include "shell/Conv.h"
#include "shell/Cp1252.h"

#include <QLocale>
#include <QNetworkDatagram>
#include <QPointer>
#include <QUdpSocket>

namespace {
const QString kMess = QStringLiteral("MESS:");

QString senzaCrLf(QString s) {
    return s.remove(QStringLiteral("\r\n"));
}

// A currency amount as the operator reads it: Italian decimal comma, no trailing zeros.
QString importo(double v) {
    QLocale it(QLocale::Italian, QLocale::Italy);
    it.setNumberOptions(QLocale::OmitGroupSeparator);
    QString s = it.toString(v, 'f', 4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char(',')))
        s.chop(1);
    return s;
}
} // namespace

CollegamentoComandi::CollegamentoComandi(AppState& state, AzioniComandi* form,
                                         ConfermeOperatore* conf, QObject* parent)
    : QObject(parent), xForm(form), conferme(conf), state_(state), WS_IN(new QUdpSocket(this)),
      WS_OUT(new QUdpSocket(this)), traccia_(*state.clock) {
    // Dual-stack, so that replies reach IPv4 and IPv6 senders alike.
    if (!WS_OUT->bind(QHostAddress::Any, 0))
        WS_OUT->bind(QHostAddress::AnyIPv4, 0);
    connect(WS_IN, &QUdpSocket::readyRead, this, &CollegamentoComandi::WS_IN_DataArrival);
    connect(WS_OUT, &QUdpSocket::bytesWritten, this,
            [this](qint64) { minimess(QStringLiteral("Sendcomplete")); });
}

CollegamentoComandi::~CollegamentoComandi() = default;

bool CollegamentoComandi::ascolta() {
    if (inAscolto())
        return true;
    // Not shared: no other socket, of this process or another, can bind the port beside it
    // and take the datagrams meant for the program.
    const auto modo = QAbstractSocket::DontShareAddress;
    bool ok = WS_IN->bind(QHostAddress::Any, state_.PortaComandi, modo);
    if (!ok)
        ok = WS_IN->bind(QHostAddress::AnyIPv4, state_.PortaComandi, modo);
    if (!ok)
        minimess(QStringLiteral("WS_IN: porta ") + QString::number(state_.PortaComandi) +
                 QStringLiteral(" non disponibile: ") + WS_IN->errorString());
    return ok;
}

bool CollegamentoComandi::inAscolto() const {
    return WS_IN->state() == QAbstractSocket::BoundState;
}

quint16 CollegamentoComandi::portaLocale() const {
    return inAscolto() ? WS_IN->localPort() : state_.PortaComandi;
}

void CollegamentoComandi::minimess(const QString& s) {
    if (traccia_.minimess(s))
        emit voceTraccia(traccia_.ultimaVoce());
}

void CollegamentoComandi::CmdClear_Click() {
    traccia_.svuota();
    emit tracciaSvuotata();
}

void CollegamentoComandi::invia(const QByteArray& dati, const QHostAddress& a, quint16 porta) {
    // Every send names its own destination: nothing about the socket changes per reply.
    WS_OUT->writeDatagram(dati, a, porta);
}

void CollegamentoComandi::inviaAPq71(const QByteArray& datagram) {
    invia(datagram, QHostAddress(QHostAddress::LocalHost), state_.PortaPq71);
}

void CollegamentoComandi::AvvisaBroadCast(const QString& msg) {
    if (state_.BroadcastUDP.isEmpty())
        state_.BroadcastUDP = state_.sito.broadcastAddress;
    const QHostAddress a(state_.BroadcastUDP);
    if (a.isNull()) {
        minimess(QStringLiteral("AvvisaBroadCast: indirizzo di broadcast non valido: \"") +
                 state_.BroadcastUDP + QLatin1Char('"'));
        return;
    }
    invia(Cp1252::encode(msg), a, state_.PortaComandi);
}

bool CollegamentoComandi::gateModificabile() const {
    return state_.sito.commandLinkAllowGateSwitch;
}

bool CollegamentoComandi::impostaSoloLocalhost(bool acceso) {
    if (!acceso && !gateModificabile())
        return false;
    if (soloLocalhost_ != acceso) {
        soloLocalhost_ = acceso;
        emit soloLocalhostCambiato(acceso);
    }
    return true;
}

QHostAddress CollegamentoComandi::normalizza(const QHostAddress& a) {
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

bool CollegamentoComandi::daLoopback(const QHostAddress& a) {
    const QHostAddress n = normalizza(a);
    return n.isEqual(QHostAddress(QHostAddress::LocalHost)) ||
           n.isEqual(QHostAddress(QHostAddress::LocalHostIPv6));
}

void CollegamentoComandi::WS_IN_DataArrival() {
    // Each datagram is handled on its own: a datagram is a whole message, never joined with
    // the next one.
    while (WS_IN->hasPendingDatagrams()) {
        const qint64 dimensione = WS_IN->pendingDatagramSize();
        ++ricevuti_;
        if (dimensione > limiti.datagrammaMassimo) {
            const QNetworkDatagram d = WS_IN->receiveDatagram(0);
            minimess(QStringLiteral("<- ") + normalizza(d.senderAddress()).toString() +
                     QStringLiteral(" datagramma di ") + QString::number(dimensione) +
                     QStringLiteral(" byte scartato (massimo ") +
                     QString::number(limiti.datagrammaMassimo) + QLatin1Char(')'));
            continue;
        }
        const QNetworkDatagram d = WS_IN->receiveDatagram();
        if (!d.isValid())
            break;
        gestisciDatagramma(d.data(), d.senderAddress());
    }
}

void CollegamentoComandi::gestisciDatagramma(const QByteArray& dati, const QHostAddress& sorgente) {
    if (dati.size() > limiti.datagrammaMassimo) {
        minimess(QStringLiteral("<- ") + normalizza(sorgente).toString() +
                 QStringLiteral(" datagramma di ") + QString::number(dati.size()) +
                 QStringLiteral(" byte scartato (massimo ") +
                 QString::number(limiti.datagrammaMassimo) + QLatin1Char(')'));
        return;
    }
    for (const QString& riga : ComandoUdp::righe(Cp1252::decode(dati)))
        gestisciRiga(riga, sorgente);
}

bool CollegamentoComandi::rispostaConsentita() {
    const qint64 ora = state_.clock->monotonicMs();
    if (!inizioFinestra_ || ora - *inizioFinestra_ >= limiti.finestraMs) {
        inizioFinestra_ = ora;
        rifiutiNellaFinestra_ = 0;
    }
    if (rifiutiNellaFinestra_ >= limiti.rifiutiPerFinestra)
        return false;
    ++rifiutiNellaFinestra_;
    return true;
}

void CollegamentoComandi::rifiuta(const ComandoUdp& c, const QHostAddress& sorgente,
                                  const QString& origine, const QString& origineTraccia) {
    minimess(QStringLiteral("<- ") + origineTraccia + QLatin1Char(' ') + c.riga +
             QStringLiteral(" NON ELABORATO"));
    if (!rispostaConsentita())
        return;
    const QHostAddress a = normalizza(sorgente);
    invia(QByteArrayLiteral("CLEA:\r\n"), a, state_.PortaPq71);
    const QString lista = QStringLiteral("LIST:") + origine.left(limiti.origineMassima) +
                          QLatin1Char(' ') + c.riga.left(limiti.ecoMassima) +
                          QStringLiteral(" NON ELABORATO \r\n");
    invia(Cp1252::encode(lista), a, state_.PortaPq71);
}

void CollegamentoComandi::gestisciRiga(const QString& testo, const QHostAddress& sorgente) {
    const QHostAddress src = normalizza(sorgente);
    const QString srcTesto = src.toString();
    if (testo.contains(QChar(0))) {
        QString visibile = testo;
        visibile.replace(QChar(0), QStringLiteral("\\0"));
        minimess(QStringLiteral("<- ") + srcTesto + QLatin1Char(' ') + visibile +
                 QStringLiteral(" SCARTATO: carattere NUL"));
        return;
    }
    const ComandoUdp c = ComandoUdp::leggi(testo);
    Provenienza_IP = srcTesto;
    const QString origine = c.haOrigineDichiarata ? c.origineDichiarata : srcTesto;
    // The trace names the real source, and the sender's claim beside it.
    const QString origineTraccia = c.haOrigineDichiarata
                                       ? srcTesto + QStringLiteral(" (IP=") +
                                             c.origineDichiarata.left(limiti.origineMassima) +
                                             QLatin1Char(')')
                                       : srcTesto;
    const bool loopback = daLoopback(src);

    // Localhost gate. Power-off and restart need the local host even with the gate off.
    const bool soloLocale = c.parola == QLatin1String("HALT:") ||
                            c.parola == QLatin1String("BOOT:") ||
                            (soloLocalhost_ && !ComandoUdp::parolaEsente(c.parola));
    if (soloLocale && !loopback) {
        rifiuta(c, src, origine, origineTraccia);
        return;
    }

    const bool interruttore = interruttoreGate(c, loopback, origineTraccia);

    if (xForm && xForm->mnuDebug()) {
        xForm->AggiungiDebugStatoLinea(
            state_.clock->now().time().toString(QStringLiteral("HH:mm:ss")) + QLatin1Char('|') +
            srcTesto + QStringLiteral("->") + c.riga);
    }
    // A gate switch is only a switch: it never dials. What a command sends (an Originate, a
    // hang-up, a notice) leaves before its trace line.
    if (!interruttore)
        esegui(c, loopback);
    minimess(QStringLiteral("<- ") + origineTraccia + QLatin1Char(' ') + c.riga);
}

bool CollegamentoComandi::interruttoreGate(const ComandoUdp& c, bool loopback,
                                           const QString& origineTraccia) {
    if (c.parola != QLatin1String("DIAL:"))
        return false;
    const bool tutti = c.riga.contains(QLatin1String("DIAL:ALLIP"), Qt::CaseInsensitive);
    const bool nessuno = c.riga.contains(QLatin1String("DIAL:NOIP"), Qt::CaseInsensitive);
    if (!tutti && !nessuno)
        return false;
    if (!loopback || !gateModificabile()) {
        minimess(QStringLiteral("------ chkOnlyLocalhost non modificabile da ") + origineTraccia);
        return true;
    }
    if (tutti) {
        impostaSoloLocalhost(false);
        minimess(QStringLiteral("------ SETTO chkOnlyLocalhost=False da ") + origineTraccia);
    }
    if (nessuno) {
        impostaSoloLocalhost(true);
        minimess(QStringLiteral("------ SETTO chkOnlyLocalhost=true da ") + origineTraccia);
    }
    return true;
}

QString CollegamentoComandi::versione() const {
    return xForm ? xForm->Versione() : QString();
}

void CollegamentoComandi::esegui(const ComandoUdp& c, bool loopback) {
    const QString& p = c.parola;
    if (p == QLatin1String("AGGI:")) {
        aggi(c, loopback);
        return;
    }
    if (p == QLatin1String("HALT:") || p == QLatin1String("BOOT:")) {
        spegnimento(c);
        return;
    }
    if (p == QLatin1String("IDLU:")) {
        if (const auto v = Conv::toLong(c.argomento)) {
            state_.IDLumicarta = *v;
            minimess(QStringLiteral("------ SETTO IDLumicarta a = ") + QString::number(*v));
        }
        return;
    }
    if (p == QLatin1String("APPL:")) {
        state_.NomeApplicazione = senzaCrLf(c.argomento);
        return;
    }
    if (p == QLatin1String("USER:")) {
        user(c);
        return;
    }
    if (!xForm)
        return;
    if (p == QLatin1String("SHOW:")) {
        xForm->mnuRiposiziona_Click(0);
        xForm->InviaVersioneBroadcast(QStringLiteral("ACK SHOW"));
    } else if (p == QLatin1String("QUIT:")) {
        xForm->InviaVersioneBroadcast(QStringLiteral("ACK QUIT"));
        xForm->mnuEsci_Click();
    } else if (p == QLatin1String("PING:")) {
        xForm->InviaVersioneBroadcast(QStringLiteral("pong"));
    } else if (p == QLatin1String("ACKM:") || p == QLatin1String("NACK:") ||
               p == QLatin1String("CLID:") || p == kMess) {
        xForm->GestisciMessaggioIstanze(p, c.argomento, c.campi);
    } else if (p == QLatin1String("DIAL:")) {
        dial(c);
    } else if (p == QLatin1String("HANG:")) {
        xForm->cmdHangUP_Click();
    }
}

void CollegamentoComandi::dial(const ComandoUdp& c) {
    QString numero = c.argomento;
    const qsizetype i = numero.indexOf(QLatin1String("MESS:vers|"));
    if (i >= 0)
        numero.truncate(i);
    const QStringList campi = numero.split(QLatin1Char('|'));
    RichiestaChiamata richiesta;
    richiesta.numero = campi.at(0);
    if (campi.size() >= 3) {
        richiesta.campagna = campi.at(1);
        if (const auto id = Conv::toLong(campi.at(2)))
            richiesta.idPratica = *id;
    }
    xForm->Chiama(richiesta);
}

void CollegamentoComandi::user(const ComandoUdp& c) {
    const QString tutto = senzaCrLf(c.argomento);
    state_.UtenteAttuale = tutto;
    const qsizetype bar = tutto.indexOf(QLatin1Char('|'));
    if (bar >= 0) {
        const QString nome = ComandoUdp::togliSpazi(tutto.mid(bar + 1));
        const QString codice = ComandoUdp::togliSpazi(tutto.left(bar));
        if (!nome.isEmpty())
            state_.DescrizioneUtente = nome;
        if (!codice.isEmpty())
            state_.UtenteAttuale = codice;
    }
    if (!RegistroProgramma::scrivi(state_.percorsi, QStringLiteral("Settings"),
                                   QStringLiteral("LastPq71User"), state_.UtenteAttuale))
        minimess(QStringLiteral("LastPq71User non scritto in ") +
                 RegistroProgramma::percorso(state_.percorsi));
    minimess(QStringLiteral("------ SETTO UtenteAttuale a = ") + state_.UtenteAttuale +
             QLatin1Char(' ') + state_.DescrizioneUtente);
    if (!xForm)
        return;
    if (!state_.DescrizioneUtente.isEmpty())
        xForm->InviaVersioneBroadcast(QStringLiteral("USER"));
    xForm->Mess(QStringLiteral("ut=") + state_.UtenteAttuale + QLatin1Char(' ') +
                state_.DescrizioneUtente + QLatin1Char('(') + importo(xForm->TrafficoResiduo()) +
                QLatin1Char(')'));
    xForm->AvvisaPQ(CodiceStato::DallaLinea);
}

void CollegamentoComandi::aggi(const ComandoUdp& c, bool loopback) {
    if (c.campi.size() < 4) {
        minimess(QStringLiteral("AGGI: ignorato, versione mancante"));
        return;
    }
    const QString propria = versione();
    const QString offerta = c.campi.at(3);
    if (offerta == propria) {
        if (xForm)
            xForm->InviaVersioneBroadcast(QStringLiteral("NOOP AGGI"));
        return;
    }
    if (loopback) {
        eseguiAggiornamento();
        return;
    }
    // From another workstation the update only runs when the operator accepts it.
    if (confermaAggiornamento_ || !conferme) {
        minimess(QStringLiteral("AGGI: avviso di aggiornamento già aperto"));
        return;
    }
    confermaAggiornamento_ = true;
    const QString testo = QStringLiteral("E' disponibile un aggiornamento di questo Programma. ") +
                          QStringLiteral("Vers.locale ") + propria +
                          QStringLiteral(" Vers.disponibile ") + offerta.left(32);
    QPointer<CollegamentoComandi> self(this);
    conferme->chiediConferma(
        QStringLiteral("ATTENZIONE - NOTIFICA IMPORTANTE"), testo, [self](bool si) {
            if (!self)
                return;
            self->confermaAggiornamento_ = false;
            if (si)
                self->eseguiAggiornamento();
            else
                self->minimess(QStringLiteral("AGGI: aggiornamento rifiutato dall'operatore"));
        });
}

void CollegamentoComandi::eseguiAggiornamento() {
    minimess(QStringLiteral("-->BRVX:"));
    inviaAPq71(QByteArrayLiteral("BRVX:\r\n"));
    if (!xForm)
        return;
    xForm->InviaVersioneBroadcast(QStringLiteral("ACK AGGI"));
    xForm->AggiornamentoForzato();
}

void CollegamentoComandi::spegnimento(const ComandoUdp& c) {
    const bool riavvio = c.parola == QLatin1String("BOOT:");
    const QString nome = riavvio ? QStringLiteral("BOOT") : QStringLiteral("HALT");
    if (!state_.sito.commandLinkAllowShutdown || !conferme) {
        minimess(c.parola + QStringLiteral(" non abilitato"));
        if (xForm)
            xForm->InviaVersioneBroadcast(QStringLiteral("NOOP ") + nome);
        return;
    }
    if (confermaSpegnimento_) {
        minimess(c.parola + QStringLiteral(" richiesta già aperta"));
        return;
    }
    confermaSpegnimento_ = true;
    const QString testo = riavvio
                              ? QStringLiteral("E' stato richiesto il riavvio del PC. Procedere?")
                              : QStringLiteral("E' stato richiesto lo spegnimento del PC. "
                                               "Procedere?");
    QPointer<CollegamentoComandi> self(this);
    conferme->chiediConferma(
        QStringLiteral("ATTENZIONE - NOTIFICA IMPORTANTE"), testo, [self, riavvio, nome](bool si) {
            if (!self)
                return;
            self->confermaSpegnimento_ = false;
            if (!self->xForm)
                return;
            if (!si) {
                self->xForm->InviaVersioneBroadcast(QStringLiteral("NOOP ") + nome);
                return;
            }
            self->xForm->InviaVersioneBroadcast(QStringLiteral("ACK ") + nome);
            self->xForm->AvviaSpegnimento(riavvio);
        });
}
