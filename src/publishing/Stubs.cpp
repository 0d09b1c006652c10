// Temporary bodies, replaced one file at a time.
#include "publishing/Navigation.h"
#include "publishing/PageFrame.h"
#include "publishing/PageScripts.h"
#include "publishing/PageStyles.h"
#include "publishing/Pictures.h"
#include "publishing/ProductRules.h"
#include "publishing/SupportFiles.h"

namespace zk::publishing {
// The bodies here do no work: the void steps leave the run as it was, and a caller can go through
// its sequence of steps without effect.
void updateIncludeitem(PublishRun&) {}
void ValidateThumbnails(PublishRun&) {}
void setRules(PublishRun&) {}
// True with nothing checked, so a caller that stops on false goes on.
bool chkValidimgcount(PublishRun&) { return true; }
void CopyFullSizeGraphics(PublishRun&) {}
void CreateThumbnails(PublishRun&, int, const QString&) {}
bool chkFileIntegrity(PublishRun&) { return true; }
void removeEmptyfolder(PublishRun&) {}
void AssignFFormatVal(PublishRun&) {}
void makeCSS(PublishRun&) {}
// An empty string adds nothing when a caller joins it into a page, so the text makers can be
// called before they produce text.
QString fullpgContentCSS(PublishRun&, int) { return {}; }
void makeHeaderPage(PublishRun&) {}
void pageFooter(PublishRun&) {}
QString collectionsubnavigation(PublishRun&, bool) { return {}; }
QString MakeNavigationMenu(PublishRun&, bool) { return {}; }
QString additionalTreelinks(PublishRun&, bool, bool) { return {}; }
void BuildListingPageNames(PublishRun&) {}
QString RightClickScript(PublishRun&) { return {}; }
QString languageTranslation(PublishRun&) { return {}; }
void currencysymbol(PublishRun&, int) {}
}  // namespace zk::publishing
