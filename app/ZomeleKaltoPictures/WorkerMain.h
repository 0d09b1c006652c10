#pragma once
// The picture worker's start: a starter or a worker serving requests, as the
// arguments the program starts it with say, confined first. The helper
// program's main, and the suite's test worker's.
int RunPictureWorker(int argc, char** argv);
