// Worker threads that are all there before any work needs them.
//
// A thread that cannot be made (no memory for its stack, when memory is
// short) must never leave the program waiting or ended:
//  * a task handed to a QThreadPool that needs a new thread for it is lost
//    when the thread cannot be made: Qt prints "QThread::start: Thread
//    creation error" and whoever waits for the task waits for ever. Qt's
//    own image code hands its work to the global pool and waits for it
//    (QImage::scaled, transformed, smoothScaled, large convertToFormat, the
//    fills and blends of QPainter on images of more than a few rows);
//  * the OpenMP runtime ends the process ("libgomp: Thread creation
//    failed") when it cannot make the threads of a parallel region.
// So the threads are made once, as a program or tool starts and memory is
// there, and kept for its life: no task or region waits for a thread to be
// made later. The programs and tools do it through StartWorkerThreads in
// RunGuardedMain and GuardedApplication; a pool of their own is started
// with StartPoolThreads where it is made.
#pragma once

class QThreadPool;

namespace platform {

// Makes all pool.maxThreadCount() threads of the pool now and lets none of
// them expire. A thread the system refuses is left out; the pool works on
// with those it has.
void StartPoolThreads(QThreadPool& pool);

// The threads of the calling thread's OpenMP parallel regions, and
// StartPoolThreads on QThreadPool::globalInstance(), the pool of Qt's image
// and painting code. Called on the main thread.
void StartWorkerThreads();

}  // namespace platform
