#pragma once
// The checks a publishing run makes of an output folder that exists already.
#include <QString>

namespace zk::publishing {

// An output folder written into again. A folder inside it that is a symbolic
// link to a folder, or a link that points to nothing, ends the run (throws
// zk::AppError naming it): the run writes only inside its own output, and a
// link the user placed there stays as it is, as does what it points to. The part files left by writes that
// never finished (their process has ended) go, so they are not published
// with the site.
void PrepareExistingOutput(const QString& output);

}  // namespace zk::publishing
