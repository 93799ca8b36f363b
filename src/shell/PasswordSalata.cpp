/*
 * Derives a 32-byte key from the UTF-8 password and stores it with its salt and iteration count in
 * one text, so verifica() can repeat the same derivation from that text alone. A change of the
 * default count therefore leaves older hashes verifiable.
 */
#include "shell/PasswordSalata.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace PasswordSalata {

namespace {
QByteArray deriva(const QString& password, const QByteArray& sale, int iterazioni) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), sale,
                                              iterazioni, 32);
}
} // namespace

QString crea(const QString& password, int iterazioni) {
    QByteArray sale(16, '\0');
    // The 16 bytes are filled as four 32-bit words, so the salt's size must stay a multiple of 4.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(sale.data()),
                                         reinterpret_cast<quint32*>(sale.data() + sale.size()));
    return QStringLiteral("pbkdf2-sha256$%1$%2$%3")
        .arg(iterazioni)
        .arg(QString::fromLatin1(sale.toHex()),
             QString::fromLatin1(deriva(password, sale, iterazioni).toHex()));
}

bool verifica(const QString& hash, const QString& password) {
    const QStringList p = hash.trimmed().split(QLatin1Char('$'));
    if (p.size() != 4 || p[0] != QLatin1String("pbkdf2-sha256"))
        return false;
    bool ok = false;
    const int iterazioni = p[1].toInt(&ok);
    if (!ok || iterazioni < 1 || iterazioni > 10000000)
        return false;
    const QByteArray sale = QByteArray::fromHex(p[2].toLatin1());
    const QByteArray atteso = QByteArray::fromHex(p[3].toLatin1());
    if (sale.isEmpty() || atteso.size() != 32)
        return false;
    const QByteArray calcolato = deriva(password, sale, iterazioni);
    // Differences are gathered over all 32 bytes with no early exit, so the time taken does not
    // tell where the first one lies.
    unsigned char d = 0;
    for (int i = 0; i < 32; ++i)
        d |= static_cast<unsigned char>(calcolato[i] ^ atteso[i]);
    return d == 0;
}

} // namespace PasswordSalata
