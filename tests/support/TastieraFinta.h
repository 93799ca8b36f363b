/*
 * Lets a test press keypad keys by tag and read back what the phone asked of its surroundings. A
 * press goes through the real keypad, lines and tones, while the window, companions and
 * registration are doubles that append to lists or hold settable answers. The bench owns them and
 * wires them by address, and the tone player and the voice engine share one clock, so their times
 * can be compared.
 */
#pragma once

// Recording stand-ins for the phone window, its companions and the engine registration as the
// keypad sees them, and a bench that wires the keypad, the tones and the lines to the scripted
// voice engine.

#include "phone/CompagniTelefono.h"
#include "phone/FinestraTastiera.h"
#include "phone/RegistrazioneIax.h"
#include "phone/Saldo.h"
#include "phone/TastieraTelefono.h"
#include "phone/ToniTelefono.h"
#include "shell/Suoni.h"
#include "support/LineeFinte.h"
#include "support/ScriptedVoiceEngine.h"
#include "support/TonePlayerRegistrato.h"
#include "tools/ListaCoda.h"

#include <QHash>

// Calls that only have an effect on screen become lines of eventi, while values the phone reads
// back (number, slider, park panel) live in fields, so that a getter answers with what the last
// setter left.
class FinestraTastieraFinta : public FinestraTastiera {
public:
    // The label comes first although it is the second argument: MessPhone("Pronto", 2) is kept as
    // "2|Pronto".
    void MessPhone(const QString& Cosa, std::int32_t QualeLabel) override {
        messaggi.append(QStringLiteral("%1|%2").arg(QualeLabel).arg(Cosa));
    }
    void Mess(const QString& Cosa) override { traccia.append(Cosa); }
    void AvvisaPronto() override { ev("AvvisaPronto"); }
    void AbilitaIconaHangUp() override { ev("AbilitaIconaHangUp"); }
    void DisabilitaIconaHangup() override { ev("DisabilitaIconaHangup"); }
    void SettaIconaNORecord() override { ev("SettaIconaNORecord"); }
    // The flag is written as 1 or 0, so (true, 3) gives "LeggiDirMonitor 1 3".
    void LeggiDirMonitor(bool opz, std::int32_t index) override {
        eventi.append(QStringLiteral("LeggiDirMonitor %1 %2").arg(opz).arg(index));
    }
    QString dispNum() const override { return numero; }
    // This and the caption below leave no trace, so a test cannot check them here.
    void SettaDispNumGrassetto(bool) override {}
    void SettaCaptionAzione(const QString&) override {}
    // The window's duration timer is handed on to the tones object, as no real timer exists here;
    // without a tones object the request is dropped.
    void SettaTimerDurata(std::int32_t ms) override {
        if (toni)
            toni->SettaTimerDurata(ms);
    }
    // Changes of the number are not events: a test reads the latest value from numero.
    void setDispNum(const QString& testo) override { numero = testo; }
    void SettaIconaRecord() override { ev("SettaIconaRecord"); }
    void SettaIconaMuto() override { ev("SettaIconaMuto"); }
    void SettaIconaNoMuto() override { ev("SettaIconaNoMuto"); }
    void SalvaLabel() override { ev("SalvaLabel"); }
    void RipristinaLabel() override { ev("RipristinaLabel"); }
    std::int32_t valoreSliderMic() const override { return slider; }
    void setValoreSliderMic(std::int32_t v) override { slider = v; }
    void NascondiTasto(std::int32_t k) override {
        eventi.append(QStringLiteral("Nascondi %1").arg(k));
    }
    void CheckMissedCall() override { ev("CheckMissedCall"); }
    // The event says only that a copy took place; the copied text is in appunti.
    void CopiaNegliAppunti(const QString& t) override {
        appunti = t;
        ev("Appunti");
    }
    // True from VisualizzaScegliCasellaPark until NascondiPannelloPark, or as a test sets the
    // field; the notice panel does not change it.
    bool PannelloParkVisibile() const override { return pannelloPark; }
    void VisualizzaPicAvvisaInternoPerPark() override { ev("PannelloAvvisoPark"); }
    void VisualizzaScegliCasellaPark() override {
        pannelloPark = true;
        ev("ScegliCasellaPark");
    }
    void NascondiPannelloPark() override {
        pannelloPark = false;
        ev("NascondiPannelloPark");
    }
    void InvertiListDebug() override { ev("InvertiListDebug"); }
    void MostraMenu() override { ev("MostraMenu"); }
    void NascondiTelefono() override { ev("NascondiTelefono"); }
    void ApriMonitor() override { ev("ApriMonitor"); }
    void mnuCoda_Click() override { ev("mnuCoda_Click"); }

    void ev(const char* e) { eventi.append(QLatin1String(e)); }

