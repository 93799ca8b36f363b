#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// A call PQ71 asks for ("DIAL:number|campaign|case"): the number as the command gives it, the
// campaign when the command has three fields, and the case when its third field is a number.
struct RichiestaChiamata {
    QString numero;
    std::optional<QString> campagna;
    std::optional<std::int32_t> idPratica;
};
