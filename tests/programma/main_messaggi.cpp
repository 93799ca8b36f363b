// The program for the tests of the operators' messaging between real processes: the real
// program with the scripted voice engine, and an operator stand-in that reads one order a line
// on its standard input and answers on its standard output, working the windows as an operator
// would (the message and park panel, the pop-ups):
//   messaggio <recipient> <text>   the panel's message layout, send button
//   park <recipient> <text>        the panel's park-notice layout ("msg"), first slot button
//   pannello <recipient> <text>    the park-notice layout filled in, left open
//   popup                          "POPUP title|text|accept tag|refuse tag" per pop-up on show
//   rispondi <0|1> [title]         the accept (0) or refuse (1) picture of the newest pop-up
//                                  (of the newest whose title begins with `title`)
//   schermo <file.png>             a picture of the whole screen
//   squilla <number>               the voice engine reports a call from the number ringing in
//   libera                         the voice engine reports the call ended
//   etichetta <n>                  "ETICHETTA <text>": the phone's extra label n (-1: the
//                                  message line)
//   etichette                      "ETICHETTA <n> <text>" for every extra label
//   chiamata                       "CHIAMATA title|text|third line|key|number" of the call
//                                  pop-up on show (nothing when none)
//   motore                         "MOTORE <operation>" per operation the voice engine was
//                                  asked for so far
// Every order ends with a line "FATTO".
#include "app/Programma.h"
#include "shell/Clock.h"
#include "support/ScriptedVoiceEngine.h"
#include "ui/Frm_Answer.h"
#include "ui/Frm_Solo_Telefono.h"
#include "ui/PicAvvisaInternoPerPark.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void scrivi(const QString& riga) {
    std::fputs(riga.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QList<Frm_Answer*> popupVisibili() {
    QList<Frm_Answer*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* a = qobject_cast<Frm_Answer*>(w); a && a->isVisible())
            out << a;
    return out;
}

Frm_Solo_Telefono* telefono() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<Frm_Solo_Telefono*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

void esegui(Applicazione& programma, ScriptedVoiceEngine* motore, const QString& riga) {
    MessaggiApp& m = programma.messaggi();
    const QString ordine = riga.section(QLatin1Char(' '), 0, 0);
    const QString primo = riga.section(QLatin1Char(' '), 1, 1);
    const QString resto = riga.section(QLatin1Char(' '), 2);
    if (ordine == QLatin1String("messaggio")) {
        m.mostraPannello(MessaggiApp::Pannello::Messaggio);
        PicAvvisaInternoPerPark* p = m.pannello();
        p->TxtMessaggioPer->setEditText(primo);
        p->TxtMsgPark->setText(resto);
        p->CmdSendMsg->click();
    } else if (ordine == QLatin1String("park") || ordine == QLatin1String("pannello")) {
        m.mostraPannello(MessaggiApp::Pannello::AvvisoPark);
        PicAvvisaInternoPerPark* p = m.pannello();
        p->OptPark[0]->setChecked(true);
        p->TxtMessaggioPer->setEditText(primo);
        p->TxtMsgPark->setText(resto);
        if (ordine == QLatin1String("park"))
            p->cmdNumInternoPark[0]->click();
    } else if (ordine == QLatin1String("popup")) {
        for (Frm_Answer* a : popupVisibili())
            scrivi(QStringLiteral("POPUP ") + a->Label1[0]->text() + QLatin1Char('|') +
                   a->Label1[1]->text() + QLatin1Char('|') + a->tagAccetta + QLatin1Char('|') +
                   a->tagRifiuta);
    } else if (ordine == QLatin1String("rispondi")) {
        QList<Frm_Answer*> aperti = popupVisibili();
        if (!resto.isEmpty())
            aperti.removeIf(
                [&resto](Frm_Answer* a) { return !a->Label1[0]->text().startsWith(resto); });
        if (!aperti.isEmpty())
            aperti.last()->Image1[primo == QLatin1String("1") ? 1 : 0]->click();
    } else if (ordine == QLatin1String("schermo")) {
        QGuiApplication::primaryScreen()->grabWindow(0).save(primo);
    } else if (ordine == QLatin1String("squilla")) {
        if (motore)
            motore->emitCallState(0, 10, primo, QString());
    } else if (ordine == QLatin1String("libera")) {
        if (motore)
            motore->emitCallState(0, 0);
    } else if (ordine == QLatin1String("chiamata")) {
        if (const Frm_Answer* a = programma.popup().aperto(); a && a->isVisible())
            scrivi(QStringLiteral("CHIAMATA ") + a->Label1[0]->text() + QLatin1Char('|') +
                   a->Label1[1]->text() + QLatin1Char('|') + a->Label1[2]->text() +
                   QLatin1Char('|') + QString::number(a->k) + QLatin1Char('|') + a->NumeroEntrante);
    } else if (ordine == QLatin1String("motore")) {
        if (motore)
            for (const QString& o : motore->elenco())
                scrivi(QStringLiteral("MOTORE ") + o);
    } else if (ordine == QLatin1String("etichette")) {
        if (Frm_Solo_Telefono* t = telefono())
            for (int n = 0; n <= t->skin().NumLabelAggiuntive; ++n)
                scrivi(QStringLiteral("ETICHETTA %1 ").arg(n) + t->testoEtichetta(n));
    } else if (ordine == QLatin1String("etichetta")) {
        if (Frm_Solo_Telefono* t = telefono()) {
            const int n = primo.toInt();
            scrivi(QStringLiteral("ETICHETTA ") +
                   (n < 0 ? t->testoControllo(QStringLiteral("dispMex")) : t->testoEtichetta(n)));
        }
    }
    scrivi(QStringLiteral("FATTO"));
}

} // namespace

int main(int argc, char** argv) {
    QByteArray attesa;
    ScriptedVoiceEngine* ultimo = nullptr;
    return eseguiProgramma(
        argc, argv,
        [&ultimo] {
            auto motore = std::make_unique<ScriptedVoiceEngine>(std::make_shared<SystemClock>());
            motore->automatico = true;
            ultimo = motore.get();
            return std::unique_ptr<MotoreIax>(std::move(motore));
        },
        [&attesa, &ultimo](Applicazione& programma) {
            auto* ingresso = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
            QObject::connect(ingresso, &QSocketNotifier::activated, qApp,
                             [&attesa, &ultimo, &programma, ingresso] {
                                 char buf[4096];
                                 const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
                                 if (n <= 0) {
                                     ingresso->setEnabled(false);
                                     return;
                                 }
                                 attesa.append(buf, n);
                                 qsizetype fine;
                                 while ((fine = attesa.indexOf('\n')) >= 0) {
                                     const QString riga =
                                         QString::fromUtf8(attesa.left(fine)).trimmed();
                                     attesa.remove(0, fine + 1);
                                     esegui(programma, ultimo, riga);
                                 }
                             });
            scrivi(QStringLiteral("PRONTO"));
        });
}
