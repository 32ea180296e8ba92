// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>

// What GitHub reports about how a release file was built: the workflow and commit named by the build
// provenance attested for the file's SHA-256. Lumarin shows it as GitHub's report; it does not verify
// the attestation's signature, and nothing depends on it.
struct BuildProvenance {
    QString workflow; // "owner/repo/.github/workflows/release.yml@refs/tags/v1.0"
    QString commit;   // 40 lower-case hexadecimal digits

    // "GitHub reports this file was built by WORKFLOW at COMMIT"
    [[nodiscard]] QString text() const;
    bool operator==(const BuildProvenance &) const = default;
};

namespace GitHubAttestations {

inline constexpr qint64 bodyLimit = 2'500'000;
// Short: the report comes after a download that has already succeeded.
inline constexpr int timeoutMilliseconds = 8'000;

// One bounded request for `repos/OWNER/REPO/attestations/sha256:DIGEST`. None when GitHub keeps no
// provenance for the file, and also when the request fails: the lookup never stands in anyone's way.
[[nodiscard]] QCoro::Task<std::optional<BuildProvenance>> lookUp(QString repository, QString sha256, QString token);
// The first SLSA build provenance in a reply body whose subject is the file with `sha256`, built by a
// workflow of `repository` itself from a commit of `repository` (a report that the file was built
// elsewhere, or from another repository's source, is not shown as if it spoke for this repository).
[[nodiscard]] std::optional<BuildProvenance> read(
    const QByteArray &body, const QString &sha256, const QString &repository);

} // namespace GitHubAttestations
