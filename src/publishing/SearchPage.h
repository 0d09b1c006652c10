#pragma once
// The search of a published presentation: the index script jse_search.js (one
// row per product, then the engine), the form handler jse_form.js, form.html,
// results.html and, without product pages, the contact page productinfo.htm.
//
// Index rows are strings of the script: every part is built from cleaned or
// escaped values (names and codes through makeKeyString, captions and the
// currency escaped, links only when SafeUrl allows them), so a row can carry
// neither markup of its own nor a break of the script string.
#include "publishing/PublishingHooks.h"

#include <QString>
#include <QStringList>

namespace zk { class Recordset; }

namespace zk::publishing {

class PublishRun;

// The product query of the run's presentation without its order: the
// catalogTypesql builder when installed, else the presentation's included,
// unflagged products.
SqlText ProductQuery(PublishRun& run);

// The search step: writes the files (form.html only with `makeSpg`).
void SearchPage(PublishRun& run, bool makeSpg);

// Display text "^" link (picture false) or the picture cell (picture true) of
// the product at the recordset's current row.
QString makeDisplayStr(PublishRun& run, const zk::Recordset& rs, bool picture);
// The key text of the product at the recordset's current row.
QString makeKeyStr(PublishRun& run, const zk::Recordset& rs);

}  // namespace zk::publishing
