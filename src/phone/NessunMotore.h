#pragma once

#include "phone/PersonalitaMotore.h"

// No voice engine (neither flag set, or no engine built): nothing reaches an engine, and each
// operation that needs one shows that it is not active.
class NessunMotore : public PersonalitaMotore {
public:
    explicit NessunMotore(FinestraTelefono* finestra);

    void chiama(const QString& numero, const QString& prefisso,
                const std::function<void()>& prepara) override;
    void rispondi(std::int32_t linea, const std::function<void()>& prepara) override;
    void rifiuta(std::int32_t linea) override;
    void chiudi() override;
    bool selezionaLinea(std::int32_t linea) override;
    bool metteInAttesa(std::int32_t linea) override;
    bool riprende(std::int32_t linea) override;
    bool trasferisce(std::int32_t linea, const QString& achi) override;
    void inviaDtmf(const QString& Cosa) override;
    bool puoRiprendereParcheggio(const QString& numero) override;
};
