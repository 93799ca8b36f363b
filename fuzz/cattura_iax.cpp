// Records the IAX2 traffic between the engine and the real PBXes of ../shared/pbx as seeds of
// the IAX2 fuzz targets:
//
//   build/fuzz/cattura_iax OUT [14] [22]
//
// For each PBX series, a relay on 127.0.0.1 stands between a fresh engine and the PBX, and a
// few scenes are played (registration, a call to the echo with a keypad tone and hold, a busy
// and an unanswered call, a call from the PBX answered and ended by the far end, a blind
// transfer, and a call to the echo with bursts of the target's own added to the record).
// OUT/iaxnucleo/ gets one input per scene: the engine's operations and the PBX's datagrams in the
// order they happened, with the engine's timer wherever 20 ms went by (the format of
// fuzz_iaxnucleo.cpp; a few voice datagrams per scene). OUT/iaxframe/ gets one datagram of the PBX
// per kind of frame.
#include "integration/PbxReale.h"
#include "support/BancoIax2.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QtEndian>

#include <cstdio>
#include <map>

namespace {

using namespace StatoChiamataIax;

// Settings byte of an input: eight sends per frame, the engine stopped at the end.
constexpr char kImpostazioni = 0x17;
constexpr int kVocePerScena = 4;

class Relay : public QObject {
public:
    explicit Relay(quint16 portaPbx) : portaPbx_(portaPbx) {
        socket_.bind(QHostAddress::LocalHost, 0);
        connect(&socket_, &QUdpSocket::readyRead, this, &Relay::leggi);
        orologio_.start();
    }
    quint16 porta() const { return socket_.localPort(); }

    void nuovaScena() {
        scena_ = QByteArray(1, kImpostazioni);
        voce_ = 0;
        ultimoTick_ = orologio_.elapsed();
    }
    const QByteArray& scena() const { return scena_; }
    // An operation of the engine: its record.
    void operazione(const QByteArray& record) {
        ticks();
        scena_ += record;
    }
    // One datagram of the PBX per kind of frame.
    const std::map<QString, QByteArray>& campioni() const { return campioni_; }

private:
    void ticks() {
        const qint64 ora = orologio_.elapsed();
        for (int i = 0; i < 5 && ora - ultimoTick_ >= 20; ++i) {
            scena_ += char(3);
            ultimoTick_ += 20;
        }
        if (ora - ultimoTick_ >= 20)
            ultimoTick_ = ora;
    }
    void leggi() {
        while (socket_.hasPendingDatagrams()) {
            const QNetworkDatagram d = socket_.receiveDatagram(Iax2::MaxDatagramma + 1);
            if (d.senderPort() == portaPbx_) {
                if (portaMotore_)
                    socket_.writeDatagram(d.data(), QHostAddress::LocalHost, portaMotore_);
                registra(d.data());
            } else {
                portaMotore_ = static_cast<quint16>(d.senderPort());
                socket_.writeDatagram(d.data(), QHostAddress::LocalHost, portaPbx_);
            }
        }
    }
    void registra(const QByteArray& b) {
        const auto f = analizzaFrame(b);
        const bool voce = f && f->tipo == Iax2::TipoVoce;
        if (voce && ++voce_ > kVocePerScena)
            return;
        ticks();
        QByteArray r(3, '\0');
        r[0] = 0;
        qToBigEndian<quint16>(static_cast<quint16>(b.size()), r.data() + 1);
        scena_ += r + b;
        if (f) {
            const QString chiave = QStringLiteral("%1_%2_%3")
                                       .arg(f->completo ? QStringLiteral("f") : QStringLiteral("m"))
                                       .arg(f->tipo, 2, 16, QLatin1Char('0'))
                                       .arg(f->sottoclasse, 2, 16, QLatin1Char('0'));
            campioni_.emplace(chiave, b);
        }
    }

