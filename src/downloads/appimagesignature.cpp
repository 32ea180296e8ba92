// SPDX-License-Identifier: MIT
#include "appimagesignature.h"

#include "downloads/elfsections.h"
#include "platform/atomicfile.h"
#include "platform/digest.h"

#include <QDir>
#include <QFile>

#include <gpgme.h>

#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace AppImageSignature {

namespace {

constexpr qint64 sectionLimit = 1'000'000;

// The gpgme handles are themselves pointers, so the aliases below strip the pointer and let
// unique_ptr hold the handle directly. The many early returns in verify and contextIn then release
// whatever was acquired so far, and a null handle is never passed to its release function.
struct ContextFree {
    void operator()(gpgme_ctx_t context) const { gpgme_release(context); }
};
struct DataFree {
    void operator()(gpgme_data_t data) const { gpgme_data_release(data); }
};
struct KeyFree {
    void operator()(gpgme_key_t key) const { gpgme_key_unref(key); }
};
using Context = std::unique_ptr<std::remove_pointer_t<gpgme_ctx_t>, ContextFree>;
using Data = std::unique_ptr<std::remove_pointer_t<gpgme_data_t>, DataFree>;
using Key = std::unique_ptr<std::remove_pointer_t<gpgme_key_t>, KeyFree>;

// A section's text up to its first NUL: appimagetool leaves the rest of the reserved room zeroed.
QByteArray sectionText(const QString &path, const QByteArray &name)
{
    // A section that can't be had and one holding no text both come back empty, and verify treats
    // the two alike.
    const std::optional<QByteArray> bytes = ElfSections::contents(path, name, sectionLimit);
    if (!bytes)
        return {};
    // "abc", a newline and zeros give "abc"; with no NUL the whole section is the text.
    const qsizetype end = bytes->indexOf('\0');
    return (end < 0 ? *bytes : bytes->left(end)).trimmed();
}

Data dataOf(const QByteArray &bytes)
{
    gpgme_data_t data = nullptr;
    // The last argument makes gpgme copy the bytes, so the Data may outlive the array it was made
    // from.
    if (gpgme_data_new_from_mem(&data, bytes.constData(), size_t(bytes.size()), 1) != GPG_ERR_NO_ERROR)
        return nullptr;
    return Data(data);
}

// The fingerprint stays empty, so only a Verified verdict carries one.
Verdict invalid(const QString &failure)
{
    return Verdict{Verdict::State::Invalid, {}, failure};
}

QString gpgText(gpgme_error_t error)
{
    return QString::fromUtf8(gpgme_strerror(error));
}

// Importing a key into a new home makes gpg start a gpg-agent for it, which would stay running after
// Lumarin exits; checking a signature against public keys needs no agent, nor a dirmngr, so neither is
// started.
bool configured(const QString &home)
{
    static const QByteArray settings = "no-autostart\n";
    const QString path = home + u"/gpg.conf"_s;
    QFile current(path);
    // Reading one byte more than the 13 of the settings makes a longer file compare unequal, so a
    // gpg.conf that merely begins with this line is replaced too.
    if (current.open(QIODevice::ReadOnly) && current.read(settings.size() + 1) == settings)
        return true;
    return !AtomicFile::replace(path, settings);
}

// The steps depend on their order: the directory must exist before its mode is set and gpg.conf is
// written, and gpg.conf must be in place before the context's first operation starts gpg. Any
// failure yields null.
Context contextIn(const QString &home)
{
    // gpgme requires this call before its other functions; the static runs it once for the whole
    // process, even when several threads arrive together.
    static const bool initialised = gpgme_check_version(nullptr) != nullptr;
    // mkpath also succeeds on a directory that already exists, so the mode is set again on each
    // call.
    if (!initialised || !QDir().mkpath(home) || ::chmod(QFile::encodeName(home).constData(), 0700) != 0
        || !configured(home))
        return nullptr;
    gpgme_ctx_t context = nullptr;
    if (gpgme_new(&context) != GPG_ERR_NO_ERROR)
        return nullptr;
    Context owned(context);
    // Only this context is pointed at the home; the null file name keeps the default gpg program.
    if (gpgme_set_protocol(context, GPGME_PROTOCOL_OpenPGP) != GPG_ERR_NO_ERROR
        || gpgme_ctx_set_engine_info(context, GPGME_PROTOCOL_OpenPGP, nullptr, QFile::encodeName(home).constData())
            != GPG_ERR_NO_ERROR)
        return nullptr;
    return owned;
}

// Whether `signer` is the carried key or one of its subkeys.
bool carriedKeySigned(gpgme_ctx_t context, const QByteArray &primary, const char *signer)
{
    gpgme_key_t found = nullptr;
    // The final 0 looks the key up among public keys, the only sort verify needs.
    if (!signer || gpgme_get_key(context, primary.constData(), &found, 0) != GPG_ERR_NO_ERROR)
        return false;
    const Key key(found);
    // gpgme lists the primary key as the first entry of subkeys, so this one loop covers both it
    // and the real subkeys.
    for (gpgme_subkey_t subkey = key->subkeys; subkey; subkey = subkey->next) {
        if (subkey->fpr && qstricmp(subkey->fpr, signer) == 0)
            return true;
    }
    return false;
}

} // namespace

