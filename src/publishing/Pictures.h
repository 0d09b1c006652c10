#pragma once
// Full-size pictures and thumbnails of a run. The file work (measuring,
// fitting, encoding, copying) runs on worker threads through RunPictureJobs;
// every database write and every count happens on the run's thread, in
// product order.
#include <QString>

#include <functional>
#include <vector>

namespace zk::publishing {

class PublishRun;

void CopyFullSizeGraphics(PublishRun& run);
void CreateThumbnails(PublishRun& run, int size, const QString& folder);
// 0 fits in maxWidth x maxHeight, 1 larger in a direction, 2 unreadable.
int ImageExceedsSize(const QString& path, int maxWidth, int maxHeight);
// The picture reference of a product's thumbnail on a page in product_page
// (forRootlevel false) or in the presentation folder (true).
QString returnThumbimgpath(PublishRun& run, const QString& Pictureid, bool forRootlevel);

// Runs `jobs` (independent file work) on `threads` workers (0 = the pool's
// choice) while the calling thread keeps yielding through the run; returns
// when all are done. The one place that decides where picture work runs.
void RunPictureJobs(PublishRun& run, std::vector<std::function<void()>>& jobs);

}  // namespace zk::publishing
