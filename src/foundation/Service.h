#pragma once
// One installed implementation of an interface that a lower layer declares and
// a higher layer provides at start-up (the way the rules reach the application
// core and the serialiser without linking them).
//
//   static ServiceSlot<CoreServices> slot("application core services");
//   slot.Install(std::make_shared<MasterDataServices>());
//   slot.Get()->LoadLevel();    // NotSupportedException while none is installed
//
// Get hands out a shared pointer, so a replacement while a call runs never
// frees the implementation under it.
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/base/Errors.h"

namespace Tarvel {

template <class I>
class ServiceSlot {
  public:
    explicit ServiceSlot(const char* name) : name_(name) {}

    std::shared_ptr<const I> Get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!current_) throw platform::NotSupportedException(std::string(name_) + " not installed");
        return current_;
    }
    // The installed service, or null while none is.
    std::shared_ptr<const I> TryGet() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return current_;
    }
    // Installs next (null removes the one installed); returns the one before.
    std::shared_ptr<const I> Install(std::shared_ptr<const I> next) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::exchange(current_, std::move(next));
    }

  private:
    const char* name_;
    mutable std::mutex mutex_;
    std::shared_ptr<const I> current_;
};

}  // namespace Tarvel
