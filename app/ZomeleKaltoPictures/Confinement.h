#pragma once
// The worker program's confinement: the filter and the file functions that
// answer the request's file by its name (see imaging/WorkerSandbox.h).

// Enters the worker's namespaces (unless `namespacesNow` is false: a starter,
// whose forked workers enter theirs) and hands the confinement to the
// serving loop; called first, while the worker has one thread.
void InstallConfinement(bool namespacesNow = true);

// Has the worker take `refuse` before it enters its namespaces: when it
// answers true, the worker runs as on a system that refuses them. (For the
// suite's worker; the helper program sets none.)
void SetNamespaceRefusal(bool (*refuse)());
