/*
 * Shows a small frameless pop-up for a call, missed calls, a message or an offered number, and
 * carries out what its two buttons mean in that case. The writer sets the fields and texts first
 * and then calls mostra, which takes a place from the shared PostiAnswer and positions the window
 * by it. A button click acts according to modo and closes the window. Closing gives the place
 * back, resets the call's fields and emits chiuso.
 */
#include "ui/Frm_Answer.h"

#include "phone/StatoTelefono.h"
#include "shell/Conv.h"
#include "shell/Twips.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QTime>

#include <algorithm>

Frm_Answer::Frm_Answer(StatoTelefono& stato, Azioni azioni, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::Tool | Qt::WindowStaysOnTopHint), s_(stato),
      azioni_(std::move(azioni)) {
    setObjectName(QStringLiteral("Frm_Answer"));
    // The pop-up must not take the keyboard from the window the operator is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto* g = new QGridLayout(this);
    lblTime = new QLabel(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")), this);
    lblTime->setTextFormat(Qt::PlainText);
    g->addWidget(lblTime, 0, 0, 1, 2);
    for (int i = 0; i < 3; ++i) {
        Label1[i] = new QLabel(this);
        Label1[i]->setTextFormat(Qt::PlainText);
        Label1[i]->installEventFilter(this);
        g->addWidget(Label1[i], i + 1, 0, 1, 2);
    }
    Label1[0]->setText(QStringLiteral("Chiamata in entrata da:"));
    lblOfferta = new QLabel(this);
    lblOfferta->setTextFormat(Qt::PlainText);
    lblOfferta->setWordWrap(true);
    lblOfferta->hide();
    g->addWidget(lblOfferta, 4, 0, 1, 2);
    lblTime->installEventFilter(this);
    Image1[0] = new QPushButton(QStringLiteral("✔"), this);
    Image1[1] = new QPushButton(QStringLiteral("✖"), this);
    for (int i = 0; i < 2; ++i) {
        // A button without focus cannot be pressed by Space, so stray typing neither accepts nor
        // refuses.
        Image1[i]->setFocusPolicy(Qt::NoFocus);
        g->addWidget(Image1[i], 5, i);
        connect(Image1[i], &QPushButton::clicked, this, [this, i] { Image1_Click(i); });
    }
    resize(260, 120);
}

// Covers a window destroyed without a close event; after a normal close posto_ is -1 and nothing
// happens. The StatoTelefono must outlive the window.
Frm_Answer::~Frm_Answer() {
    libera();
}

LogicaAnswer::Modo Frm_Answer::modo() const {
    const LogicaAnswer::Modo m = LogicaAnswer::modo(tagAccetta, s_.InternoPARK);
    // The message flag overrides the mode worked out from the tag, except for an offered number,
    // whose buttons still have to answer the sender.
    if (messaggio && m != LogicaAnswer::Modo::NumeroOfferto)
        return LogicaAnswer::Modo::Messaggio;
    return m;
}

LogicaAnswer::CasellaOfferta Frm_Answer::casellaOfferta() const {
    return LogicaAnswer::casellaOfferta(tagAccetta, s_.InternoPARK, s_.sito.parkSlotFirst,
                                        s_.sito.parkSlotLast);
}

void Frm_Answer::mostra() {
    // A window shown again before it closes keeps its place instead of taking a second one.
    if (posto_ < 0)
        posto_ = s_.PostiAnswer.occupa();
    const bool offerta = modo() == LogicaAnswer::Modo::NumeroOfferto;
    lblOfferta->setText(offerta ? casellaOfferta().testo : QString());
    lblOfferta->setVisible(offerta);
    // The texts set by the writer may make the window larger: its place is worked out with the
    // size it will show.
    ensurePolished();
    if (layout()) {
        layout()->activate();
        // A wrapped line is as tall as the window's width makes it.
        if (layout()->hasHeightForWidth())
            resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
    }
    const QScreen* schermo = screen() ? screen() : QGuiApplication::primaryScreen();
    if (schermo) {
        // 400 twips are 400/1440 of an inch, about 27 pixels at 96 dots per inch.
        const int margine = Twips::inPixel(400, Twips::perPixel(schermo->logicalDotsPerInchY()));
        move(LogicaAnswer::posizione(schermo->geometry(), schermo->availableGeometry(), size(),
                                     posto_, margine));
    }
    show();
    raise();
}

void Frm_Answer::libera() {
    if (posto_ >= 0) {
        s_.PostiAnswer.libera(posto_);
        posto_ = -1;
    }
}

void Frm_Answer::Image1_Click(int Index) {
    const bool accetta = Index == 0;
    switch (modo()) {
    case LogicaAnswer::Modo::ChiamatePerse:
        if (accetta && azioni_.MostraAgenda)
            azioni_.MostraAgenda();
        // Either button resets the count; only accepting opens the agenda.
        s_.ChiamatePerse = 0;
        break;
    case LogicaAnswer::Modo::Messaggio:
        break;
    case LogicaAnswer::Modo::Chiamata:
        // With the internal phone both buttons act on the call. Without it only the refusal does,
        // through cmdHangUP_Click, and accepting just closes the pop-up.
        if (s_.UsaTelefonoInterno) {
            if (accetta && azioni_.Rispondi)
                azioni_.Rispondi(k);
            else if (!accetta && azioni_.Hangup)
                azioni_.Hangup();
        } else if (!accetta && azioni_.cmdHangUP_Click) {
            azioni_.cmdHangUP_Click();
        }
        break;
    case LogicaAnswer::Modo::NumeroOfferto: {
        // Only a parking slot of the site is dialled; anything else is not taken.
        const LogicaAnswer::CasellaOfferta casella = casellaOfferta();
        const bool presa = accetta && casella.valida;
        // The sender is answered once the call is placed or refused (in manager mode, when the
        // PBX has said so), whether or not this pop-up is still open then.
        auto rispondi = [avvisa = azioni_.AvvisaBroadCast, id = tagRifiuta,
                         interno = s_.internoProprio(),
                         nome = s_.DescrizioneUtente](bool ok, const QString&) {
            // Works on copies taken at the click, because the window may be gone when the outcome
            // arrives.
            if (avvisa)
                avvisa(LogicaAnswer::risposta(ok, id, interno, nome));
        };
        // prendiCasella takes over the duty to report the outcome. A refusal, an invalid slot or
        // an unset action answers false at once.
        if (presa && azioni_.prendiCasella)
            azioni_.prendiCasella(casella.numero, rispondi);
        else
            rispondi(false, QString());
        break;
    }
    }
    // Comes after the actions because closeEvent sets k to 0, and Rispondi needs its value.
    close();
}

void Frm_Answer::keyPressEvent(QKeyEvent* e) {
    // Escape closes without an action: the call is not refused, an offer is not answered and
    // ChiamatePerse keeps its count.
    if (e->key() == Qt::Key_Escape)
        close();
}

void Frm_Answer::mousePressEvent(QMouseEvent* e) {
    // Keeps the cursor's distance from the window's corner for the drag: cursor 510,320 and corner
    // 500,300 give 10,20, so a move to 610,320 puts the corner at 600,300.
    presa_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void Frm_Answer::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::LeftButton)
        move(e->globalPosition().toPoint() - presa_);
}

bool Frm_Answer::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        presa_ = m->globalPosition().toPoint() - frameGeometry().topLeft();
        // A press on any filtered label but the clock also copies the caller's number, or "0" when
        // there is none. The event is passed on, not consumed.
        if (o != lblTime)
            if (QClipboard* c = QGuiApplication::clipboard())
                c->setText(NumeroEntrante.isEmpty() ? QStringLiteral("0") : NumeroEntrante);
    } else if (e->type() == QEvent::MouseMove) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->buttons() & Qt::LeftButton)
            move(m->globalPosition().toPoint() - presa_);
    }
    return QWidget::eventFilter(o, e);
}

void Frm_Answer::closeEvent(QCloseEvent* e) {
    // Place and fields are reset before chiuso is emitted, so its receivers find the place free
    // and no number left.
    libera();
    NumeroEntrante.clear();
    k = 0;
    QWidget::closeEvent(e);
    emit chiuso();
}
