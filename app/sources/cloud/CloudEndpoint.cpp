/*
 * Builds the blob service address with its library container and decides whether a URL belongs to
 * it. The built-in endpoint is marked valid directly, while an injected one has to pass the checks
 * on its scheme, host and extras. URLs are then put together from the stored service and container
 * without looking at validity, so callers test isValid() themselves; only contains() checks it.
 */
#include "cloud/CloudEndpoint.h"

#include <QHostAddress>

namespace {
const char *const ProductionService = "https://tovrekcloud.blob.core.windows.net";
const char *const ProductionContainer = "orbanis";
} // namespace

CloudEndpoint CloudEndpoint::production()
{
    CloudEndpoint endpoint;
    endpoint.m_service = QUrl(QString::fromLatin1(ProductionService));
    endpoint.m_container = QString::fromLatin1(ProductionContainer);
    endpoint.m_valid = true;
    return endpoint;
}

bool CloudEndpoint::isLoopbackHost(const QString &host)
{
    if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

CloudEndpoint CloudEndpoint::injected(const QUrl &serviceUrl, const QString &libraryContainer)
{
    CloudEndpoint endpoint;
    QUrl service = serviceUrl.adjusted(QUrl::StripTrailingSlash);
    endpoint.m_service = service;
    endpoint.m_container = libraryContainer;
    const QString scheme = service.scheme().toLower();
    const bool secure = scheme == QLatin1String("https");
    const bool plainLoopback = scheme == QLatin1String("http") && isLoopbackHost(service.host());
    // A refused address still fills the service and container fields; only this flag tells it
    // apart.
    endpoint.m_valid = service.isValid() && !service.host().isEmpty() && (secure || plainLoopback)
                       && service.userInfo().isEmpty() && !service.hasQuery() && !service.hasFragment()
                       && !libraryContainer.isEmpty();
    return endpoint;
}

QUrl CloudEndpoint::containerUrl() const
{
    QUrl url = m_service;
    url.setPath(m_service.path() + QLatin1Char('/') + m_container);
    return url;
}

QUrl CloudEndpoint::containerDocument(const QString &name) const
{
    QUrl url = m_service;
    url.setPath(m_service.path() + QLatin1Char('/') + m_container + QLatin1Char('/') + name);
    return url;
}

bool CloudEndpoint::contains(const QUrl &url) const
{
    if (!m_valid || !url.isValid())
        return false;
    if (url.scheme().toLower() != m_service.scheme().toLower()
        || url.host().toLower() != m_service.host().toLower()
        || url.port(url.scheme() == QLatin1String("https") ? 443 : 80)
               != m_service.port(m_service.scheme() == QLatin1String("https") ? 443 : 80)
        || !url.userInfo().isEmpty())
        return false;
    // The closing slash keeps sibling paths out: service path "/acct" accepts "/acct/orbanis/x"
    // but not "/acct2/x". The container is not compared here.
    const QString root = m_service.path(QUrl::FullyEncoded) + QLatin1Char('/');
    return url.path(QUrl::FullyEncoded).startsWith(root);
}
