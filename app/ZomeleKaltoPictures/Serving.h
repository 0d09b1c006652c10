#pragma once
// The worker's side of the picture workers (see imaging/PictureWorkers.h).

namespace PictureWorkers {

// The serving loop of the helper program: argv[1] "--serve", the socket's
// descriptor, the memory limit in bytes and the CPU limit in seconds.
int Serve(int argc, char** argv);
// Has the serving loop hand `hook` each file's descriptor before the file is
// read (the suite's test worker: a test's file may ask it to misbehave); the
// helper program sets none. Set before Serve or ServeStarter.
void SetServingHook(void (*hook)(int fd));

// The helper program as a starter: argv[1] "--starter", the socket's
// descriptor. It loads what decoding needs once and forks each new worker
// from itself (the pool asks it; a few are forked ahead, confined and ready
// for the next asks), reaping them when told; it ends when the program
// closes the socket, and its workers end with it.
int ServeStarter(int argc, char** argv);

}  // namespace PictureWorkers
