#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class StatoTelefono;
class MotoreVoce;
class ProfiloIax;
class QComboBox;
class QLineEdit;
class QPushButton;

// The IAX profile form: registration data, caller identity, codec, audio devices, queue data
// and dialling prefixes, on the profile's working copy. Its buttons register again, save the
// profile, switch the server between primary and backup, and take the site's server with an
// extension asked for.
class Frm_Config_IAX : public QDialog {
    Q_OBJECT
public:
    // `motore` may be null (no engine); `serverSito` empty hides the site button.
    Frm_Config_IAX(StatoTelefono& stato, ProfiloIax& profilo, MotoreVoce* motore,
                   const QString& serverSito, QWidget* parent = nullptr);

    QLineEdit* txt_userid = nullptr;
    QLineEdit* txt_password = nullptr;
    QLineEdit* txt_hostname = nullptr;
    QLineEdit* txt_myphone = nullptr;
    QLineEdit* txt_myname = nullptr;
    QComboBox* ComboCodec = nullptr;
    QComboBox* cmb_input_dev = nullptr;
    QComboBox* cmb_output_dev = nullptr;
    QComboBox* cmb_ring_dev = nullptr;
    QLineEdit* TxtCodaOutgoing = nullptr;
    QLineEdit* TxtCoda = nullptr;
    QLineEdit* TxtPrefisso = nullptr;
    QLineEdit* TxtPrefissoCellulari = nullptr;
    QPushButton* cmdSalvaProfilo[6] = {};

    // While set, device changes are not applied to the engine (the profile being loaded).
    bool CaricamentoProfiloIAX = false;

    // The fields from the profile's working copy (and the engine's device lists), and back.
    void carica();
    // A device the engine reports ("INPUT", "OUTPUT" or "RING"), added to its box once; other
    // kinds are ignored.
    void aggiungiDispositivo(const QString& tipo, const QString& nome);
    void scarica();
    void cmdSalvaProfilo_Click(int Index);

    // Asks for the extension of the site button; empty when cancelled. Tests replace it.
    std::function<QString(const QString& proposta)> chiediInterno;
    // Shows a notice that does not wait (a failed save).
    std::function<void(const QString&)> avviso;

signals:
    // The profile was saved.
    void salvato();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool salva();

    StatoTelefono& s_;
    ProfiloIax& profilo_;
    MotoreVoce* motore_;
};
