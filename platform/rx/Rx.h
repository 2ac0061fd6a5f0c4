#pragma once
// The whole reactive layer: disposables, observers, observables and operators,
// subjects, schedulers, the main-thread dispatcher and the time sources.
#include "platform/rx/Dispatcher.h"
#include "platform/rx/Disposable.h"
#include "platform/rx/ErrorSink.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Observer.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Subject.h"
#include "platform/rx/Time.h"
#include "platform/rx/Unit.h"
