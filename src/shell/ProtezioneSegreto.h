#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Keeps a secret (the manager secret of the operator profile) in a protected form that the user
// cannot read as clear text: encrypted with a key of the user's own, 32 random bytes kept in a
// file that only the user may read, created on first use.
//
// Protected form: "BVX1:" followed by base64url(tag | ciphertext). The construction is a
// deterministic authenticated encryption built on HMAC-SHA256 (synthetic IV): the tag is the
// first 16 bytes of HMAC(macKey, secret) and the keystream is HMAC(encKey, tag | counter), so
// the same secret under the same key always gives the same text and a profile rewritten
// unchanged keeps its bytes. A value without the marker is a secret in clear.
class ProtezioneSegreto {
public:
    // `fileChiave`: the key file; fileChiavePredefinito() is ~/.config/brevoxtel/profile.key.
    explicit ProtezioneSegreto(QString fileChiave);
    static QString fileChiavePredefinito();

    static bool protetto(const QString& valore);
    // The protected form; nothing when the key file cannot be read or created.
    std::optional<QString> proteggi(const QString& segreto);
    // The secret of a protected value, or the value itself when it is in clear; nothing when a
    // protected value cannot be opened (another user's key, damaged text).
    std::optional<QString> svela(const QString& valore);

    const QString& fileChiave() const { return fileChiave_; }

private:
    std::optional<QByteArray> chiave(bool crea);

    QString fileChiave_;
    QByteArray chiave_;
};
