#pragma once

#include <QString>

// One entry of a select list of the site: the code the form sends and the
// label its list shows.
struct TSiteChoice {
    QString Code;
    QString Label;
    // A department's region; empty in the other lists.
    QString Region;
};
