// The main settings file (Asterisk.ini in the program folder, as chosen at start-up) read by
// the start-up's settings blocks. The input is the file; it must never make them fail badly.
#include "FuzzSupport.h"
#include "shell/MainSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::applicazione();
    TempProgramFolder& cartella = fuzz::cartella();
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    cartella.write(QStringLiteral("Asterisk.ini"), file);
    fuzz::Caso caso{fuzz::seme(file) | 1};

    AppState s(cartella.paths());
    s.PathIni = cartella.map(QStringLiteral("Asterisk.ini"));
    MainSettings::ScegliPathIni(s);
    FUZZ_CHECK(s.PathIni == cartella.map(QStringLiteral("Asterisk.ini")));
    static const std::int32_t siti[] = {0, 190, 192, 224, 3004, 912};
    s.IDLumicarta = siti[caso(6)];
    const bool profiloLetto = caso(2) == 0;
    if (!profiloLetto)
        MainSettings::ImpostazioniDiRiserva(s);
    MainSettings::ImpostazioniPrincipali(s, profiloLetto);
    MainSettings::LeggiMotoreVoce(s);
    return 0;
}
