#pragma once
// The enquiry page and the document pages (offer, order) of a published
// presentation.
namespace zk::publishing {

class PublishRun;

// product_page/enquiry.htm: the visitor's details and one feedback row per
// product, mailed to the presentation's address.
void responseSheet(PublishRun& run);
// eoffer.htm / eorder.htm in the presentation folder: the document of an
// offer (kind 2) or order (kind 3) presentation.
void eOffer(PublishRun& run);
void eOrder(PublishRun& run);

}  // namespace zk::publishing
