// SPDX-License-Identifier: MIT
#include "networkconfiguration.h"

#include <QNetworkProxyFactory>
#include <QSslConfiguration>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

QString environment(const char *lower, const char *upper)
{
    const QString value = qEnvironmentVariable(lower);
    return value.isEmpty() ? qEnvironmentVariable(upper) : value;
}

// Sends every query through one proxy, except hosts listed in no_proxy, which get the desktop's settings.
class FixedProxyFactory : public QNetworkProxyFactory
{
public:
    FixedProxyFactory(QNetworkProxy proxy, QStringList noProxy)
        : m_proxy(std::move(proxy))
        , m_noProxy(std::move(noProxy))
    {
    }

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery &query) override
    {
        if (bypasses(query.peerHostName()))
            return systemProxyForQuery(query);
        return {m_proxy};
    }

private:
    [[nodiscard]] bool bypasses(const QString &host) const
    {
        for (const QString &entry : m_noProxy) {
            if (entry == u"*"_s || host.compare(entry, Qt::CaseInsensitive) == 0)
                return true;
            const QString suffix = entry.startsWith(u'.') ? entry : u'.' + entry;
            if (host.endsWith(suffix, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }

    QNetworkProxy m_proxy;
    QStringList m_noProxy;
};

} // namespace

NetworkConfiguration NetworkConfiguration::fromEnvironment()
{
    NetworkConfiguration configuration;
    configuration.proxy = parseProxy(environment("https_proxy", "HTTPS_PROXY"));
    for (const QString &entry : environment("no_proxy", "NO_PROXY").split(u',', Qt::SkipEmptyParts)) {
        if (!entry.trimmed().isEmpty())
            configuration.noProxy.append(entry.trimmed());
    }
    const QString caFile = qEnvironmentVariable("LUMARIN_EXTRA_CA_CERTS");
    if (!caFile.isEmpty())
        configuration.extraCaCertificates = QSslCertificate::fromPath(caFile, QSsl::Pem);
    return configuration;
}

std::optional<QNetworkProxy> NetworkConfiguration::parseProxy(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QUrl url(trimmed.contains(u"://"_s) ? trimmed : u"http://"_s + trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || url.scheme() != u"http"_s)
        return std::nullopt;
    return QNetworkProxy(QNetworkProxy::HttpProxy, url.host(), quint16(url.port(80)), url.userName(), url.password());
}

void NetworkConfiguration::install() const
{
    if (proxy)
        QNetworkProxyFactory::setApplicationProxyFactory(new FixedProxyFactory(*proxy, noProxy));
    else
        QNetworkProxyFactory::setUseSystemConfiguration(true);

    // Starts from the configuration the process began with, so installing again replaces the extras.
    // Reading that default loads the TLS library, which the window's start should not wait for, so it
    // is read only once there are extras to add.
    static std::optional<QSslConfiguration> systemDefault;
    if (extraCaCertificates.isEmpty() && !systemDefault)
        return;
    if (!systemDefault)
        systemDefault = QSslConfiguration::defaultConfiguration();
    QSslConfiguration ssl = *systemDefault;
    ssl.addCaCertificates(extraCaCertificates);
    QSslConfiguration::setDefaultConfiguration(ssl);
}
