// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

struct evp_md_ctx_st;

// SHA-1, SHA-256 and SHA-512 through OpenSSL, which uses the processor's hashing instructions where it has them.
class Digest
{
public:
    enum class Algorithm { Sha1, Sha256, Sha512 };

    explicit Digest(Algorithm algorithm);
    ~Digest();
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;

    void update(QByteArrayView data);
    // Lower-case hexadecimal text of the digest; the object cannot be updated afterwards.
    [[nodiscard]] QByteArray finalHex();

    [[nodiscard]] static QByteArray hex(Algorithm algorithm, QByteArrayView data);

private:
    std::unique_ptr<evp_md_ctx_st, void (*)(evp_md_ctx_st *)> m_context;
};
