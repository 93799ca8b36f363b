#pragma once

#include "voice/LogicaAnswer.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class StatoTelefono;
class QLabel;
class QPushButton;

// The small borderless pop-up in the lower right corner: an incoming or outgoing call, a
// missed-call notice, a message without reply or a parking slot offered to all operators, told
// apart by the accept picture's tag. Every pop-up takes the first free place of the one table of
// places (StatoTelefono::PostiAnswer) and gives it back as it closes. Every text from outside is
// shown as plain text.
class Frm_Answer : public QWidget {
    Q_OBJECT
public:
    // What the pictures do; any may be missing.
    struct Azioni {
        std::function<void(std::int32_t k)> Rispondi; // the phone answers
        std::function<void()> Hangup;                 // the phone hangs up
        std::function<void()> cmdHangUP_Click;        // the main window hangs up
        std::function<void()> MostraAgenda;           // the agenda on its call list
        // A parked call's slot taken by this phone; `esito` says (perhaps later) whether the call
        // was placed, and why not.
        std::function<void(const QString& casella,
                           std::function<void(bool presa, const QString& perche)> esito)>
            prendiCasella;
        std::function<void(const QString&)> AvvisaBroadCast; // to the other instances
    };

    Frm_Answer(StatoTelefono& stato, Azioni azioni, QWidget* parent = nullptr);
    ~Frm_Answer() override;

    QLabel* Label1[3] = {};
    QLabel* lblTime = nullptr;
    // For an offered number: the number the accept picture dials, or why it dials nothing.
    QLabel* lblOfferta = nullptr;
    QPushButton* Image1[2] = {};
    // The mode (accept picture's tag) and the offer's message id (refuse picture's tag).
    QString tagAccetta;
    QString tagRifiuta;
    // A colleague's message: its pictures act on the message only (close it, or answer a park
    // notice), never on the operator's call or on the missed calls, whatever its reply tag.
    bool messaggio = false;
    // The caller's number, kept as text; the caller's key in PQ71 (0 = none).
    QString NumeroEntrante;
    std::int32_t k = 0;

    void Image1_Click(int Index);
    // Shows the pop-up in its place, on top, without taking the focus: the right edge of the
    // screen's available area (task bar and tray left free), 400 twips above the screen's
    // bottom.
    void mostra();
    LogicaAnswer::Modo modo() const;
    // What the accept picture does with an offered number (the tag), by the site's slots.
    LogicaAnswer::CasellaOfferta casellaOfferta() const;
    // The place taken in the table (-1 while not shown).
    std::int32_t posto() const { return posto_; }

signals:
    // The pop-up has closed (it is deleted later when it deletes itself on close): whoever
    // keeps it must let it go now, a pop-up wanted in the same turn is a new one.
    void chiuso();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void libera();

    StatoTelefono& s_;
    Azioni azioni_;
    std::int32_t posto_ = -1;
    QPoint presa_;
};
