#pragma once

#include <QMap>
#include <QString>

#include <cstdint>

// What the ready screen shows about the voice engine and the current line.
struct StatoPronto {
    enum class Motore { Nessuno, ActiveX, Dll };
    Motore motore = Motore::Nessuno;
    // ActiveX: the last registration reply (18 accepted), the control's user and host.
    std::int32_t RegisterReply = 0;
    // Engine DLL: registered.
    bool DllRegistrato = false;
    QString UserName;
    QString HostName;
    QString UtenteAttuale;
    QString DescrizioneUtente;
    std::int32_t IDLumicarta = 0;
    bool ChiamataManualeNonPermessa = false;
    bool ChiamataManualeAutorizzata = false;
    // The current line is connected: its number and name.
    bool lineaConnessa = false;
    QString numeroLinea;
    QString nomeLinea;
};

// The phone's ready screen: the texts of its labels (0, 1, 2 ...), of the number display and of
// the message line. Every label not named here is empty.
struct SchermoPronto {
    QMap<std::int32_t, QString> etichette;
    QString dispNum;
    QString dispMex;

    static SchermoPronto calcola(const StatoPronto& s);
};
