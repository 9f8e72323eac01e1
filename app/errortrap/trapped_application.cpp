#include "app/errortrap/trapped_application.h"

#include "engine/errortrap/error_taker_barrier.h"

#include <QAbstractEventDispatcher>

#include <atomic>

namespace trk {

TrappedApplication::TrappedApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    // A wait is never nested: each is one aboutToBlock followed by one awake.
    if (QAbstractEventDispatcher* dispatcher = eventDispatcher()) {
        connect(
            dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
            [this] {
                if (takersWhileBlocked_ >= 0)
                    return;
                takersWhileBlocked_ = detail::errorTakers;
                detail::errorTakers = 0;
                std::atomic_signal_fence(std::memory_order_seq_cst);
            },
            Qt::DirectConnection);
        connect(
            dispatcher, &QAbstractEventDispatcher::awake, this,
            [this] {
                if (takersWhileBlocked_ < 0)
                    return;
                std::atomic_signal_fence(std::memory_order_seq_cst);
                detail::errorTakers = takersWhileBlocked_;
                takersWhileBlocked_ = -1;
            },
            Qt::DirectConnection);
    }
}

bool TrappedApplication::notify(QObject* receiver, QEvent* event)
{
    ErrorTakerBarrier outsideTheCaller;
    return QApplication::notify(receiver, event);
}

}  // namespace trk
