#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <functional>

// The program's executable started as PQ71 starts it ("USER:A12|Operatore Uno*PQ71ADO"), on a
// temporary program folder `home`, with its runtime folder `runtime` and its ports pointed at
// PQ71's listener and at a free command port, without a display. Output goes to the test's.
// `eseguibile` empty: the program itself.
// `modo`: where the program's output goes (the test's own by default).
void avviaProgramma(QProcess& p, const QString& home, const QString& runtime, quint16 portaPq71,
                    quint16 portaComandi, const QString& eseguibile = QString(),
                    QProcess::ProcessChannelMode modo = QProcess::ForwardedErrorChannel);

// A complete operator profile (Brevox.ini, 13 lines) for the manager at 127.0.0.1:`portaAmi`
// with the own channel SIP/201: the start-up asks nothing. True when written.
bool scriviProfiloCompleto(const QString& home, quint16 portaAmi = 5038);

// A free UDP port of the local host.
quint16 portaLibera();

// Pumps this thread's events (a scripted PBX or PQ71's listener living here) in steps of
// `passoMs` until `fatto` or `ms` passed.
bool attendiEventi(const std::function<bool()>& fatto, int ms = 10000, int passoMs = 10);
