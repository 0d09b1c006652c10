/*
 * Answers questions about prints under way by asking the one shared PrintDesk.
 */
#include "outsidepage/PrintDesk.h"

bool PrintAwaitsRenderer(qint64 pid, quint64 started)
{
    return PrintDesk::instance().awaits(pid, started);
}

namespace OutsidePage {

int PagesPrinting()
{
    return PrintDesk::instance().takenUp();
}

}  // namespace OutsidePage
