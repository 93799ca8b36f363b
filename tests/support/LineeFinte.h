/*
 * Lets tests drive the softphone's line logic without a window, engine or network. BancoLinee
 * builds the fakes around one shared StatoTelefono and passes their addresses to LineeSoftphone,
 * whose calls then end up in the fakes' public lists. A test sets the answer fields first, acts on
 * the lines, and reads the lists afterwards. Order is kept within one list but not between two
 * lists.
 */
#pragma once

// Recording stand-ins for the services the softphone's lines and the call-state handling call:
// each records what it was asked, as text, in the order asked.

#include "crmlink/AvvisoPq.h"
#include "crmlink/Pq71Uscita.h"
#include "crmlink/Presenza.h"
#include "phone/FinestraTelefono.h"
#include "phone/LineeSoftphone.h"
#include "phone/ServiziChiamata.h"
#include "phone/StatoTelefono.h"
#include "voice/ServiziStatoChiamata.h"

#include <QStringList>
#include <QVector>

#include <functional>
#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// The status notice: what AvvisaPQ(0) would find in TabellaInterni at the current line.
class AvvisoRegistrato : public AvvisoPq {
public:
    // Holds copies taken at the moment of the notice, so later changes to the line leave earlier
    // records as they were.
    struct Avviso {
        std::int32_t forza = 0;
        std::int32_t linea = 0; // LineaCorrente
        std::int32_t stato = 0;
        std::int32_t icona = 0;
        std::int32_t codice = 0; // the "STAT:" code derived from the entry
    };
    explicit AvvisoRegistrato(const StatoTelefono& s) : s_(s) {}

    void AvvisaPQ(std::int32_t ForzaStato) override {
        // LineaCorrente is the index as it stands, without an offset, and must name an existing
        // entry.
        const DatiLinea& e = s_.TabellaInterni[static_cast<std::size_t>(s_.LineaCorrente)];
        // A nonzero ForzaStato wins over the entry: with 256 forced and Stato 1 the code is 256,
        // not 32.
        avvisi.append({ForzaStato, s_.LineaCorrente, e.Stato, e.Icona,
                       ForzaStato != 0 ? ForzaStato : codiceDerivato(e.Stato, e.Icona)});
    }
    // The line-state code a notice derives from a TabellaInterni entry.
    static std::int32_t codiceDerivato(std::int32_t stato, std::int32_t icona) {
        // Stato decides first and Icona counts only when Stato is outside 1 to 5. Stato 1 with
        // Icona 2 gives 32, while Stato 0 with Icona 2 gives 1024. When neither is recognised the
        // code is 0.
        switch (stato) {
        case 1:
            return 32;
        case 2:
        case 4:
        case 5:
            return 256;
        case 3:
            return 2;
        default:
            break;
        }
        switch (icona) {
        case 0:
            return 1;
        case 1:
            return 256;
        case 2:
            return 1024;
        default:
            return 0;
        }
    }
    // Just the codes, in notice order, so that a test can compare a whole sequence at once.
    QVector<std::int32_t> codici() const {
        QVector<std::int32_t> out;
        for (const Avviso& a : avvisi)
            out.append(a.codice);
        return out;
    }

    QVector<Avviso> avvisi;

private:
    // A reference, not a copy: each notice reads the state as it is at that moment, and the state
    // must outlive this object.
    const StatoTelefono& s_;
};

class FinestraFinta : public FinestraTelefono {
public:
    // The label number comes first in the record: text "ciao" on label 2 is kept as "2|ciao".
    void MessPhone(const QString& Cosa, std::int32_t QualeLabel) override {
        messaggi.append(QStringLiteral("%1|%2").arg(QualeLabel).arg(Cosa));
    }
    void Mess(const QString& Cosa) override { traccia.append(Cosa); }
    void AvvisaPronto() override { eventi.append(QStringLiteral("AvvisaPronto")); }
    void AbilitaIconaHangUp() override { eventi.append(QStringLiteral("AbilitaIconaHangUp")); }
    void DisabilitaIconaHangup() override {
        eventi.append(QStringLiteral("DisabilitaIconaHangup"));
    }
    void SettaIconaNORecord() override { eventi.append(QStringLiteral("SettaIconaNORecord")); }
    void LeggiDirMonitor(bool opz, std::int32_t index) override {
        eventi.append(QStringLiteral("LeggiDirMonitor %1 %2").arg(opz).arg(index));
    }
    QString dispNum() const override { return numero; }
    void SettaDispNumGrassetto(bool g) override {
        eventi.append(QStringLiteral("Grassetto %1").arg(g));
    }
    // Caption and timer keep only the last value set, unlike the lists; timerDurata stays -1 until
    // the first call.
    void SettaCaptionAzione(const QString& c) override { captionAzione = c; }
    void SettaTimerDurata(std::int32_t ms) override { timerDurata = ms; }

