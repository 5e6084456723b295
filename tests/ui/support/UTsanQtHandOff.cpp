// Built with ThreadSanitizer only. Qt is not instrumented, so ThreadSanitizer cannot see the
// ordering Qt's own locks give two hand-overs between threads: a call handed to another
// thread with QMetaObject::invokeMethod (queued, or blocking until it has run), and a
// QThread that has finished before wait() returns. Every such hand-over would look like a
// race. The definitions below take the place of Qt's for the code of the window tests, tell
// ThreadSanitizer about exactly that ordering, and hand on to Qt's own. No access is hidden:
// a race around a hand-over is still reported.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

#include <QObject>
#include <QThread>
#include <QVariant>
#include <memory>

namespace {

// The caller's slot object, and when it has run.
class THandedOverSlot : public QtPrivate::QSlotObjectBase {
public:
    THandedOverSlot(QtPrivate::QSlotObjectBase* inner, std::shared_ptr<char> order)
        : QSlotObjectBase(&Impl), Inner(inner), Order(std::move(order)) {}

private:
    // Qt hands the slot object over with its own, unseen ordering: each side first takes
    // the ordering the caller gave at the object's address.
    static void Impl(int which, QSlotObjectBase* self, QObject* receiver, void** args,
                     bool* ret) {
        __tsan_acquire(self);
        auto* slot = static_cast<THandedOverSlot*>(self);
        switch (which) {
            case Destroy:
                slot->Inner->destroyIfLastRef();
                delete slot;
                break;
            case Call:
                slot->Inner->call(receiver, args);
                __tsan_release(slot->Order.get());
                __tsan_release(self);  // for Qt's side, which may destroy it on the caller's
                break;
            case Compare:
                *ret = false;
                break;
        }
    }

    QtPrivate::QSlotObjectBase* Inner;
    std::shared_ptr<char> Order;  // released once the call has run; the caller keeps it too
};

}  // namespace

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot,
                                   Qt::ConnectionType type, void* ret) {
    using TInvoke = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const auto qtInvoke = reinterpret_cast<TInvoke>(dlsym(
        RTLD_NEXT,
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14"
        "ConnectionTypeEPv"));
    auto order = std::make_shared<char>();
    auto* handedOver = new THandedOverSlot(slot, order);
    __tsan_release(handedOver);
    bool invoked = qtInvoke(object, handedOver, type, ret);
    // A blocking call has run when Qt returns; the caller of any other goes on unordered.
    if (type == Qt::BlockingQueuedConnection) __tsan_acquire(order.get());
    return invoked;
}

// A thread Qt has finished is waited for through Qt's own locks: what the thread did comes
// before wait() returning, which ThreadSanitizer learns from the thread's finished signal,
// sent on the thread itself as its last act.
void QThread::start(Priority priority) {
    using TStart = void (*)(QThread*, Priority);
    static const auto qtStart =
        reinterpret_cast<TStart>(dlsym(RTLD_NEXT, "_ZN7QThread5startENS_8PriorityE"));
    if (!property("vellmarTsanOrdered").toBool()) {
        setProperty("vellmarTsanOrdered", true);
        connect(this, &QThread::finished, this, [this] { __tsan_release(this); },
                Qt::DirectConnection);
    }
    qtStart(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline) {
    using TWait = bool (*)(QThread*, QDeadlineTimer);
    static const auto qtWait =
        reinterpret_cast<TWait>(dlsym(RTLD_NEXT, "_ZN7QThread4waitE14QDeadlineTimer"));
    bool ended = qtWait(this, deadline);
    if (ended) __tsan_acquire(this);
    return ended;
}

#endif
#endif
