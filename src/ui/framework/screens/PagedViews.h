#pragma once
// Views shown a page at a time: the banner strip of one banner category, a grid
// paged by whole cells through a spring, and the event explanation pages.
#include <cstdint>
#include <vector>

#include "data/records/ServerPayload.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "ui/framework/BaseDialog.h"

namespace Tarvel::UI {

namespace Cells {

class Banner : public platform::engine::Component {
  public:
    ::Data::BannerCategory category = ::Data::BannerCategory::Home;
    void ReadProperties(const nlohmann::json& properties) override;
    std::int32_t PageCount() const { return pages_; }
    void Prev();
    void Next();
    // What a tap on a page of this strip opens: the mailbox tab, none for
    // the shop strip.
    static std::optional<std::int32_t> TabOf(::Data::BannerCategory category);

  protected:
    void OnStart() override;

  private:
    void RefreshDots();
    std::int32_t pages_ = 0;
};

}  // namespace Cells

class PageFlicker : public platform::engine::Component {
  public:
    float pageSize = 0;
    std::int32_t pageNum = 0;
    std::int32_t pageMax = 0;

    void RightPage() { addPage(1); }
    void LeftPage() { addPage(-1); }
    void addPage(std::int32_t i);
    void setPage(std::int32_t num);
    void setPage1() { setPage(1); }
    void setPage2() { setPage(2); }
    void setPage3() { setPage(3); }
    void setPage4() { setPage(4); }
    void setPage5() { setPage(5); }
    void setPage6() { setPage(6); }
    void setPage7() { setPage(7); }
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnStart() override;
};

class EventTutorialDialog : public BaseDialog {
  public:
    ShowStream Open(ShowKind kind = ShowKind::Scale, const UI::Parameter& parameter = {}) override;
    const std::vector<platform::engine::Ref<platform::engine::SceneObject>>& Pages() const {
        return dialogs;
    }

  protected:
    void init() override;

  private:
    std::vector<platform::engine::Ref<platform::engine::SceneObject>> dialogs;
};

void RegisterPagedViews();

}  // namespace Tarvel::UI
