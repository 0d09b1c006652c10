#pragma once
// The cart of a published presentation: the add-to-cart style choices, the
// payment settings, the cart folder with its settings script, language script,
// manage-cart and checkout pages.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zk::publishing {

class PublishRun;
struct PublishingHooks;

// The style selects of a product's add-to-cart form; "" when it has none.
// pageType 0: listing page (listing value font), else detail page.
QString styleInfo(PublishRun& run, const QString& pictId, int pageType);
// Fills run.state().Payment (and CheckoutMode) from the options and gateways.
void LoadPaymentProcessor(PublishRun& run);
void manageCart(PublishRun& run);
void checkoutPage(PublishRun& run);
// Writes the cart folder; false when nothing was written (no engine text or
// no cart settings row).
bool shoppingCart(PublishRun& run);

// The settings block at the head of nopcart.js (exposed for tests).
struct CartSettingsInput {
    QString currency;
    bool displayNotice = false, shippingColumn = false, shippingRow = false, taxRow = false;
    QVariant taxRate;            // per cent as stored (Null = 0)
    QVariant taxablePrompt, nonTaxablePrompt;
    QVariant minimumOrder;       // Null = 0
    QString taxPromptCaption, minimumOrderPromptCaption;
    QString paymentProcessCode;
    // The marks the cart shows amounts with: those of the pages of the run.
    QString decimalMark = QStringLiteral(".");
    QString groupMark = QStringLiteral(",");
};
// The block and the log lines it gives (a refused tax rate).
QString CartSettingsBlock(const CartSettingsInput& in, QStringList* log = nullptr);

// Installs the caption, cart and document builders into the run's hooks.
void InstallCartAndDocumentBuilders(PublishingHooks& hooks);

}  // namespace zk::publishing
