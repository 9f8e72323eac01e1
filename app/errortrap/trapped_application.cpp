#include "app/errortrap/trapped_application.h"

#include "engine/errortrap/error_taker_barrier.h"

namespace trk {

bool TrappedApplication::notify(QObject* receiver, QEvent* event)
{
    ErrorTakerBarrier outsideTheCaller;
    return QApplication::notify(receiver, event);
}

}  // namespace trk
