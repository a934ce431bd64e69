#pragma once

// Background jobs of the window and its preview: one detached thread each,
// so that none keeps the program alive, and a cancel flag of its own that
// closing the window can set.

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <variant>

namespace orvessa {

// What a worker hands back: its result, or the text of its failure.
template <class T>
using Outcome = std::variant<T, std::string>;

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

namespace worker {

// Threads of the whole process that have not finished.
int running();
// Sets every running worker's flag and waits up to timeout, without an
// event loop; true when none runs any more.
bool stop_all(std::chrono::milliseconds timeout);

// The bookkeeping of start(): a worker is counted from before its thread
// starts until after its outcome was posted, and its flag is known while
// its job runs.
void enlist(const CancelFlag &cancel);
void job_done(const CancelFlag &cancel);
void count_out();

template <class T>
Outcome<T> guarded(auto &&work)
{
    try {
        return work();
    } catch (const std::exception &e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("error desconocido");
    }
}

// Runs fn(target) on the GUI thread later, from any thread, if target is
// still alive then.
template <class Target, class Fn>
void post(const QPointer<Target> &guard, Fn fn)
{
    if (QCoreApplication *loop = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            loop,
            [guard, fn = std::move(fn)] {
                if (guard)
                    fn(*guard);
            },
            Qt::QueuedConnection);
    }
}

// Runs job(cancel) on its own thread and deliver(target, outcome) on the
// GUI thread. The thread holds no pointer to target: the outcome is posted
// to the application object, and there the guard tells whether target is
// still alive to take it.
template <class Target, class Job, class Deliver>
void start(Target *target, CancelFlag cancel, Job job, Deliver deliver)
{
    QPointer<Target> guard(target);
    enlist(cancel);
    std::thread([guard, cancel, job = std::move(job), deliver = std::move(deliver)] {
        auto outcome = job(cancel.get());
        job_done(cancel);
        if (QCoreApplication *loop = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(
                loop,
                [guard, outcome = std::move(outcome), deliver] {
                    if (guard)
                        deliver(*guard, outcome);
                },
                Qt::QueuedConnection);
        }
        count_out();
    }).detach();
}

} // namespace worker

} // namespace orvessa
