#pragma once

#include "browser/typedfile.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class TPageBridge;

// The tool's typing into a page's file field. Keys typed into a file field
// make the host read a file only while the host has armed that field for its
// own typing: the bridge script records the characters of trusted keys typed
// into the armed field, and before the next call into the page the host
// resolves the typed text as a path (see typedfile.h) and puts the file it
// names, or nothing, into the field.
class TFileFieldTyping {
public:
    // How long a call waits for the page to see keys delivered to it.
    static constexpr int kKeyDeliveryWaitMs = 2000;

    explicit TFileFieldTyping(TPageBridge &bridge);
    ~TFileFieldTyping();
    TFileFieldTyping(const TFileFieldTyping &) = delete;
    TFileFieldTyping &operator=(const TFileFieldTyping &) = delete;

    // Arms the element forms.Item(f).Item(i) of the current document, when
    // it is a file field, and holds the user's input back until the typing
    // ends; false when there was nothing to arm. A stock's photo step also
    // names where the files it types lie (typedfile.h). Disarm waits until the
    // page has seen the keys typed, attaches what they named and disarms; true when the field then
    // holds the file the typed path named. Drop disarms at once, without a call (a workflow that
    // unwinds, a page that has gone).
    bool Arm(int formIndex, int elementIndex, const TTypedScope &scope = {});
    bool Disarm();
    void Drop();
    bool Armed() const { return armedField_ != 0; }

    // A key event was delivered to the page's render widget.
    void NoteKeyDelivered() { ++keysDelivered_; }

    // Runs before every call into the page: the keys delivered so far have
    // reached the page, and what they typed into the armed field is attached.
    void BeforeCall();
    // What an answer of the current document says of the keys it has seen
    // and of the text typed into the armed field.
    void NoteAnswer(const QJsonObject &envelope);
    // The document was replaced: its field and its keys went with it.
    void Reset();

private:
    void AwaitDeliveredKeys();
    void AttachTypedFile();

    TPageBridge &bridge_;
    // The armed file field of the current document (0: none), and the path
    // typed into it, to be attached before the next call runs.
    int armedField_ = 0;
    TTypedScope scope_;
    std::optional<QString> typedPath_;
    // Whether the armed field holds the file of the last attach.
    bool typedFileTaken_ = false;
    // Key events delivered to the current document, and seen by it.
    int keysDelivered_ = 0;
    int keysSeen_ = 0;
};