    // Not owned. The bench sets it once the tones object exists.
    ToniTelefono* toni = nullptr;
    QString numero;
    QString appunti;
    std::int32_t slider = 0;
    bool pannelloPark = false;
    QStringList messaggi; // "label|text"
    // Lines from Mess, kept apart from eventi, so the order between the two lists is not recorded.
    QStringList traccia;
    QStringList eventi;
};

class CompagniFinti : public CompagniTelefono {
public:
    void MostraAgenda() override { eventi.append(QStringLiteral("MostraAgenda")); }
    void AgganciaAgenda() override { eventi.append(QStringLiteral("AgganciaAgenda")); }
    void NascondiCompagni() override { eventi.append(QStringLiteral("NascondiCompagni")); }
    void MostraLogin() override { eventi.append(QStringLiteral("MostraLogin")); }
    // Answers with the field a test sets and records no event, so asking does not disturb the
    // expected list.
    bool TelefonoDaTavoloOccupato() override { return telefonoDaTavolo; }
    QStringList eventi;
    bool telefonoDaTavolo = false;
};

class RegistrazioneFinta : public RegistrazioneIax {
public:
    // Counts the request and answers with the preset result without changing it: with registrato
    // false, repeated attempts keep failing until the test sets it to true.
    bool RegisterIAX() override {
        ++richieste;
        return registrato;
    }
    bool DllRegistrato() const override { return registrato; }
    bool registrato = true;
    int richieste = 0;
};

// The keypad of a skin with every tag, on the scripted engine. Keys 0 to 9 are the digits,
// 10 "*", 11 "#", 12 hang-up, 13 call; the other tags follow, then line_1 to line_6.
struct BancoTastiera {
    static QStringList tagSkin() {
        QStringList t;
        for (int i = 0; i < 10; ++i)
            t.append(QStringLiteral("num%1").arg(i));
        t << "keypad_star"
          << "keypad_pound"
          << "hang"
          << "dial"
          << "tog_record"
          << "tog_mute"
          << "tog_conf"
          << "tog_unpark2"
          << "tog_unpark"
          << "tog_park"
          << "tog_dnd"
          << "mailbox"
          << "missedcall"
          << "tog_xfer"
          << "tog_hold"
          << "freccia_a_sx"
          << "freccia_a_dx"
          << "cmd_redial"
          << "cmd_flash"
          << "cmd_popupmenu"
          << "cmd_minimize"
          << "cmd_nascondi"
          << "clear";
        for (int n = 1; n <= 6; ++n)
            t.append(QStringLiteral("line_%1").arg(n));
        return t;
    }

    // Members are built in the order of their declaration, not of this list: the doubles come
    // before the lines that receive their addresses, and the keypad comes last because it refers
    // to nearly all the others. Moving a declaration can hand an object a reference to one not yet
    // built.
    BancoTastiera(StatoTelefono& s, std::shared_ptr<const Clock> orologioToni)
        : stato(s), avviso(s), servizi(s),
          linee(s, CollegamentiLinee{&avviso, &finestra, &servizi, &presenza, &pq71}),
          player(orologioToni), suoni(player), saldo(s, coda),
          toni(s, linee, suoni, &finestra, &compagni, &coda), motore(orologioToni),
          tastiera(s, linee, toni, suoni,
                   CollegamentiTastiera{&finestra, &compagni, &presenza, &saldo, &motore,
                                        &registrazione}) {
        const QStringList tag = tagSkin();
        for (int i = 0; i < tag.size(); ++i)
            indice.insert(tag.at(i), i);
        // With the tags above this passes 33 as the first line key, 6 lines and 39 keys.
        linee.tasti().impostaTasti(tag, indice.value("line_1"), 6, static_cast<int>(tag.size()));
        linee.tasti().cTastoRedial = indice.value("cmd_redial");
        tastiera.cTastoMailBox = indice.value("mailbox");
        // Set here because finestra is built before toni.
        finestra.toni = &toni;
        // A key raised by the services takes the same path as premi(). The callback holds this
        // bench's address, as other members hold each other's, so the bench must stay where it was
        // built.
        servizi.suTasto = [this](std::int32_t k) { tastiera.imgTasti_Click(k); };
    }

    // An unknown tag is sent as -1; the default of 0 would press the digit 0 instead.
    void premi(const QString& tag) { tastiera.imgTasti_Click(indice.value(tag, -1)); }

    // Held by reference: the caller's state must outlive the bench.
    StatoTelefono& stato;
    AvvisoRegistrato avviso;
    FinestraTastieraFinta finestra;
    ServiziFinti servizi;
    PresenzaFinta presenza;
    Pq71Finto pq71;
    LineeSoftphone linee;
    TonePlayerRegistrato player;
    Suoni suoni;
    CompagniFinti compagni;
    ListaCoda coda;
    Saldo saldo;
    ToniTelefono toni;
    ScriptedVoiceEngine motore;
    RegistrazioneFinta registrazione;
    TastieraTelefono tastiera;
    QHash<QString, int> indice;
};
