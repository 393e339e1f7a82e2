#pragma once

#include "browser/sitepolicy.h"

#include <QSet>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>

// Every request of the engine, for a page, a resource, a frame, a script's
// fetch, is seen here before it leaves: what the site policy does not allow
// is refused there, counted, and its host named once in the journal. A
// request interceptor of the profile, not a page's script: no page can go
// round it.
class TRequestFilter : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

public:
    explicit TRequestFilter(QObject *parent = nullptr);

    void SetPolicy(const TSitePolicy &policy) { policy_ = policy; }
    const TSitePolicy &Policy() const { return policy_; }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;
    // A navigation of the main frame the page refused before any request
    // (TWebPage): counted and journaled as the requests are.
    void NoteRefused(const QUrl &url);

    // Requests refused in this run, and their hosts.
    int Refused() const { return refused_; }
    QStringList RefusedHosts() const;

signals:
    // A request was refused (the count changed).
    void refused(const QUrl &url);
    // A page's script (fetch, XMLHttpRequest) sent a request the policy
    // allows.
    void scriptRequestSent(const QUrl &url, const QByteArray &method);

private:
    void Count(const QUrl &url);

    TSitePolicy policy_;
    int refused_ = 0;
    QSet<QString> hosts_;
};
