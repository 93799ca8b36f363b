#include "ami/TabellaLineeAmi.h"

#include "ami/CampoAmi.h"
#include "ami/TestoAmi.h"
#include "ami/TestoCercato.h"

namespace {

// `canale` contains `cercato`, as the decoded texts would: a decoding gives one character a
// byte and different characters for different bytes, so the bytes tell it when the text's
// bytes decode back to it, and no decoded text can hold a text whose bytes do not.
bool contiene(const CampoAmi& canale, const TestoCercato& cercato) {
    // Tested first because an empty search text counts as found, even in an empty field.
    if (canale.isEmpty())
        return false;
    QByteArrayView b;
    // When the field yields no message bytes, the comparison falls back to the texts.
    if (!canale.daMessaggio(b))
        return canale.testo().contains(cercato.testo());
    return cercato.esatto() && TestoAmi::contiene(b, cercato.byte());
}

} // namespace

const QStringList& TabellaLineeAmi::NomiTipo() {
    // The order follows the TipoLinea values, so Tipo serves directly as the index.
    static const QStringList nomi{QStringLiteral("Idle"), QStringLiteral("Inbound"),
                                  QStringLiteral("Outbound")};
    return nomi;
}

// Replacing the whole record also removes its ids: the line becomes free for NuovoIndice, and
// later events carrying the old ids no longer find it.
void TabellaLineeAmi::AzzeraStatolineaCorrente(std::int32_t linea, bool avvisa) {
    if (linea < 0 || linea > 2)
        return;
    (*this)[linea] = StatoLinea{};
    if (avvisa)
        emit statoInterno(QStringLiteral("IDLE"));
}

std::int32_t TabellaLineeAmi::TrovaLineaDaUniqueID(const QString& uniqueId) const {
    // Idle lines hold empty ids, so an empty argument would otherwise match the first idle line.
    if (uniqueId.isEmpty())
        return -1;
    for (std::int32_t i = 0; i < 3; ++i) {
        const StatoLinea& l = (*this)[i];
        if (l.SrcUniqueID == uniqueId || l.UniqueID == uniqueId || l.DestUniqueID == uniqueId)
            return i;
    }
    return -1;
}

std::int32_t TabellaLineeAmi::TrovaLineaDaUniqueIDInByte(QByteArrayView uniqueId) const {
    if (uniqueId.isEmpty())
        return -1;
    // Plain ASCII decodes to the same characters, so it compares as Latin-1 with the texts.
    if (!TestoAmi::soloAscii(uniqueId))
        return TrovaLineaDaUniqueID(TestoAmi::decodifica(uniqueId));
    // The view compares with the stored texts in place, so looking up an id builds no temporary
    // string.
    const QLatin1StringView id(uniqueId);
    for (std::int32_t i = 0; i < 3; ++i) {
        const StatoLinea& l = (*this)[i];
        if (l.SrcUniqueID == id || l.UniqueID == id || l.DestUniqueID == id)
            return i;
    }
    return -1;
}

std::int32_t TabellaLineeAmi::TrovaLineaDaActionID(const QString& actionId) const {
    // A reply without an id belongs to no line (an idle line has none either).
    if (actionId.isEmpty())
        return -1;
    for (std::int32_t i = 0; i < 3; ++i) {
        if ((*this)[i].ActionID == actionId)
            return i;
    }
    return -1;
}

std::int32_t TabellaLineeAmi::NuovoIndice() const {
    for (std::int32_t i = 0; i < 3; ++i) {
        if ((*this)[i].UniqueID.isEmpty())
            return i;
    }
    return 0;
}

bool TabellaLineeAmi::MioCanale(const QString& canale, const QString& txtInterno) {
    return !canale.isEmpty() && canale.contains(txtInterno);
}

bool TabellaLineeAmi::MioCanale(const CampoAmi& canale, const TestoCercato& txtInterno) {
    return contiene(canale, txtInterno);
}

bool TabellaLineeAmi::SuoCanale(const CampoAmi& canale, const TestoCercato& txtNumeroDaChiamare) {
    return contiene(canale, txtNumeroDaChiamare);
}

QString TabellaLineeAmi::testoInserisciNumero(std::int32_t linea) {
    return QStringLiteral("Inserisci numero [Linea #%1]").arg(linea + 1);
}

bool TabellaLineeAmi::senzaChiamata(std::int32_t linea) const {
    const StatoLinea& l = (*this)[linea];
    return l.ActionID.isEmpty() && l.UniqueID.isEmpty();
}

TabellaLineeAmi::Tasti TabellaLineeAmi::SettaTasti(bool flagAutenticato,
                                                   std::int32_t lineaCorrente) const {
    Tasti t;
    t.statoLogin = flagAutenticato ? QStringLiteral("LOGGED_IN") : QStringLiteral("LOGGED_OUT");
    // Dial and hang-up are always opposites and follow the call alone; the login flag changes only
    // the text. `lineaCorrente` must be 0 to 2, as there is no range check before the access.
    const bool inChiamata = !(*this)[lineaCorrente].UniqueID.isEmpty();
    t.hangupAbilitato = inChiamata;
    t.dialAbilitato = !inChiamata;
    return t;
}

QStringList TabellaLineeAmi::DebugStatoLinea(std::int32_t linea, const QString& ora) const {
    const StatoLinea& l = (*this)[linea];
    // A value outside the list is shown as its number, so Tipo 7 prints "7 7" where Tipo 1 prints
    // "1 Inbound".
    const QString nomeTipo =
        (l.Tipo >= 0 && l.Tipo <= 2) ? NomiTipo().at(l.Tipo) : QString::number(l.Tipo);
    return {
        QStringLiteral("Time             ") + ora,
        QStringLiteral("LineaCorrente    ") + QString::number(linea),
        QStringLiteral("Tipo             ") + QString::number(l.Tipo) + u' ' + nomeTipo,
        QStringLiteral("ActionID         ") + l.ActionID,
        QStringLiteral("UniqueID         ") + l.UniqueID,
        QStringLiteral("SrcUniqueID      ") + l.SrcUniqueID,
        QStringLiteral("DestUniqueID     ") + l.DestUniqueID,
        QStringLiteral("Mio_CallerID     ") + l.Mio_CallerID,
        QStringLiteral("Mio_CallerIDName ") + l.Mio_CallerIDName,
        QStringLiteral("Suo_CallerID     ") + l.Suo_CallerID,
        QStringLiteral("Suo_CallerIDName ") + l.Suo_CallerIDName,
        QStringLiteral("State            ") + l.State,
        QStringLiteral("Mio_Channel      ") + l.Mio_Channel,
        QStringLiteral("Suo_Channel      ") + l.Suo_Channel,
        QStringLiteral("Alt_Channel      ") + l.Alt_Channel,
        QStringLiteral("Privilege        ") + l.Privilege,
        QStringLiteral("CID_CallingPres  ") + l.CID_CallingPres,
        QStringLiteral("Cause            ") + l.Cause,
        QStringLiteral("Cause_txt        ") + l.Cause_txt,
        QStringLiteral("LastEvent        ") + l.LastEvent,
        QStringLiteral("Suo_CallerID_or. ") + l.Suo_CallerID_or,
    };
}
