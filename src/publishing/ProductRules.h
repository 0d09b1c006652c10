#pragma once
// Per-run product rules: which products take part in a run, whether their
// pictures can be used, where their thumbnails, pictures and detail pages come
// from. They write the per-run columns of Images (includeimage, validimage,
// Thumbrule, Imagerule, fullpglink, fullpgpath) and the Flag mark of
// tblPictures; each rule step is one transaction.
#include <QString>

namespace zk::publishing {

class PublishRun;

void updateIncludeitem(PublishRun& run);
void ValidateThumbnails(PublishRun& run);
// FunSetPeramittersThumb, SetFullPageLinkRules and setFinalrule, in this order.
void setRules(PublishRun& run);
void FunSetPeramittersThumb(PublishRun& run, const QString& projectId);
void SetFullPageLinkRules(PublishRun& run, const QString& projectId);
void setFinalrule(PublishRun& run);
// True when at least one included, unmarked product is left.
bool chkValidimgcount(PublishRun& run);

// Own-page fallback of one product: 1 own page, 0 no link and unusable, 2 no
// link. `webRuleCode` is FunchkWebrRules' code (used when imgsPickFrom is not 0).
int funFullpageSystemfollowlink(int imgsPickFrom, bool ownLoadable, int webRuleCode);
// The final mark: true usable, false unusable; `unchanged` when the rule
// leaves the mark as it is.
bool FinalRuleUsable(int thumbRule, int fullpgLink, int imageRule, bool validImage, bool& unchanged);
// 0 go on, 1 use the own file, 4 mark unusable (asks the missing-address
// question once per run).
int FunchkWebrRules(PublishRun& run, const QString& webAddress, const QString& ownPicturePath);


}  // namespace zk::publishing
