#pragma once

#include <QString>
#include <QUrl>

#include <cstdint>
#include <deque>

// What the page's scripts sent to the site with a body (a photo sent by
// fetch or XMLHttpRequest), as the request filter saw each leave, and which
// of them ended, as the bridge script saw each answer come. A page that
// sends a form's photo by script and stays has answered once the request
// that carried it has ended: the tool waits for that, not for a look of the
// page.
class TPageRequests {
public:
    // The requests kept: a page that sends more only makes the oldest go.
    static constexpr std::size_t kKept = 256;

    // Counts requests from now on: Sent and AllEnded take it.
    int Mark() const { return sent_; }

    // The filter saw a script's request leave, with its method.
    void OnSent(const QUrl &url, const QByteArray &method);
    // The bridge saw the current document's request to url end.
    void OnEnded(const QString &url);

    // Requests with a body sent since mark.
    int SentSince(int mark) const { return sent_ - mark; }
    // Whether each of them has ended (true when there are none).
    bool AllEndedSince(int mark) const;

private:
    struct TRequest {
        QString Url;
        bool Ended = false;
    };
    std::deque<TRequest> requests_;
    // Requests seen in all, the oldest of them dropped from requests_.
    int sent_ = 0;
};