    QString numero;
    QString captionAzione;
    std::int32_t timerDurata = -1;
    QStringList messaggi; // "label|text"
    QStringList traccia;
    QStringList eventi;
};

class ServiziFinti : public ServiziChiamata {
public:
    struct Log {
        std::int32_t linea;
        QString motivo;
        DatiLinea dati; // the line as the call log found it
    };
    explicit ServiziFinti(const StatoTelefono& s) : s_(s) {}

    void imgTasti_Click(std::int32_t index) override {
        // Recorded before the callback runs, so suTasto already finds the key in the list, and
        // keys it presses in turn follow in order. With no callback the press is only recorded.
        tasti.append(index);
        if (suTasto)
            suTasto(index);
    }
    void LogChiamate(std::int32_t Linea, const QString& motivo) override {
        log.append({Linea, motivo, s_.Linee[static_cast<std::size_t>(Linea + 1)]});
    }
    void FermaSuono() override { ++suoniFermati; }
    bool Trasferisci(const QString& destinazione, std::int32_t linea,
                     EsitoTrasferimento esito) override {
        // The request is recorded even when it is then refused for lack of an engine.
        trasferimenti.append(QStringLiteral("%1 %2").arg(destinazione).arg(linea));
        if (!motoreAttivo)
            return false;
        // Nothing is answered here: the test calls esitoInAttesa when it wants the outcome to
        // arrive. A second accepted transfer replaces the callback of the first.
        esitoInAttesa = std::move(esito);
        return true;
    }
    std::int32_t NumRotte() const override { return numRotte; }
    bool CercaInCache(const QString& numero, QString& Cliente, std::int32_t& k) override {
        cercatiInCache.append(numero);
        // One number is known at a time. On a miss Cliente and k keep the caller's values. While
        // numeroInCache is unset an empty number matches, since Qt compares null and empty strings
        // as equal.
        if (numero != numeroInCache)
            return false;
        Cliente = clienteInCache;
        k = chiaveInCache;
        return true;
    }
    void TrovaDestinazione(const QString& numero, const QString& Cliente, std::int32_t k,
                           DestinazioneTrovata fatto) override {
        ricerche.append(QStringLiteral("%1 %2").arg(numero).arg(k));
        // The answer arrives before TrovaDestinazione returns, so callers are exercised with an
        // immediate callback. An empty clienteRotta passes the caller's own Cliente through.
        fatto(destinazione, clienteRotta.isEmpty() ? Cliente : clienteRotta);
    }
    bool SonoPq71Ado() const override { return pq71Ado; }
    bool SonoCallerID() const override { return false; }

    std::function<void(std::int32_t)> suTasto;
    QVector<std::int32_t> tasti;
    QVector<Log> log;
    int suoniFermati = 0;
    QStringList trasferimenti;
    // An engine takes transfers; the PBX's answer to the last one is given by the test.
    bool motoreAttivo = true;
    EsitoTrasferimento esitoInAttesa;
    std::int32_t numRotte = 0;
    QString numeroInCache;
    QString clienteInCache;
    std::int32_t chiaveInCache = 0;
    QStringList cercatiInCache;
    QStringList ricerche;
    QString clienteRotta;
    QString destinazione;
    bool pq71Ado = false;

private:
    const StatoTelefono& s_;
};

class PresenzaFinta : public Presenza {
public:
    void InviaVersioneBroadcast(const QString& Azione) override { presenze.append(Azione); }
    // A constant id keeps the text of the messages built with it predictable.
    QString CreaIDMsg() override { return QStringLiteral("42"); }
    QString CreaMsg(const QString& tipo, const QString& achi, const QString& dachi,
                    const QString& dachinome, const QString& Testo,
                    const QString& DestinazioneRisposta, const QString& IdMsg,
                    const QString& CallerID, const QString& CallerIDName) override {
        // The type and the recipient are joined without a separator and the other fields follow
        // after bars: type "T" to "201" from "202" begins "T201|202|". Bars inside a field are not
        // escaped.
        return tipo + achi + QLatin1Char('|') +
               QStringList{dachi, dachinome, Testo,       DestinazioneRisposta,
                           IdMsg, CallerID,  CallerIDName}
                   .join(QLatin1Char('|'));
    }
    void AvvisaBroadCast(const QString& msg) override { broadcast.append(msg); }

