// SPDX-License-Identifier: MIT
#pragma once

#include <QNetworkProxy>
#include <QSslCertificate>
#include <QStringList>

#include <optional>

// How the application reaches the network. By default: the desktop's proxy settings and the system's
// trusted certificate authorities. Like other network tools on Linux it also honours
//   https_proxy / HTTPS_PROXY  an HTTP proxy for HTTPS traffic (with no_proxy / NO_PROXY exceptions);
//   LUMARIN_EXTRA_CA_CERTS     a PEM file of certificate authorities trusted besides the system's,
//                              e.g. behind a TLS-inspecting corporate proxy.
// install() applies a configuration process-wide, before any session sends a request; installing
// another one later replaces it.
struct NetworkConfiguration {
    std::optional<QNetworkProxy> proxy; // absent: the desktop's proxy settings
    QStringList noProxy;                // host names, or ".domain" suffixes, that bypass the proxy
    QList<QSslCertificate> extraCaCertificates;

    [[nodiscard]] static NetworkConfiguration fromEnvironment();
    // Reads "http://host:port" (scheme optional); absent when the text names no usable proxy.
    [[nodiscard]] static std::optional<QNetworkProxy> parseProxy(const QString &text);

    void install() const;
};
