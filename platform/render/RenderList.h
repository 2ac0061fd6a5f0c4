#pragma once
// One frame's render list and the back-end that builds it.
//
// Drawables (components that show something) register with the RenderServer
// while they are enabled. After the engine's end-of-frame destruction the
// server clears the list and asks every registered drawable, in registration
// order, to Submit its items. The list holds only shared data (textures, mesh
// data, text layouts), never the components, so it stays valid until the next
// build. Cameras then draw it (Rasterizer.h, Capture.h).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/render/Draw.h"
#include "platform/render/View.h"

namespace platform::render {

class RenderList {
  public:
    void Clear();

    // Adds a clip and returns its index for DrawItem::clip.
    std::int32_t AddClip(const ClipRect& clip);
    void Add(DrawItem item);
    void AddGui(GuiItem item);

    const std::vector<DrawItem>& Items() const { return items_; }
    const std::vector<ClipRect>& Clips() const { return clips_; }
    const std::vector<GuiItem>& GuiItems() const { return gui_; }

    // Indices of the items a camera with that culling mask draws in one pass,
    // in drawing order (sort key, then order of addition).
    std::vector<std::size_t> Sorted(Pass pass, std::uint32_t cullingMask) const;
    // Gui items in drawing order (higher gui depth first, then order of addition).
    std::vector<std::size_t> SortedGui() const;

  private:
    std::vector<DrawItem> items_;
    std::vector<ClipRect> clips_;
    std::vector<GuiItem> gui_;
};

// Anything that submits draw items each frame. Register it in OnEnable and
// unregister it in OnDisable (render::Renderer does both).
class Drawable {
  public:
    virtual ~Drawable();
    virtual void Submit(RenderList& list) = 0;
    // Drawables that want to know whether a camera sees them return true; after
    // each build they hear whether any item they submitted lies, by its
    // bounds, inside the viewport of a view that draws its pass and layer.
    virtual bool WantsVisibility() const { return false; }
    virtual void OnVisibilityChecked(bool /*visible*/) {}
    // Whether OnVisibilityChecked(visible) would change anything now. A build
    // that leaves most of its list to a reader (RenderServer::BuildWhenRead)
    // builds the whole list before such a handler runs.
    virtual bool VisibilityWouldChange(bool /*visible*/) const { return true; }
};

// Named sorting layers in drawing order; "Default" is value 0 and always there.
// Layers defined later draw later. An unknown name reads as "Default".
class SortingLayers {
  public:
    // Replaces the list after "Default" (names in drawing order).
    static void Define(const std::vector<std::string>& names);
    static std::int32_t Value(const std::string& name);
    static std::string Name(std::int32_t value);
    static void Reset();
};

class RenderServer {
  public:
    static void Register(Drawable* drawable);
    // Safe to call for one that is not registered, also during Build.
    static void Unregister(Drawable* drawable);
    static bool IsRegistered(const Drawable* drawable);

    // Rebuilds the list from every registered drawable; what a Submit throws is
    // logged and the build goes on. Runs after each engine frame once Install()
    // was called.
    static void Build();
    // The list of the last build (built whole first when the frame end left
    // it to its reader).
    static const RenderList& List();
    // With true, the frame end builds only what the frame itself needs: the
    // items of the drawables that want visibility, whose handlers run as
    // before. The whole list waits until List() is read, and is then built
    // from the state the frame left; a frame whose visibility handlers would
    // change something builds it whole before they run. For a host that does
    // not draw every frame and reads the list before it changes anything (or
    // calls Build() again). False, the default, builds it whole at every
    // frame end.
    static void BuildWhenRead(bool wait);
    // Frame number of the last build (Engine::FrameCount then), -1 before any.
    static std::int64_t BuiltFrame();
    // While the drawables submit their items: a number of that build, new for
    // each build (a drawable may keep lookups for the build's length); 0
    // outside the submits.
    static std::int64_t SubmittingBuild();

    // Hooks the frame end: a build, then every camera with a render texture
    // draws into it (a render texture shows what its camera drew last).
    // Idempotent.
    static void Install();

    // The cameras: a source gives the views to draw, in any order (they are
    // sorted by depth). Without one, the engine's registered cameras.
    using ViewSource = std::function<std::vector<View>()>;
    static void SetViewSource(ViewSource source);
    static std::vector<View> Views();

    // The colour overlay the camera fade sets: a full-screen rectangle (from
    // -10, -10 to the screen size + 10) in that colour at the gui depth, added
    // to every build while set; alpha 0 or less draws nothing.
    static void SetFadeOverlay(engine::Color color, std::int32_t guiDepth = -1000);
    static void ClearFadeOverlay();
    static std::optional<engine::Color> FadeOverlay();

    // Tests: unregisters everything, forgets the list, the view source, the
    // overlay and the converted textures, defines no sorting layers and
    // builds whole lists at the frame end again.
    static void Reset();
    // At process exit (tests): Reset, releases the default font and cairo's
    // static caches, so that the leak checker sees nothing left. Fonts still
    // held elsewhere end when their last holder lets go.
    static void Shutdown();
};

}  // namespace platform::render
