// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// The signature appimagetool embeds in an AppImage: an OpenPGP detached signature (section
// ".sha256_sig") over the 64 lower-case hexadecimal digits of the file's SHA-256 taken with both
// signature sections zeroed, and the signer's public key (section ".sig_key"). It is checked with
// gpgme in a GnuPG home of Lumarin's own, never the user's, and only against the key the file
// carries; which key a repository may use is the record's to say.
namespace AppImageSignature {

struct Verdict {
    enum class State {
        Unsigned, // no signature sections, or empty ones
        Verified, // a good signature by the key the file carries
        Invalid,  // a signature that does not verify, or a key that can't be read
    };
    State state = State::Unsigned;
    QString fingerprint; // of the carried key's primary key, when verified
    QString failure;     // why it is invalid
};

// The hexadecimal SHA-256 of the file with its ".sha256_sig" and ".sig_key" sections zeroed; empty
// when the file can't be read as an ELF file.
[[nodiscard]] QByteArray signedDigest(const QString &path);
// Checks the AppImage's embedded signature in the GnuPG home `gnupgHome` (created, mode 0700).
// Blocking: it runs gpg; call it off the main thread.
[[nodiscard]] Verdict verify(const QString &path, const QString &gnupgHome);

} // namespace AppImageSignature
