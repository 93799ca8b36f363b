/*
 * Edits the IAX account, codec, audio devices and prefixes of a ProfiloIax in a dialog. carica
 * copies profilo_.campi into the controls and scarica copies them back, so a new field has to be
 * added to both. salva runs scarica, writes the profile and reports the result. Codec and device
 * choices reach the voice engine at once, when there is one, without waiting for a save.
 * CaricamentoProfiloIAX holds the device handlers back while code, not the operator, changes the
 * combos.
 */
#include "ui/Frm_Config_IAX.h"

#include "phone/StatoTelefono.h"
#include "shell/Conv.h"
#include "voice/MotoreVoce.h"
#include "voice/ProfiloIax.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QComboBox* comboModificabile(QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setEditable(true);
    // Typed text stays in the edit field but is not added to the list, so the entries remain those
    // put in by the code.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}
} // namespace

Frm_Config_IAX::Frm_Config_IAX(StatoTelefono& stato, ProfiloIax& profilo, MotoreVoce* motore,
                               const QString& serverSito, QWidget* parent)
    : QDialog(parent), s_(stato), profilo_(profilo), motore_(motore) {
    setObjectName(QStringLiteral("Frm_Config_IAX"));
    setWindowTitle(QStringLiteral("IAX Setup"));
    auto* cornice = new QGroupBox(QStringLiteral("Configurazione Interno"), this);
    auto* f = new QFormLayout(cornice);
    // Each call appends one row to the form, so the order of the calls is the order on the screen.
    auto testo = [&](const char* etichetta) {
        auto* t = new QLineEdit(cornice);
        f->addRow(QString::fromUtf8(etichetta), t);
        return t;
    };
    txt_userid = testo("User ID");
    txt_password = testo("Password");
    txt_password->setEchoMode(QLineEdit::Password);
    txt_hostname = testo("Server IAX");
    txt_myphone = testo("Mio Numero");
    txt_myname = testo("Mio Nome");
    ComboCodec = comboModificabile(cornice);
    ComboCodec->addItems({QStringLiteral("GSM"), QStringLiteral("Speex"), QStringLiteral("iLBC"),
                          QStringLiteral("Raw mu-law (G.711)"), QStringLiteral("Raw A-law (G.711)"),
                          QStringLiteral("G.729")});
    f->addRow(QStringLiteral("Codec"), ComboCodec);
    cmb_input_dev = comboModificabile(cornice);
    cmb_output_dev = comboModificabile(cornice);
    cmb_ring_dev = comboModificabile(cornice);
    f->addRow(QStringLiteral("Input Device"), cmb_input_dev);
    f->addRow(QStringLiteral("Output Device"), cmb_output_dev);
    f->addRow(QStringLiteral("Ring Device"), cmb_ring_dev);
    TxtCodaOutgoing = testo("Outgoing ");
    TxtCoda = testo("Coda");
    TxtPrefisso = testo("Prefisso");
    TxtPrefissoCellulari = testo("Prefisso cellulari");

    const QString didascalie[] = {QStringLiteral("Annulla"),       QStringLiteral("Register IAX"),
                                  QStringLiteral("Salva Profilo"), QStringLiteral("primario"),
                                  QStringLiteral("backup"),        serverSito};
    auto* tasti = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        cmdSalvaProfilo[i] = new QPushButton(didascalie[i], this);
        // In a QDialog push buttons are auto-default, and Enter in a text box would click one of
        // them. Turned off, Enter neither cancels nor saves.
        cmdSalvaProfilo[i]->setAutoDefault(false);
        tasti->addWidget(cmdSalvaProfilo[i]);
        connect(cmdSalvaProfilo[i], &QPushButton::clicked, this,
                [this, i] { cmdSalvaProfilo_Click(i); });
    }
    // The last button carries the site's server as its caption, and its click reads the host back
    // from there. Without a server it is hidden.
    cmdSalvaProfilo[5]->setVisible(!serverSito.isEmpty());
    auto* v = new QVBoxLayout(this);
    // As large as its controls ask, and no larger or smaller: the window manager puts no resize
    // border under it.
    v->setSizeConstraint(QLayout::SetFixedSize);
    v->addWidget(cornice);
    v->addLayout(tasti);

    // The engine receives the position in the list, so the order of the codec items matters.
    // activated comes from the operator's choice and not from setCurrentText, so carica does not
    // trigger it.
    connect(ComboCodec, &QComboBox::activated, this, [this](int i) {
        if (motore_)
            motore_->SettaCodec(i);
    });
    for (QComboBox* c : {cmb_input_dev, cmb_output_dev, cmb_ring_dev})
        connect(c, &QComboBox::currentTextChanged, this, [this] {
            // currentTextChanged also fires for changes made by code, so the loading flag is
            // tested first.
            if (CaricamentoProfiloIAX || !motore_)
                return;
            // Copies the whole form into the profile in memory, so the new device is there before
            // the engine is called. Nothing is written out here.
            scarica();
            motore_->ImpostaDispositiviAudio();
        });
    // Entering a text box selects its whole text.
    for (QLineEdit* t : {txt_userid, txt_password, txt_hostname, txt_myphone, txt_myname})
        t->installEventFilter(this);

    // Kept in a member so that the caller can put another prompt in its place. A cancelled prompt
    // gives an empty string.
    chiediInterno = [this](const QString& proposta) {
        bool ok = false;
        const QString r = QInputDialog::getText(this, windowTitle(), QStringLiteral("Interno"),
                                                QLineEdit::Normal, proposta, &ok);
        return ok ? r : QString();
    };
    // Comes last: the controls must exist, and the device handlers connected above are held back
    // by the flag that carica sets.
    carica();
}

