#include "browser/filefieldtyping.h"

#include "browser/pagebridge.h"
#include "browser/typedfile.h"
#include "journal/journal.h"
#include "waits/inputhold.h"
#include "waits/messagepump.h"
#include "waits/quitwatcher.h"

#include <QDeadlineTimer>
#include <QJsonArray>

#include <algorithm>
#include <utility>

TFileFieldTyping::TFileFieldTyping(TPageBridge &bridge) : bridge_(bridge) {}

TFileFieldTyping::~TFileFieldTyping()
{
    Drop();
}

void TFileFieldTyping::Reset()
{
    Drop();
    keysDelivered_ = keysSeen_ = 0;
}

void TFileFieldTyping::BeforeCall()
{
    AwaitDeliveredKeys();
    AttachTypedFile();
}

void TFileFieldTyping::NoteAnswer(const QJsonObject &envelope)
{
    keysSeen_ = std::max(keysSeen_, envelope.value(QLatin1String("keys")).toInt());
    const QJsonArray typed = envelope.value(QLatin1String("typed")).toArray();
    for (const QJsonValue &entry : typed) {
        const QJsonObject field = entry.toObject();
        if (armedField_ != 0 && field.value(QLatin1String("field")).toInt() == armedField_)
            typedPath_ = field.value(QLatin1String("text")).toString();
    }
}

void TFileFieldTyping::AwaitDeliveredKeys()
{
    // Key events and calls reach the renderer by different roads, and a call
    // may overtake keys delivered just before it. Typing into a file field
    // must be known before the next call runs (the call may be the click
    // that uploads the file), so the call waits until the page has seen
    // every key delivered to it, for a moment at most.
    if (keysSeen_ >= keysDelivered_)
        return;
    const QDeadlineTimer deadline(kKeyDeliveryWaitMs);
    while (keysSeen_ < keysDelivered_ && !deadline.hasExpired() && !Stopping()) {
        bridge_.RoundTrip({{QStringLiteral("op"), QStringLiteral("count")}});
        if (keysSeen_ < keysDelivered_)
            Sleep(5);
    }
    // Keys the page never sees (it lost the focus meanwhile) must not slow
    // every later call.
    keysSeen_ = keysDelivered_;
}

bool TFileFieldTyping::Arm(int formIndex, int elementIndex, const TTypedScope &scope)
{
    Drop();
    const QString doc = bridge_.DocumentId();
    const QJsonObject answer = bridge_.Request({{QStringLiteral("op"), QStringLiteral("arm")},
                                                {QStringLiteral("doc"), doc},
                                                {QStringLiteral("f"), formIndex},
                                                {QStringLiteral("i"), elementIndex}});
    const QJsonObject value = answer.value(QLatin1String("value")).toObject();
    // A page left meanwhile, or an element that is no file field: the keys
    // are typed all the same and attach nothing.
    if (!answer.value(QLatin1String("ok")).toBool() ||
        answer.value(QLatin1String("doc")).toString() != bridge_.DocumentId() ||
        value.value(QLatin1String("t")).toString() != QLatin1String("int") ||
        value.value(QLatin1String("v")).toInt() <= 0)
        return false;
    armedField_ = value.value(QLatin1String("v")).toInt();
    scope_ = scope;
    typedFileTaken_ = false;
    // The user's keys would reach the armed field too; they wait until the
    // tool's typing has ended.
    TInputHold::Instance().Begin();
    return true;
}

bool TFileFieldTyping::Disarm()
{
    if (armedField_ == 0)
        return false;
    // The call waits until the page has seen the keys typed; its answer
    // brings the last of their text, attached before the field is disarmed.
    bridge_.Request({{QStringLiteral("op"), QStringLiteral("disarm")}});
    AttachTypedFile();
    const bool taken = typedFileTaken_;
    Drop();
    return taken;
}

void TFileFieldTyping::Drop()
{
    typedPath_.reset();
    if (armedField_ == 0)
        return;
    armedField_ = 0;
    scope_ = {};
    TInputHold::Instance().End();
}

void TFileFieldTyping::AttachTypedFile()
{
    // The typed path is resolved here, by the host, and the file it names
    // (or nothing) goes into the field; only the tool's own typing into the
    // field it armed can make the host read a file.
    const std::optional<QString> pending = std::exchange(typedPath_, std::nullopt);
    if (!pending)
        return;
    const QString &typed = *pending;
    QJsonObject attach{{QStringLiteral("op"), QStringLiteral("attach")},
                       {QStringLiteral("doc"), bridge_.DocumentId()},
                       {QStringLiteral("field"), armedField_},
                       {QStringLiteral("text"), typed}};
    const TAttachableFile file = ReadAttachableFile(typed, scope_);
    if (file.Refusal.isEmpty()) {
        attach.insert(QStringLiteral("name"), file.Name);
        attach.insert(QStringLiteral("type"), file.MimeType);
        attach.insert(QStringLiteral("data"), QString::fromLatin1(file.Data.toBase64()));
    }
    const QJsonObject answer = bridge_.RoundTrip(attach);
    // An attach the field took (not one dropped for a text that has grown
    // since, nor the emptying of a field) is what the tool did.
    const int held =
        answer.value(QLatin1String("value")).toObject().value(QLatin1String("v")).toInt(-1);
    if (!answer.value(QLatin1String("ok")).toBool() || held < 0)
        return;
    typedFileTaken_ = held > 0;
    if (typed.isEmpty())
        return;
    if (file.Refusal.isEmpty())
        Journal().Attached(typed, file.Path, file.Data);
    else
        Journal().Refused(typed, file.Path, file.Refusal);
}
