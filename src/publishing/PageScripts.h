#pragma once
// Page scripts and value helpers of the published pages. Those the campaign
// publisher also uses run without a window.
#include <QString>

namespace zk::publishing {

class PublishRun;

QString SetAltValue(PublishRun& run, const QString& settingValue, const QString& productId);
QString putLogoImg(PublishRun& run, int pagetype);
QString visittrackingservice(PublishRun& run);
QString RightClickScript(PublishRun& run);
QString makeScriptStr(PublishRun& run);
QString languageTranslation(PublishRun& run);
void currencysymbol(PublishRun& run, int kind);
QString weightSymbol(PublishRun& run, int unitId);

}  // namespace zk::publishing