// The sections are blanked in the read buffer only; the file itself is not changed. verify passes
// the resulting digits to gpgme as the signed text. A file with neither section gets its plain
// SHA-256.
QByteArray signedDigest(const QString &path)
{
    const std::optional<QList<ElfSections::Section>> sections = ElfSections::read(path);
    QFile file(path);
    if (!sections || !file.open(QIODevice::ReadOnly))
        return {};
    QList<ElfSections::Section> zeroed;
    for (const ElfSections::Section &section : *sections) {
        if (section.name == ".sha256_sig" || section.name == ".sig_key")
            zeroed.append(section);
    }
    Digest digest(Digest::Algorithm::Sha256);
    QByteArray buffer(65'536, Qt::Uninitialized);
    for (qint64 at = 0;;) {
        const qint64 count = file.read(buffer.data(), buffer.size());
        if (count < 0)
            return {};
        if (count == 0)
            break;
        for (const ElfSections::Section &section : std::as_const(zeroed)) {
            // Both bounds are file offsets, clipped to the chunk just read. A section at 65,000 of
            // 1,024 bytes ends at 66,024: the first full chunk blanks 65,000 to 65,536, and the
            // second, starting at 65,536, blanks its first 488 bytes. Without an overlap, from is
            // not below to and nothing is written.
            const qint64 from = std::max(at, section.offset);
            const qint64 to = std::min(at + count, section.offset + section.size);
            if (from < to)
                std::fill(buffer.begin() + (from - at), buffer.begin() + (to - at), '\0');
        }
        digest.update(QByteArrayView(buffer.constData(), count));
        // Advancing by what was read, not by the buffer's size, keeps the offsets right after a
        // short read.
        at += count;
    }
    return digest.finalHex();
}

Verdict verify(const QString &path, const QString &gnupgHome)
{
    const QByteArray signature = sectionText(path, ".sha256_sig");
    const QByteArray publicKey = sectionText(path, ".sig_key");
    // The signature decides alone: a file with a key but no signature is still Unsigned.
    if (signature.isEmpty())
        return {};
    if (publicKey.isEmpty())
        return invalid(u"The AppImage carries a signature but not the key that made it."_s);
    const QByteArray digest = signedDigest(path);
    const Context context = contextIn(gnupgHome);
    if (!context)
        return invalid(u"Lumarin's own GnuPG keyring couldn't be opened."_s);

    const Data keyData = dataOf(publicKey);
    if (!keyData || gpgme_op_import(context.get(), keyData.get()) != GPG_ERR_NO_ERROR)
        return invalid(u"The key the AppImage carries couldn't be read."_s);
    const gpgme_import_result_t imported = gpgme_op_import_result(context.get());
    // The imports form a linked list with one entry per key considered, so a second entry means
    // the section held more than one key.
    if (!imported || !imported->imports || !imported->imports->fpr || imported->imports->next
        || imported->imports->result != GPG_ERR_NO_ERROR)
        return invalid(u"The AppImage must carry exactly one public key."_s);
    // Copied because gpgme keeps the import result only until the context's next operation, which
    // is the verification below.
    const QByteArray primary(imported->imports->fpr);

    const Data signatureData = dataOf(signature);
    const Data signedText = dataOf(digest);
    if (!signatureData || !signedText)
        return invalid(u"The AppImage's signature couldn't be read."_s);
    // Passing the signed text and no output object selects a detached signature. Success here
    // means only that the check ran; what it found is in the signature's own status.
    if (const gpgme_error_t error = gpgme_op_verify(context.get(), signatureData.get(), signedText.get(), nullptr);
        error != GPG_ERR_NO_ERROR)
        return invalid(u"The AppImage's signature couldn't be read: %1."_s.arg(gpgText(error)));
    const gpgme_verify_result_t result = gpgme_op_verify_result(context.get());
    const gpgme_signature_t first = result ? result->signatures : nullptr;
    if (!first || first->next)
        return invalid(u"The AppImage's signature does not match its contents."_s);
    // An expired or revoked key's signature still matches the file, so the refusal says so instead.
    const gpgme_err_code_t status = gpgme_err_code(first->status);
    // Expired and revoked keys pass this point so that the next check can first establish that the
    // carried key signed; only then do the refusals below name that key.
    if (status != GPG_ERR_NO_ERROR && status != GPG_ERR_KEY_EXPIRED && status != GPG_ERR_CERT_REVOKED)
        return invalid(u"The AppImage's signature does not match its contents."_s);
    // The home keeps keys imported by earlier calls, so gpg could accept a signature made by
    // another AppImage's key. Comparing with the key just imported rules that out.
    if (!carriedKeySigned(context.get(), primary, first->fpr))
        return invalid(u"The AppImage's signature was not made by the key it carries."_s);
    if (status == GPG_ERR_KEY_EXPIRED)
        return invalid(
            u"The AppImage's signature was made by the key %1, which has expired."_s.arg(QString::fromLatin1(primary)));
    if (status == GPG_ERR_CERT_REVOKED)
        return invalid(u"The AppImage's signature was made by the key %1, which its owner revoked."_s.arg(
            QString::fromLatin1(primary)));
    // The primary key's fingerprint is reported even when a subkey signed, so changing subkeys
    // under one primary key leaves it the same.
    return Verdict{Verdict::State::Verified, QString::fromLatin1(primary), {}};
}

} // namespace AppImageSignature
