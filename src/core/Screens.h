#pragma once
// What the application core needs of the screens, which live in a higher layer:
// the current screen, its error display, its loading overlay and its showing and
// hiding. The screen framework installs the provider at start-up; until then (and
// whenever no screen exists, as in the middle of a scene change) Current() is
// null and the core waits or does without.
#include <exception>
#include <functional>
#include <memory>

#include "platform/rx/Observable.h"

namespace Tarvel {

// A progress receiver: a fraction from 0 to 1, reported on the main thread.
using Progress = std::function<void(float)>;

class IScreen {
  public:
    virtual ~IScreen() = default;
    // Shows (true: makes it the current screen) or hides the screen.
    virtual void SetActive(bool active) = 0;
    // Deactivates the screen's scene object without telling the screen.
    virtual void HideObject() = 0;
    // The central error display, with no submit or close action.
    virtual void ShowError(std::exception_ptr error) = 0;
    // Shows the loading overlay fed by the progress stream; the returned action
    // removes it.
    virtual std::function<void()> ShowLoadingOverlay(platform::rx::Observable<float> progress) = 0;
};

class Screens {
  public:
    using Provider = std::function<std::shared_ptr<IScreen>()>;
    // Installs the provider of the current screen; returns the previous one.
    static Provider SetCurrentProvider(Provider provider);
    // The current screen, or null.
    static std::shared_ptr<IScreen> Current();
};

}  // namespace Tarvel