    QUdpSocket socket_;
    quint16 portaPbx_;
    quint16 portaMotore_ = 0;
    QElapsedTimer orologio_;
    qint64 ultimoTick_ = 0;
    QByteArray scena_;
    int voce_ = 0;
    std::map<QString, QByteArray> campioni_;
};

bool scrivi(const QString& percorso, const QByteArray& dati) {
    QFile f(percorso);
    if (!f.open(QIODevice::WriteOnly) || f.write(dati) != dati.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(percorso));
        return false;
    }
    return true;
}

QByteArray op(char codice, const QByteArray& argomenti = {}) {
    return QByteArray(1, codice) + argomenti;
}

// One series: every scene with a fresh engine through the relay.
bool cattura(const QString& serie, const QString& uscita) {
    PbxReale pbx(QStringLiteral("202"), serie);
    if (!pbx.avvia()) {
        std::fprintf(stderr, "PBX %s: %s\n", qPrintable(serie), qPrintable(pbx.errore()));
        return false;
    }
    Relay relay(pbx.valore(QStringLiteral("iax_port")).toUShort());
    bool ok = true;

    struct Scena {
        const char* nome;
        std::function<bool(MotoreIax2&, EventiMotore&, PresaAudio&)> gioca;
    };
    auto chiama = [&relay](MotoreIax2& m, EventiMotore& ev, const char* numero, int stato,
                           int ms = 10000) {
        relay.operazione(op(6, QByteArray(1, char(qstrlen(numero))) + numero));
        m.call(QString::fromLatin1(numero));
        return attendi([&] { return ev.ultimoStato(0) == stato; }, ms);
    };
    auto riaggancia = [&relay](MotoreIax2& m, EventiMotore& ev) {
        relay.operazione(op(10));
        m.dumpCall();
        const bool r = attendi([&] { return ev.ultimoStato(0) == 0; });
        QTest::qWait(300);
        return r;
    };
    const Scena scene[] = {
        {"registrazione",
         [&](MotoreIax2& m, EventiMotore&, PresaAudio&) {
             relay.operazione(op(5));
             m.unregisterAccount();
             QTest::qWait(500);
             return true;
         }},
        {"eco",
         [&](MotoreIax2& m, EventiMotore& ev, PresaAudio& presa) {
             if (!chiama(m, ev, "600", Attiva | Uscente | Completa))
                 return false;
             presa.inietta(tono(1000, 600));
             QTest::qWait(300);
             relay.operazione(op(14, "5"));
             m.sendDtmf('5');
             QTest::qWait(200);
             relay.operazione(op(11, QByteArray(1, '\1')));
             m.quelch(0);
             QTest::qWait(300);
             relay.operazione(op(12, QByteArray(1, '\1')));
             m.unquelch(0);
             QTest::qWait(300);
             return riaggancia(m, ev);
         }},
        {"raffiche",
         [&](MotoreIax2& m, EventiMotore& ev, PresaAudio&) {
             if (!chiama(m, ev, "600", Attiva | Uscente | Completa))
                 return false;
             // Not sent to the PBX: the target's own bursts on the call (its only session),
             // 192 PINGs in sequence, then 192 unknown commands acknowledging nothing, then
             // the engine's timer.
             relay.operazione(op(char(0xc2), QByteArray::fromHex("000006020000")));
             relay.operazione(op(char(0xc2), QByteArray::fromHex("004006270000")));
             relay.operazione(QByteArray(10, char(3)));
             return riaggancia(m, ev);
         }},
        {"occupato",
         [&](MotoreIax2& m, EventiMotore& ev, PresaAudio&) {
             return chiama(m, ev, "602", Occupata | Attiva | Uscente) && riaggancia(m, ev);
         }},
        {"squilla",
         [&](MotoreIax2& m, EventiMotore& ev, PresaAudio&) {
             if (!chiama(m, ev, "603", Attiva | Uscente | Squilla))
                 return false;
             QTest::qWait(800);
             return riaggancia(m, ev);
         }},
        {"entrante",
         [&](MotoreIax2& m, EventiMotore& ev, PresaAudio&) {
             QTcpSocket ami;
             ami.connectToHost(QHostAddress::LocalHost, pbx.portaAmi());
             if (!ami.waitForConnected(5000))
                 return false;
             ami.write("Action: Login\r\nUsername: brevox\r\nSecret: brevoxpass\r\nEvents: off\r\n"
                       "\r\nAction: Originate\r\nChannel: IAX2/201\r\nApplication: Wait\r\n"
                       "Data: 2\r\nCallerID: \"Centro\" <5551234>\r\nTimeout: 15000\r\n"
                       "Async: true\r\n\r\n");
             ami.flush();
             if (!attendi([&] { return ev.ultimoStato(0) == (Attiva | Squilla); }, 10000))
                 return false;
             relay.operazione(op(7, QByteArray(1, '\1')));
             m.answerCall(0);
             const bool r = attendi([&] { return ev.ultimoStato(0) == 0; }, 10000);
             QTest::qWait(300);
             return r;
         }},
        {"trasferimento",
         [&](MotoreIax2& m, EventiMotore& ev, PresaAudio&) {
             if (!chiama(m, ev, "202", Attiva | Uscente | Completa, 15000))
                 return false;
             relay.operazione(op(13, QByteArray(1, '\1')));
             m.blindTransferCall(0, QStringLiteral("600"));
             const bool r = attendi([&] { return ev.ultimoStato(0) == 0; }, 8000);
             QTest::qWait(300);
             return r;
         }},
    };
    for (const Scena& s : scene) {
        relay.nuovaScena();
        ParametriIax2 p;
        p.primoRinvioMs = 100;
        auto presa = std::make_shared<PresaAudio>();
        MotoreIax2 motore(p, presa);
        EventiMotore ev;
        ev.collega(motore);
        motore.setAccount({QStringLiteral("201"), QStringLiteral("pw201"),
                           QStringLiteral("127.0.0.1:%1").arg(relay.porta())});
        if (motore.initialize() != 0)
            return false;
        relay.operazione(op(4));
        motore.registerAccount();
        bool fatto = attendi([&] { return !ev.registrazioni.isEmpty(); }, 5000) &&
                     ev.registrazioni.first().first == RispostaRegistrazione::Accettata;
        fatto = fatto && s.gioca(motore, ev, *presa);
        motore.shutdown();
        std::fprintf(stderr, "%s %s: %s\n", qPrintable(serie), s.nome, fatto ? "ok" : "FAILED");
        ok = ok && fatto;
        if (fatto)
            ok = scrivi(QStringLiteral("%1/iaxnucleo/pbx%2_%3").arg(uscita, serie, s.nome),
                        relay.scena()) &&
                 ok;
    }
    for (const auto& [chiave, dati] : relay.campioni())
        ok = scrivi(QStringLiteral("%1/iaxframe/pbx%2_%3").arg(uscita, serie, chiave), dati) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList argomenti = app.arguments().mid(1);
    if (argomenti.isEmpty()) {
        std::fprintf(stderr, "usage: cattura_iax OUT [14] [22]\n");
        return 2;
    }
    if (PbxReale::launcher().isEmpty()) {
        std::fprintf(stderr, "no PBX bundle at %s\n", PBX_BUNDLE);
        return 1;
    }
    const QString uscita = argomenti.first();
    QStringList serie = argomenti.mid(1);
    if (serie.isEmpty())
        serie = {QStringLiteral("14"), QStringLiteral("22")};
    for (const char* d : {"iaxnucleo", "iaxframe"})
        QDir().mkpath(uscita + QLatin1Char('/') + QLatin1String(d));
    bool ok = true;
    for (const QString& s : serie)
        ok = cattura(s, uscita) && ok;
    return ok ? 0 : 1;
}