void Frm_Config_IAX::carica() {
    // The previous value is put back at the end instead of false, so a load started inside another
    // guarded stretch does not lift the guard too early.
    const bool prima = CaricamentoProfiloIAX;
    CaricamentoProfiloIAX = true;
    // p refers to the live profile. Without the flag, clearing a device combo would run scarica in
    // the middle of the load and overwrite fields not yet shown, such as TxtCoda, with the empty
    // contents of their boxes.
    const DatiProfiloIax& p = profilo_.campi;
    txt_userid->setText(p.txt_userid);
    txt_password->setText(p.txt_password);
    txt_hostname->setText(p.txt_hostname);
    txt_myphone->setText(p.txt_myphone);
    txt_myname->setText(p.txt_myname);
    // A profile without a codec shows GSM, and the next scarica stores that name in it.
    ComboCodec->setCurrentText(p.ComboCodec.isEmpty() ? QStringLiteral("GSM") : p.ComboCodec);
    auto elenco = [](QComboBox* c, const QStringList& nomi, const QString& scelto) {
        c->clear();
        c->addItems(nomi);
        // On an editable combo this sets the text even when the name is not among the items, so a
        // saved device that is absent now stays in the profile.
        c->setCurrentText(scelto);
    };
    elenco(cmb_input_dev, motore_ ? motore_->nomiIngresso() : QStringList(), p.cmb_input_dev);
    elenco(cmb_output_dev, motore_ ? motore_->nomiUscita() : QStringList(), p.cmb_output_dev);
    elenco(cmb_ring_dev, motore_ ? motore_->nomiSuoneria() : QStringList(), p.cmb_ring_dev);
    TxtCodaOutgoing->setText(p.TxtCodaOutgoing);
    TxtCoda->setText(p.TxtCoda);
    TxtPrefisso->setText(p.TxtPrefisso);
    TxtPrefissoCellulari->setText(p.TxtPrefissoCellulari);
    CaricamentoProfiloIAX = prima;
}

