#pragma once

#include <QFrame>
#include <QStringList>

#include <functional>

class ElencoOperatori;
class MessaggiOperatore;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The phone's message and park panel: a park notice to a colleague, a free text message, or
// the choice of a park slot whose call is taken back. Its three layouts, the recipient list of
// the logged-in operators, and the keys of its two entry fields; what it sends goes through the
// messaging core, what it looks up through the operator directory.
class PicAvvisaInternoPerPark : public QFrame {
    Q_OBJECT
public:
    static constexpr int kCaselle = 8;

    PicAvvisaInternoPerPark(MessaggiOperatore& core, ElencoOperatori* elenco,
                            QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QComboBox* TxtMessaggioPer = nullptr;
    QRadioButton* OptPark[3] = {};
    QLineEdit* TxtMsgPark = nullptr;
    QPushButton* cmdNumInternoPark[kCaselle] = {};
    QPushButton* CmdSendMsg = nullptr;
    QPushButton* cmdTastiMsgPark = nullptr;

    // Dials a number from the panel (the phone's number display, then the call).
    std::function<void(const QString&)> chiama;
    // Set after a message is sent: the phone ignores the next Enter once.
    bool SaltaInvio = false;

    // Selects the park notice's kind (0 msg, 1 tel, 2 msg+tel); another index selects nothing.
    void scegliOpzionePark(int indice);

    // The park slots' extensions, on the slot buttons.
    void impostaCaselle(const QStringList& caselle);

    void VisualizzaPicAvvisaInternoPerPark();
    void VisualizzaInvioMsg();
    void VisualizzaScegliCasellaPark();
    void CaricaComboInterniDisponibili();

    void cmdNumInternoPark_Click(int Index);
    void CmdSendMsg_Click();
    void cmdTastiMsgPark_Click();

signals:
    // The operator picked the park notice's kind.
    void opzioneParkScelta(int indice);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool TxtMessaggioPer_KeyDown(int tasto);
    bool TxtMsgPark_KeyDown(int tasto);
    QString destinatario() const;
    int opzione() const;

    MessaggiOperatore& core_;
    ElencoOperatori* elenco_;
};
