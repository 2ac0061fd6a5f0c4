#pragma once
// A box that takes touches for its object under the UI camera: centre and size
// in the object's local space (z is kept but not used by 2D hit tests). With
// auto size on, the box follows the rectangle of the widget on the same object.
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/widgets/Clone.h"

namespace platform::widgets {

class BoxCollider : public engine::Component, public Cloneable {
  public:
    engine::Vector3 Center() const { return center_; }
    void SetCenter(engine::Vector3 center) { center_ = center; }
    engine::Vector3 Size() const { return size_; }
    void SetSize(engine::Vector3 size) { size_ = size; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on) { autoSize_ = on; }

    // The box's rectangle in local space (the widget's with auto size).
    engine::Rect LocalRect() const;

    // "center", "size", "autoSize".
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const BoxCollider& o) {
        center_ = o.center_;
        size_ = o.size_;
        autoSize_ = o.autoSize_;
    }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    engine::Vector3 center_{0, 0, 0};
    engine::Vector3 size_{100, 100, 0};
    bool autoSize_ = false;
};

}  // namespace platform::widgets
