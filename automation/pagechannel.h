#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// The road from the tool to one page: what page objects need of it to make
// their calls. The browser's page bridge is the one implementation; page
// objects hold it through a QPointer, so an object of a page that has gone
// learns it on its next call instead of calling into freed memory.
class TPageChannel : public QObject {
public:
    using QObject::QObject;

    // One synchronous request; returns the page's envelope once its shape
    // has been checked. Raises EOleSysError when the round trip fails, EAbort
    // when the application quits meanwhile.
    virtual QJsonObject Request(QJsonObject request) = 0;

    // Frees a handle in its document; sent with the next request, or soon.
    virtual void QueueRelease(const QString &docId, int handle) = 0;

    // The id of the current document, empty when there is none.
    virtual const QString &DocumentId() const = 0;

    // A number for a request that reports its work done before it answers;
    // Settled(serial) is true once the page has reported that request done,
    // even when the request itself outlasted its time bound.
    virtual int NewSerial() = 0;
    virtual bool Settled(int serial) const = 0;
};
