#pragma once
// The hourglass: an override cursor that is always taken back, also when the
// procedure leaves by an exception. Guards nest.
//
//     zk::WaitCursor wait;      // hourglass until the end of the scope
//     ...
//     wait.restore();           // or earlier
namespace zk {

class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
    // Takes the hourglass back now (once).
    void restore();

    // Number of hourglasses in force (tests).
    static int depth();

private:
    bool m_active = false;
};

}  // namespace zk
