#pragma once

#include <QString>

// Salted password hashes kept in settings files: "pbkdf2-sha256$<iterations>$<salt hex>$<hash
// hex>" (PBKDF2 with HMAC-SHA256, 32-byte hash).
namespace PasswordSalata {
// A new hash of `password` with a random 16-byte salt.
QString crea(const QString& password, int iterazioni = 100000);
// True when `password` matches `hash`; false for an empty or malformed hash.
bool verifica(const QString& hash, const QString& password);
} // namespace PasswordSalata
