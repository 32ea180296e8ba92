// SPDX-License-Identifier: MIT
#include "digest.h"

#include <openssl/evp.h>

Digest::Digest(Algorithm algorithm)
    : m_context(EVP_MD_CTX_new(), &EVP_MD_CTX_free)
{
    const EVP_MD *method = algorithm == Algorithm::Sha1 ? EVP_sha1()
        : algorithm == Algorithm::Sha256                ? EVP_sha256()
                                                        : EVP_sha512();
    EVP_DigestInit_ex(m_context.get(), method, nullptr);
}

Digest::~Digest() = default;

void Digest::update(QByteArrayView data)
{
    EVP_DigestUpdate(m_context.get(), data.data(), size_t(data.size()));
}

QByteArray Digest::finalHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_context.get(), digest, &length);
    return QByteArray(reinterpret_cast<const char *>(digest), qsizetype(length)).toHex();
}

QByteArray Digest::hex(Algorithm algorithm, QByteArrayView data)
{
    Digest digest(algorithm);
    digest.update(data);
    return digest.finalHex();
}
