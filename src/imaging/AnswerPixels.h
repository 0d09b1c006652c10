#pragma once
// The pixels of a picture worker's answer read out of its sealed memory file
// into the program's own memory.
//
// A mapping of the memory file for each small picture costs more than a copy:
// its pages are faulted in one by one, and its end has every core that runs a
// thread of the program flush its view of the program's memory. A copy into
// memory the allocator has just handed back to the system (the threads that
// read answers are not the ones that let the pictures go, so their memory is
// given back as the pictures go) pays those faults as well: the memory of
// small pictures is kept for the next ones, up to a bound.
#include <QImage>
#include <QtGlobal>

namespace AnswerPixels {

// The memory kept for small pictures once they are let go, at most.
inline constexpr qint64 kKeptBytes = 16 << 20;

// The picture of `width` x `height` pixels in `format` whose rows,
// `bytesPerLine` bytes each, are at `offset` of the memory file `fd`; a null
// picture when they cannot all be read (the caller has checked the sizes
// against the file).
QImage Read(int fd, qint64 offset, int width, int height, qint64 bytesPerLine, QImage::Format format);

// The bytes kept now for the next small pictures, for tests and measures.
qint64 KeptBytes();

}  // namespace AnswerPixels
