/*
 * Loads the site's select lists once from a JSON text and answers lookups on them by scanning a
 * list in order. Builtin registers the compiled-in resource and parses it through FromJson into a
 * local static, built on the first call. FromJson fills the five lists, and each department
 * carries its region's code. Code compares codes and labels through NameKey, while Label, RegionOf
 * and DepartmentLabels compare codes exactly.
 */
#include "stock/sitelists.h"

#include "stock/namekey.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Q_INIT_RESOURCE names a function at global scope: it cannot be called
// inside a namespace. A static library's resources are registered only
// when a program calls it.
static void InitSiteListsResource()
{
    Q_INIT_RESOURCE(sitelists);
}

namespace {

// ["2", "Voitures"] pairs.
QList<TSiteChoice> Pairs(const QJsonArray &array, const QString &region = {})
{
    // A pair with fewer than two entries gives empty strings, because QJsonArray::at returns an
    // undefined value past its end.
    QList<TSiteChoice> choices;
    for (const QJsonValue &pair : array) {
        const QJsonArray codeLabel = pair.toArray();
        choices.append({codeLabel.at(0).toString(), codeLabel.at(1).toString(), region});
    }
    return choices;
}

} // namespace

const TSiteLists &TSiteLists::Builtin()
{
    // A failed open leaves readAll empty, and FromJson then gives empty lists rather than failing.
    static const TSiteLists lists = [] {
        InitSiteListsResource();
        QFile file(QStringLiteral(":/stock/sitelists.json"));
        file.open(QIODevice::ReadOnly);
        return FromJson(file.readAll());
    }();
    return lists;
}

TSiteLists TSiteLists::FromJson(const QByteArray &json)
{
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    TSiteLists lists;
    // Departments are read only inside their region's entry, so each one's Region is that region's
    // code, in the JSON's order.
    for (const QJsonValue &value : root.value(QLatin1String("regions")).toArray()) {
        const QJsonObject region = value.toObject();
        const QString code = region.value(QLatin1String("code")).toString();
        lists.lists_[int(TList::Region)].append(
            {code, region.value(QLatin1String("label")).toString(), {}});
        lists.lists_[int(TList::Department)].append(
            Pairs(region.value(QLatin1String("departements")).toArray(), code));
    }
    lists.lists_[int(TList::Category)] = Pairs(root.value(QLatin1String("categories")).toArray());
    lists.lists_[int(TList::Fuel)] = Pairs(root.value(QLatin1String("fuels")).toArray());
    lists.lists_[int(TList::Gearbox)] = Pairs(root.value(QLatin1String("gearboxes")).toArray());
    return lists;
}

QString TSiteLists::Code(TList list, const QString &codeOrLabel) const
{
    // An empty or unmatchable input gives an empty code without scanning.
    const QString key = NameKey(codeOrLabel);
    if (key.isEmpty())
        return {};
    for (const TSiteChoice &choice : Choices(list)) {
        if (NameKey(choice.Code) == key || NameKey(choice.Label) == key)
            return choice.Code;
    }
    // A one-character key that matched nothing is retried once with a leading '0', so "9" finds
    // "09".
    if (list == TList::Department && key.size() == 1)
        return Code(list, QLatin1Char('0') + key);
    return {};
}

// Label matches the code exactly, without NameKey, and gives empty for a code the list lacks.
QString TSiteLists::Label(TList list, const QString &code) const
{
    for (const TSiteChoice &choice : Choices(list)) {
        if (choice.Code == code)
            return choice.Label;
    }
    return {};
}

QStringList TSiteLists::Labels(TList list) const
{
    QStringList labels;
    for (const TSiteChoice &choice : Choices(list))
        labels.append(choice.Label);
    return labels;
}

const QList<TSiteChoice> &TSiteLists::Choices(TList list) const
{
    return lists_[int(list)];
}

QString TSiteLists::RegionOf(const QString &departmentCode) const
{
    for (const TSiteChoice &choice : Choices(TList::Department)) {
        if (choice.Code == departmentCode)
            return choice.Region;
    }
    return {};
}

// Labels of the departments whose Region equals regionCode, in the list's order; ReadLocation
// joins them into its message about a department outside its region.
QStringList TSiteLists::DepartmentLabels(const QString &regionCode) const
{
    QStringList labels;
    for (const TSiteChoice &choice : Choices(TList::Department)) {
        if (choice.Region == regionCode)
            labels.append(choice.Label);
    }
    return labels;
}
