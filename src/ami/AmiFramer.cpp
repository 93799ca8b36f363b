#include "ami/AmiFramer.h"

namespace {
constexpr QByteArrayView kSeparatore("\r\n\r\n");
constexpr QByteArrayView kBanner("Asterisk Call Manager");
} // namespace

void AmiFramer::aggiungi(QByteArrayView dati) {
    compatta();
    buf_.append(dati);
}

void AmiFramer::azzera() {
    buf_.clear();
    pos_ = 0;
    scan_ = 0;
    scartando_ = false;
    scartati_ = 0;
}

void AmiFramer::compatta() {
    if (pos_ == 0)
        return;
    if (pos_ >= buf_.size()) {
        buf_.clear();
        scan_ = 0;
        pos_ = 0;
        return;
    }
    if (pos_ > 64 * 1024 || pos_ * 2 > buf_.size()) {
        buf_.remove(0, pos_);
        scan_ = std::max<qsizetype>(0, scan_ - pos_);
        pos_ = 0;
    }
}

AmiFramer::Pezzo AmiFramer::prossimo() {
    const QByteArrayView dati(buf_);
    {
        if (!scartando_) {
            // Blank lines between messages (the peers table ends with one more) are skipped.
            while (pos_ + 1 < dati.size() && dati[pos_] == '\r' && dati[pos_ + 1] == '\n')
                pos_ += 2;
            while (pos_ < dati.size() && dati[pos_] == '\n')
                ++pos_;
            scan_ = std::max(scan_, pos_);
            const QByteArrayView resto = dati.sliced(pos_);
            if (resto.startsWith(kBanner)) {
                const qsizetype fine = resto.indexOf("\r\n");
                if (fine >= 0 && fine <= cap_) {
                    Pezzo p{Tipo::Banner, resto.first(fine).toByteArray(), 0};
                    pos_ += fine + 2;
                    scan_ = pos_;
                    return p;
                }
            }
        }
        const qsizetype da = std::max(pos_, scan_ - 3);
        const qsizetype sep = dati.indexOf(kSeparatore, da);
        if (sep < 0) {
            scan_ = dati.size();
            if (!scartando_ && dati.size() - pos_ > cap_) {
                scartando_ = true;
                scartati_ = 0;
            }
            if (scartando_) {
                // Keep only the last bytes, where a separator may be starting.
                const qsizetype tieni = std::min<qsizetype>(3, dati.size() - pos_);
                scartati_ += dati.size() - pos_ - tieni;
                pos_ = dati.size() - tieni;
                scan_ = dati.size();
            }
            return {};
        }
        const qsizetype lunghezza = sep - pos_;
        if (scartando_ || lunghezza > cap_) {
            Pezzo p{Tipo::TroppoGrande, {}, scartati_ + lunghezza};
            scartando_ = false;
            scartati_ = 0;
            pos_ = sep + kSeparatore.size();
            scan_ = pos_;
            return p;
        }
        Pezzo p{Tipo::Messaggio, dati.sliced(pos_, lunghezza).toByteArray(), 0};
        pos_ = sep + kSeparatore.size();
        scan_ = pos_;
        return p;
    }
}
