#pragma once
// The chain of modal windows: each window run with exec() is in front of the
// one that opened it, and only the innermost takes input; Qt hands the keys
// the window manager gives a window below it to the innermost. Qt keeps the
// chain, but loses a window from it when the window's native window is made
// again while it is on show (a window that gains its first page view does
// this): the window below it would take input again, and be given the keys.
// The keeper, installed when the application starts, puts such a window back
// in front.
class QWidget;

namespace zk {

// Installs the keeper on the application (done at start; more calls do nothing).
void KeepModalChain();

// The window in front of the modal chain: the innermost modal window on
// show, or nullptr when none is.
QWidget* ModalFront();

}  // namespace zk
