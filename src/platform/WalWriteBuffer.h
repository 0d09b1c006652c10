#pragma once
// Coalesced writes to the database log. SQLite writes each logged page with
// two calls (a 24-byte frame header, then the page); a bulk command logs
// thousands of pages, and each call costs a system call. This layer sits
// between SQLite and the operating system's file layer: it gathers the
// appended frames of a log file in memory and writes them in large pieces.
//
// What is gathered reaches the file before anything could depend on it:
// - right after the page of the frame that commits a transaction (before
//   SQLite publishes the commit to other connections);
// - before any read, size query, sync, truncation, file control or close of
//   that log file;
// - before any write that is not an append (it then goes straight through).
// Other files (the database itself, temporary files) are passed through.
//
// InstallWalWriteBuffer() makes the layer the default for every connection
// opened afterwards; calling it again does nothing. Returns false when SQLite
// refused it (the plain file layer then stays in use).
namespace zk {

bool InstallWalWriteBuffer();

}  // namespace zk
