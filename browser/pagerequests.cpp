/*
 * Keeps a bounded list of the page's sent requests that may carry a body, and marks each one ended
 * by its address. AllEndedSince checks only the newest entries, those sent since a mark.
 */
#include "browser/pagerequests.h"

void TPageRequests::OnSent(const QUrl &url, const QByteArray &method)
{
    // A request without a body carries no photo.
    if (method == "GET" || method == "HEAD" || method == "OPTIONS")
        return;
    requests_.push_back({url.toString(QUrl::RemoveFragment), false});
    ++sent_;
    if (requests_.size() > kKept)
        requests_.pop_front();
}

void TPageRequests::OnEnded(const QString &url)
{
    for (TRequest &request : requests_) {
        // Matches the oldest unended entry with that address, so two requests to one address end
        // in turn.
        if (!request.Ended && request.Url == url) {
            request.Ended = true;
            return;
        }
    }
}

bool TPageRequests::AllEndedSince(int mark) const
{
    const int since = SentSince(mark);
    // When more were sent since the mark than are kept, every kept entry is checked: with 3 kept
    // and 5 sent, first is 0.
    const std::size_t first =
        requests_.size() > std::size_t(since) ? requests_.size() - std::size_t(since) : 0;
    for (std::size_t i = first; i < requests_.size(); ++i) {
        if (!requests_[i].Ended)
            return false;
    }
    return true;
}
