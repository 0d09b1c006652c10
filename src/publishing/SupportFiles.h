#pragma once
// Support files of the published features (program folder/jsfiles) and the
// clean-up of empty feature folders at the end of a run.
namespace zk::publishing {

class PublishRun;

// Logs missing support files, switches off features whose files are missing
// (database and the run's settings row), sets CheckoutMode/CheckoutScriptUrl.
// True when nothing was missing.
bool chkFileIntegrity(PublishRun& run);
// Removes the feature folders of product_page that stayed empty.
void removeEmptyfolder(PublishRun& run);

}  // namespace zk::publishing
