#pragma once
// The worker program's confinement: the filter and the file functions that
// answer the request's file by its name (see imaging/WorkerSandbox.h).

// Hands the confinement to the serving loop; called before it starts.
void InstallConfinement();
