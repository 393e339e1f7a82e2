#pragma once

#include "stock/sitechoice.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The tool's own copy of the site's select lists (regions and their
// departments, categories, fuels, gearboxes), compiled in from
// stock/sitelists.json, the file the practice site builds in as its
// site/choices.json.
class TSiteLists {
public:
    enum class TList { Region, Department, Category, Fuel, Gearbox };

    // The compiled-in lists.
    static const TSiteLists &Builtin();
    // The lists of a JSON text laid out as sitelists.json; empty lists when
    // the text is not such a JSON object.
    static TSiteLists FromJson(const QByteArray &json);

    // The code of a list's entry given by its code or by its label, without
    // regard to case or accents ("electrique" gives "4"); empty when it is
    // neither. A department's code may lose its leading zero ("9" for "09"),
    // as spreadsheets take it for a number.
    QString Code(TList list, const QString &codeOrLabel) const;
    QString Label(TList list, const QString &code) const;
    QStringList Labels(TList list) const;
    const QList<TSiteChoice> &Choices(TList list) const;

    // The region a department belongs to, or empty.
    QString RegionOf(const QString &departmentCode) const;
    QStringList DepartmentLabels(const QString &regionCode) const;

private:
    QList<TSiteChoice> lists_[5];
};