// Adds a device found after the dialog was built. An unknown type, an empty name or a name already
// listed changes nothing; the comparison is exact, so names differing only in case are two
// entries.
void Frm_Config_IAX::aggiungiDispositivo(const QString& tipo, const QString& nome) {
    QComboBox* c = tipo == QLatin1String("INPUT")    ? cmb_input_dev
                   : tipo == QLatin1String("OUTPUT") ? cmb_output_dev
                   : tipo == QLatin1String("RING")   ? cmb_ring_dev
                                                     : nullptr;
    if (!c || nome.isEmpty() || c->findText(nome) >= 0)
        return;
    // The operator's choice stays as it is while the list grows.
    const bool prima = CaricamentoProfiloIAX;
    CaricamentoProfiloIAX = true;
    // The first item added to an empty combo becomes the current one and replaces the text, so the
    // choice is read before and set again after. The flag keeps these two changes from reaching
    // the engine.
    const QString scelto = c->currentText();
    c->addItem(nome);
    c->setCurrentText(scelto);
    CaricamentoProfiloIAX = prima;
}

void Frm_Config_IAX::scarica() {
    DatiProfiloIax& p = profilo_.campi;
    p.txt_userid = txt_userid->text();
    p.txt_password = txt_password->text();
    p.txt_hostname = txt_hostname->text();
    p.txt_myphone = txt_myphone->text();
    p.txt_myname = txt_myname->text();
    p.ComboCodec = ComboCodec->currentText();
    p.cmb_input_dev = cmb_input_dev->currentText();
    p.cmb_output_dev = cmb_output_dev->currentText();
    p.cmb_ring_dev = cmb_ring_dev->currentText();
    p.TxtCodaOutgoing = TxtCodaOutgoing->text();
    p.TxtCoda = TxtCoda->text();
    p.TxtPrefisso = TxtPrefisso->text();
    p.TxtPrefissoCellulari = TxtPrefissoCellulari->text();
}

// The controls are copied into the profile before the write, so after a failure the profile in
// memory already holds the new values. salvato is emitted only after a successful write; a failure
// goes to avviso, when one is set, with the profile's own error text.
bool Frm_Config_IAX::salva() {
    scarica();
    if (profilo_.SalvaProfilo()) {
        emit salvato();
        return true;
    }
    if (avviso)
        avviso(QStringLiteral("Profilo IAX non salvato: ") + profilo_.errore);
    return false;
}

void Frm_Config_IAX::cmdSalvaProfilo_Click(int Index) {
    switch (Index) {
    case 0:
        reject();
        break;
    case 1:
        // Registers with the account the engine was set up with.
        if (s_.UsaActiveX && motore_)
            motore_->RegistraIAX();
        // The dialog is hidden without copying its controls, so edits not yet taken over by
        // scarica play no part in the registration.
        hide();
        break;
    case 2:
        // A failed save leaves the dialog open with the operator's values still in it.
        if (salva())
            accept();
        break;
    case 3:
    case 4:
        // Only the text box changes; the profile keeps its host until the next scarica.
        txt_hostname->setText(ProfiloIax::hostAlternativo(
            txt_hostname->text(), Index == 3 ? QStringLiteral("155") : QStringLiteral("157")));
        break;
    case 5: {
        txt_hostname->setText(cmdSalvaProfilo[5]->text());
        // The current user is offered as the proposal. An answer whose numeric value is not above
        // zero leaves the account fields as they are.
        const QString r = chiediInterno ? chiediInterno(txt_userid->text()) : QString();
        if (Conv::numericValue(r) > 0) {
            txt_userid->setText(r);
            txt_password->setText(r);
            txt_myphone->setText(r);
            txt_myname->setText(r);
        }
        // Runs whatever the prompt returned, so the new host is saved even when the extension
        // stays the same. The dialog remains open.
        salva();
        break;
    }
    default:
        break;
    }
}

bool Frm_Config_IAX::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::FocusIn)
        if (auto* t = qobject_cast<QLineEdit*>(o))
            QTimer::singleShot(0, t, &QLineEdit::selectAll);
    return QDialog::eventFilter(o, e);
}