    QStringList presenze;
    QStringList broadcast;
};

class Pq71Finto : public Pq71Uscita {
public:
    void inviaAPq71(const QByteArray& datagram) override { datagrammi.append(datagram); }
    void minimess(const QString& s) override { traccia.append(s); }

    QList<QByteArray> datagrammi;
    QStringList traccia;
};

// Timers, busy tone and windows share the eventi list, so a test can check their order against one
// another; label texts go to messaggi. Unnamed parameters are left out of the records.
class ServiziStatoFinti : public ServiziStatoChiamata {
public:
    void AzzTimer() override { eventi.append(QStringLiteral("AzzTimer")); }
    void AzzTimerOut() override { eventi.append(QStringLiteral("AzzTimerOut")); }
    void AzzTimerIn() override { eventi.append(QStringLiteral("AzzTimerIn")); }
    void StartTimerOut() override { eventi.append(QStringLiteral("StartTimerOut")); }
    void StartTimerIn() override { eventi.append(QStringLiteral("StartTimerIn")); }
    void Busy() override { eventi.append(QStringLiteral("Busy")); }
    void ChiudiFormAnswer() override { eventi.append(QStringLiteral("ChiudiFormAnswer")); }
    void MostraAnswerUscita(const QString& r) override {
        eventi.append(QStringLiteral("AnswerUscita ") + r);
    }
    void MostraAnswerEntrata(const QString& r, const QString& n) override {
        eventi.append(QStringLiteral("AnswerEntrata %1 %2").arg(r, n));
    }
    void VisualizzaUscita(std::int32_t c, const QString& r, const QString&) override {
        eventi.append(QStringLiteral("Uscita %1 %2").arg(c).arg(r));
    }
    void VisualizzaEntrata(std::int32_t c, const QString& r, const QString&) override {
        eventi.append(QStringLiteral("Entrata %1 %2").arg(c).arg(r));
    }
    void VisualizzaConnesso(const QString&) override { eventi.append(QStringLiteral("Connesso")); }
    void MessPhoneIax(const QString& Cosa, std::int32_t QualeLabel) override {
        messaggi.append(QStringLiteral("%1|%2").arg(QualeLabel).arg(Cosa));
    }

    QStringList eventi;
    QStringList messaggi;
};

// The softphone's lines with every service recorded, on a temporary program folder whose
// clock the test moves.
struct BancoLinee {
    // linee takes the addresses of the fakes, so it is declared after them: members are built in
    // declaration order and destroyed in reverse, which keeps each fake alive for as long as linee
    // is.
    explicit BancoLinee(StatoTelefono& s)
        : stato(s), avviso(s), servizi(s),
          linee(s, CollegamentiLinee{&avviso, &finestra, &servizi, &presenza, &pq71}) {
        // A wait of 30 ms lets tests reach the end of the transfer wait quickly.
        linee.setAttesaTrasferimentoMs(30);
    }
    // A skin with the fixed keys 0 to 16 and line keys 17 to 22 for lines 1 to 6.
    void skinSeiLinee(std::int32_t labelAggiuntive = 0) {
        // Positions in the list are key numbers: the 17 cmd_ tags fill 0 to 16 and line_n falls at
        // 16 + n, so line_6 is at 22 and the list has 23 tags. The figures passed to impostaTasti
        // must change together with these loops.
        QStringList tag;
        for (int i = 0; i < 17; ++i)
            tag.append(QStringLiteral("cmd_%1").arg(i));
        for (int n = 1; n <= 6; ++n)
            tag.append(QStringLiteral("line_%1").arg(n));
        linee.tasti().impostaTasti(tag, 17, 6, 23);
        linee.tasti().NumLabelAggiuntive = labelAggiuntive;
    }

    StatoTelefono& stato;
    AvvisoRegistrato avviso;
    FinestraFinta finestra;
    ServiziFinti servizi;
    PresenzaFinta presenza;
    Pq71Finto pq71;
    LineeSoftphone linee;
};
