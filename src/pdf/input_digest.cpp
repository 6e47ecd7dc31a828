// SPDX-License-Identifier: GPL-3.0-or-later
#include "pdf/input_digest.h"

#include <QCryptographicHash>
#include <QFile>

#include "text/message_text.h"

namespace korax {

namespace {

constexpr qint64 READ_BYTES = qint64{1} << 20;
constexpr std::size_t SHORT_DIGEST_DIGITS = 12;

}  // namespace

InputDigestError::InputDigestError(const std::string& path, const std::string& reason)
    : std::runtime_error("cannot read " + message_text(path) + " for its SHA-256 (" + reason + ")") {}

InputDigest digest_input_files(const std::vector<std::string>& paths) {
    InputDigest digest;
    QCryptographicHash all(QCryptographicHash::Sha256);
    QByteArray buffer(READ_BYTES, Qt::Uninitialized);
    for (const std::string& path : paths) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly)) throw InputDigestError(path, file.errorString().toStdString());
        QCryptographicHash one(QCryptographicHash::Sha256);
        std::uint64_t size = 0;
        while (true) {
            const qint64 got = file.read(buffer.data(), READ_BYTES);
            if (got < 0) throw InputDigestError(path, file.errorString().toStdString());
            if (got == 0) break;
            const QByteArrayView bytes(buffer.constData(), got);
            one.addData(bytes);
            all.addData(bytes);
            size += static_cast<std::uint64_t>(got);
        }
        digest.files.push_back({path, size, one.result().toHex().toStdString()});
    }
    digest.all_sha256 = all.result().toHex().toStdString();
    return digest;
}

std::string short_digest(const InputDigest& digest) {
    return digest.all_sha256.substr(0, SHORT_DIGEST_DIGITS);
}

}  // namespace korax
