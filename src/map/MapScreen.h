#pragma once
// What the map needs of the farm screen: its pop-ups and bars, the crystal
// confirmation, the payment display, the error display and the toast. The map
// layer sits below the screens, so the farm screen installs an implementation
// at start-up (SetMapScreen); until then every call does the neutral thing
// (nothing is open, nothing is shown, a confirmation confirms at once).
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "data/records/Property.h"
#include "platform/engine/Math.h"

namespace Tarvel::Map {

// The kinds of dialog the map treats apart when one opens.
enum class DialogKind { Other, ChallengeUp, Confirm };

class MapScreen {
  public:
    virtual ~MapScreen() = default;
    // A board, the wagon view or a dialog is open.
    virtual bool IsMapAction() { return false; }
    // Closes the farm screen's pop-ups.
    virtual void Close() {}
    // Closes the build menu, the production balloons, the move bar.
    virtual void CloseNav() {}
    virtual void CloseBalloon() {}
    virtual void CloseMoved() {}
    // Shows a short message at a viewport point.
    virtual void ShowToast(const std::string& text, platform::engine::Vector3 viewport) {
        (void)text;
        (void)viewport;
    }
    // Asks for the crystal confirmation of a price; runs one of the actions.
    virtual void GemUseCall(std::int64_t gem, std::function<void()> ok,
                            std::function<void()> cancel) {
        (void)gem;
        (void)cancel;
        ok();
    }
    // Shows what was paid at a screen point.
    virtual void CreateCostUI(const ::Data::CostResult& cost, platform::engine::Vector3 screen) {
        (void)cost;
        (void)screen;
    }
    // The current screen's error display.
    virtual void ShowError(std::exception_ptr error) { (void)error; }
};

// The installed screen; a neutral one until the farm screen installs its own.
MapScreen& Screen();
// Installs the farm screen's implementation; null puts the neutral one back.
void SetMapScreen(std::shared_ptr<MapScreen> screen);

// How the map plays a sound effect (the audio manager by default; tests
// record).
using SoundPlayer = std::function<void(const std::string& name)>;
void PlaySE(const std::string& name);
SoundPlayer SetSoundPlayer(SoundPlayer player);

}  // namespace Tarvel::Map
