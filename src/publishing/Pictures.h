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
// `progress` is called on the calling thread with the number of jobs done in
// order (1, 2, ...), each as soon as it and every job before it finished.
void RunPictureJobs(PublishRun& run, std::vector<std::function<void()>>& jobs,
                    const std::function<void(int done)>& progress = {});

// File names written by the picture steps and linked by the pages:
// th_<safe id>.<ext> (jpg unless a special thumbnail keeps its own extension,
// always lower case) and the reduced full-size picture <safe id>.jpg.
QString SafeProductId(const QString& idPict);
QString ThumbFileName(const QString& idPict, const QString& extension = QString());
QString ReducedPictureName(const QString& idPict);

}  // namespace zk::publishing
