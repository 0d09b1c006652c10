#pragma once
#include <QString>

namespace zk::publishing {

// The number of information rows of a thumbnail cell of the presentation.
int getDisplayInfoCount(const QString& projectId);

}  // namespace zk::publishing
