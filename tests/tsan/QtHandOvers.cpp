// Only in the ThreadSanitizer build: tells the sanitizer where Qt hands work from one thread to
// another. Qt is not instrumented and its mutexes wait on futexes the sanitizer never sees, so work
// started on a QThreadPool, a pool waited for, and a call queued to another thread's event loop
// would each look like a race between the two sides. These definitions stand in for Qt's own in
// the test programs (the program's definition wins over the library's), mark the hand-over and call
// Qt's. They add no ordering that Qt does not already give.
#include <QMetaObject>
#include <QThreadPool>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}

namespace {

template <class F>
F real(const char* symbol) {
    void* found = dlsym(RTLD_NEXT, symbol);
    if (!found) {
        std::fprintf(stderr, "QtHandOvers: Qt has no %s\n", symbol);
        std::abort();
    }
    return reinterpret_cast<F>(found);
}

// std::function is passed by value, which the ABI turns into the address of the caller's copy.
using Start = void (*)(QThreadPool*, std::function<void()>*, int);
using TryStart = bool (*)(QThreadPool*, std::function<void()>*);
using WaitForDone = bool (*)(QThreadPool*, int);
using InvokeMethodImpl = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);

/// `work` as the pool runs it: it starts after everything its poster did before `post`, and
/// whoever waits for the pool sees all it did. The mark is the job's own address, which the pool
/// thread knows before it reads anything of the job.
struct Job {
    std::function<void()> work;
    QThreadPool* pool;
    void operator()() {
        __tsan_acquire(this);
        work();
        __tsan_release(pool);
    }
    // A job cleared away unrun is let go on the thread that clears the pool.
    ~Job() { __tsan_acquire(this); }
};

struct HandedOver {
    HandedOver(QThreadPool* pool, std::function<void()> work) : run(Job{std::move(work), pool}) {}
    /// Marks the hand-over, once all of it is written. The job is too large to be kept inside
    /// `run`, so its address stays as Qt moves `run` along.
    std::function<void()>* post() {
        __tsan_release(run.target<Job>());
        return &run;
    }
    std::function<void()> run;
};

/// A queued call, marked as sent where it is posted and as received where it runs or is dropped.
class MarkedCall final : public QtPrivate::QSlotObjectBase {
public:
    explicit MarkedCall(QtPrivate::QSlotObjectBase* inner) : QSlotObjectBase(&impl), inner_(inner) { __tsan_release(this); }

private:
    static void impl(int which, QSlotObjectBase* self, QObject* receiver, void** args, bool* ret) {
        auto* call = static_cast<MarkedCall*>(self);
        __tsan_acquire(call);
        switch (which) {
            case Destroy:
                call->inner_->destroyIfLastRef();
                delete call;
                break;
            case Call: call->inner_->call(receiver, args); break;
            case Compare: *ret = call->inner_->compare(args); break;
            default: break;
        }
    }
    QtPrivate::QSlotObjectBase* inner_;
};

}  // namespace

void QThreadPool::start(std::function<void()> functionToRun, int priority) {
    static const auto qt = real<Start>("_ZN11QThreadPool5startESt8functionIFvvEEi");
    HandedOver work(this, std::move(functionToRun));
    qt(this, work.post(), priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun) {
    static const auto qt = real<TryStart>("_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    HandedOver work(this, std::move(functionToRun));
    return qt(this, work.post());
}

bool QThreadPool::waitForDone(int msecs) {
    static const auto qt = real<WaitForDone>("_ZN11QThreadPool11waitForDoneEi");
    const bool done = qt(this, msecs);
    __tsan_acquire(this);
    return done;
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type, void* ret) {
    static const auto qt = real<InvokeMethodImpl>("_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    return qt(object, new MarkedCall(slot), type, ret);
}
