#include "formauto/fieldsetter.h"

#include "automation/errors.h"
#include "automation/pagechannel.h"
#include "automation/pageobject.h"
#include "browser/embeddedwb.h"
#include "formauto/calls.h"
#include "waits/messagepump.h"
#include "waits/quitwatcher.h"
#include "waits/tickclock.h"

#include <QJsonObject>

namespace {

constexpr uint32_t kBusyLimitMs = 10000;

} // namespace

void WaitWhileBusy(TEmbeddedWB &Control)
{
    const uint32_t start = GetTickCount();
    while (Control.ReadProperty(DISPID_BUSY).AsBoolean()) {
        if (Stopping() || static_cast<uint32_t>(GetTickCount() - start) > kBusyLimitMs)
            break;
        PumpMessages();
        Sleep(50);
    }
}

bool SetFormField(TEmbeddedWB &Control, const IHTMLFormElement &Form, const std::string &FieldName,
                  const std::string &Value, int32_t Index, const std::string &Label)
{
    bool set = false;
    // A form of a page that has since been left holds no field any more
    // (the deletion sets the password on the first page's form after that
    // page was left); it is treated like no form.
    if (!Form.IsNull() && !Form.IsOfGoneDocument()) {
        // One round trip: the page finds the field and sets it by its tag,
        // the checked state of a radio or a check box, the value otherwise,
        // and sends the change event to an input or a list.
        const TPageObject &form = *Form.PageObject();
        TPageChannel *channel = form.Channel();
        const int serial = channel->NewSerial();
        QJsonObject request{
            {QStringLiteral("op"), QStringLiteral("setfield")},
            {QStringLiteral("doc"), form.DocumentId()},
            {QStringLiteral("h"), form.Handle()},
            {QStringLiteral("name"), QString::fromStdU16String(Utf8ToText(FieldName))},
            {QStringLiteral("index"), Index},
            {QStringLiteral("value"), QString::fromStdU16String(Utf8ToText(Value))},
            {QStringLiteral("checked"), Value == "checked"},
            {QStringLiteral("serial"), serial}};
        if (!Label.empty())
            request.insert(QStringLiteral("label"), QString::fromStdU16String(Utf8ToText(Label)));
        QJsonObject answer;
        try {
            answer = channel->Request(request);
        } catch (const EOleSysError &) {
            // A change handler that outlasts the call's time bound (or takes
            // the page down) leaves the field set: the setting goes on as
            // when the event fails.
            if (!channel->Settled(serial))
                throw;
            answer = {{QStringLiteral("ok"), true},
                      {QStringLiteral("value"), QJsonObject{{QStringLiteral("set"), true}}}};
        }
        if (!answer.value(QLatin1String("ok")).toBool())
            RaiseTypedPageError(answer.value(QLatin1String("error")).toObject());
        const QJsonObject result = answer.value(QLatin1String("value")).toObject();
        if (result.contains(QLatin1String("stop"))) {
            const QJsonObject stop = result.value(QLatin1String("stop")).toObject();
            if (stop.value(QLatin1String("kind")).toString() == QLatin1String("cast"))
                throw EIntfCastError("Interface non supportée");
            RaiseTypedPageError(stop.value(QLatin1String("e")).toObject());
        }
        set = result.value(QLatin1String("set")).toBool();
        if (set)
            WaitWhileBusy(Control);
    }
    PumpMessages();
    return set;
}
