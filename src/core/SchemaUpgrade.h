#pragma once
// Versioned schema steps for databases made by older builds.
//
// resources/schema.sql always describes the newest schema and ends by setting
// PRAGMA user_version to the newest step number, so the empty Thumbs.mdb of the
// build needs no step. A data folder made earlier (or a restored backup) opens
// with a lower user_version; UpgradeSchema runs every later step, each in its
// own transaction together with the new user_version, so an interrupted upgrade
// resumes at the step that did not finish.
#include <QString>

namespace zk {
class Connection;

// Number of the newest step (what schema.sql sets as user_version).
int LatestSchemaVersion();
// Brings the open database up to LatestSchemaVersion(). A database newer than
// this build is left alone. Errors reach the caller (the step that failed is
// rolled back).
void UpgradeSchema(Connection& db);
}  // namespace zk
