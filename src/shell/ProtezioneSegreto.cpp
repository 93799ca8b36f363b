/*
 * Encrypts a text under a key kept in a file and turns it back, with HMAC-SHA256 as the building
 * block. The key yields two subkeys, "mac" and "enc"; the tag, an HMAC of the clear text cut to 16
 * bytes, also seeds the key stream, and the result is the marker plus base64url of tag and cipher
 * text. svela() must therefore decrypt first and check the tag afterwards. A key once read or made
 * is cached in the object, and only proteggi() may create it.
 */
#include "shell/ProtezioneSegreto.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <utility>

Q_LOGGING_CATEGORY(lcSegreto, "brevoxtel.secret")

namespace {

const QLatin1String kMarker("BVX1:");
constexpr int kTag = 16;
constexpr int kKey = 32;

// QMessageAuthenticationCode::hash() takes the data first and the key second, the reverse of this
// helper.
QByteArray hmac(const QByteArray& key, const QByteArray& data) {
    return QMessageAuthenticationCode::hash(data, key, QCryptographicHash::Sha256);
}

// Block i is the HMAC of the tag followed by i as four big-endian bytes. Each block gives 32
// bytes, so a text of 40 takes two blocks and the surplus is cut.
QByteArray flusso(const QByteArray& encKey, const QByteArray& tag, qsizetype n) {
    QByteArray out;
    for (quint32 i = 0; out.size() < n; ++i) {
        QByteArray block = tag;
        block.append(char(i >> 24)).append(char(i >> 16)).append(char(i >> 8)).append(char(i));
        out += hmac(encKey, block);
    }
    out.truncate(n);
    return out;
}

QByteArray xorBytes(QByteArray a, const QByteArray& b) {
    for (qsizetype i = 0; i < a.size(); ++i)
        a[i] = char(a[i] ^ b[i]);
    return a;
}

bool uguali(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char d = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        d |= static_cast<unsigned char>(a[i] ^ b[i]);
    return d == 0;
}

} // namespace

ProtezioneSegreto::ProtezioneSegreto(QString fileChiave) : fileChiave_(std::move(fileChiave)) {}

QString ProtezioneSegreto::fileChiavePredefinito() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/brevoxtel/profile.key");
}

bool ProtezioneSegreto::protetto(const QString& valore) {
    return valore.startsWith(kMarker);
}

std::optional<QByteArray> ProtezioneSegreto::chiave(bool crea) {
    if (!chiave_.isEmpty())
        return chiave_;
    QFile f(fileChiave_);
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray k = f.readAll();
        if (k.size() == kKey) {
            chiave_ = k;
            return chiave_;
        }
        // A file of the wrong size is not replaced: a new key could not open the secrets protected
        // with the old one.
        qCWarning(lcSegreto) << "key file damaged:" << fileChiave_;
        return std::nullopt;
    }
    if (!crea)
        return std::nullopt;
    // A folder made for the key is the owner's alone; one that is already there (a shared
    // folder, say) keeps its permissions: the key file itself is the owner's only.
    const QString cartella = QFileInfo(fileChiave_).path();
    if (!QFileInfo::exists(cartella) && QDir().mkpath(cartella))
        QFile::setPermissions(cartella, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile nuovo(fileChiave_);
    // NewOnly fails when the file exists, so a key made meanwhile by another process is not
    // overwritten.
    if (!nuovo.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCWarning(lcSegreto) << "key file cannot be created:" << fileChiave_;
        return std::nullopt;
    }
    // Only the owner may read it, before a byte of the key is written.
    nuovo.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QByteArray k(kKey, '\0');
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(k.data()),
                                         reinterpret_cast<quint32*>(k.data() + kKey));
    // A partly written key is deleted, since later calls would find a file of the wrong size and
    // refuse it.
    if (nuovo.write(k) != kKey || !nuovo.flush()) {
        nuovo.close();
        nuovo.remove();
        return std::nullopt;
    }
    chiave_ = k;
    return chiave_;
}

std::optional<QString> ProtezioneSegreto::proteggi(const QString& segreto) {
    const auto k = chiave(true);
    if (!k)
        return std::nullopt;
    const QByteArray testo = segreto.toUtf8();
    // The tag depends only on the key and the text, so the same secret gives the same protected
    // form each time.
    const QByteArray tag = hmac(hmac(*k, "mac"), testo).left(kTag);
    const QByteArray cifrato = xorBytes(testo, flusso(hmac(*k, "enc"), tag, testo.size()));
    return kMarker + QString::fromLatin1((tag + cifrato)
                                             .toBase64(QByteArray::Base64UrlEncoding |
                                                       QByteArray::OmitTrailingEquals));
}

std::optional<QString> ProtezioneSegreto::svela(const QString& valore) {
    if (!protetto(valore))
        return valore;
    const auto k = chiave(false);
    if (!k)
        return std::nullopt;
    const auto dec = QByteArray::fromBase64Encoding(valore.mid(kMarker.size()).toLatin1(),
                                                    QByteArray::Base64UrlEncoding |
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!dec || dec.decoded.size() < kTag)
        return std::nullopt;
    const QByteArray tag = dec.decoded.left(kTag);
    const QByteArray cifrato = dec.decoded.mid(kTag);
    const QByteArray testo = xorBytes(cifrato, flusso(hmac(*k, "enc"), tag, cifrato.size()));
    // A wrong key or an altered value decrypts to other bytes, and the tag that does not match is
    // how this shows; none of those bytes are returned.
    if (!uguali(hmac(hmac(*k, "mac"), testo).left(kTag), tag))
        return std::nullopt;
    return QString::fromUtf8(testo);
}
