/*
 * Provides three paged views: a banner strip with dots and arrows, a page strip moved by a spring,
 * and an explanation dialog that shows one page at a time. The banner strip copies its first page
 * and dot as templates, clears the lists and builds one pair per banner, so page and dot indices
 * agree. Its arrows and dots stay hidden until a later frame finds at least two pages. The page
 * strip derives its x position from page number and cell width. The dialog keeps its pages in
 * child order, and its buttons switch between neighbours by index.
 */
#include "ui/framework/screens/PagedViews.h"

#include <nlohmann/json.hpp>

#include "foundation/Config.h"
#include "foundation/Define.h"
#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/net/Url.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Clone.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Spring.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/TextureWidget.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/DialogParameters.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/ScreenServices.h"

namespace Tarvel::UI {

using platform::engine::Engine;
using platform::engine::Ref;
using platform::engine::SceneObject;
using platform::engine::Vector3;
namespace W = platform::widgets;

namespace {

// Pictures come only over https from the configured content host.
bool IsContentAddress(const std::string& url) {
    const auto target = platform::net::ParseOrigin(url);
    const auto host = platform::net::ParseOrigin(Define::ContentHostBase());
    return target && host && *target == *host && url.rfind("https://", 0) == 0;
}

}  // namespace

namespace Cells {

void Banner::ReadProperties(const nlohmann::json& p) {
    // Without the key the category keeps its earlier value. A number outside the named categories
    // is stored as it is and falls to the default branch of TabOf.
    if (p.is_object() && p.contains("category"))
        category = static_cast<::Data::BannerCategory>(p["category"].get<std::int16_t>());
}

std::optional<std::int32_t> Banner::TabOf(::Data::BannerCategory c) {
    using C = ::Data::BannerCategory;
    using T = MailBoxTabType;
    // No value means that a tap on the page leads nowhere: OnStart adds no click listener for shop
    // banners. Categories not named here open the Event tab.
    switch (c) {
        case C::Home:
            return static_cast<std::int32_t>(T::Info);
        case C::Shop:
            return std::nullopt;
        default:
            return static_cast<std::int32_t>(T::Event);
    }
}

void Banner::RefreshDots() {
    SceneObject* dots = Find(Object(), "Dot");
    auto* sv = Find<W::ScrollView>(Object(), "Scroll");
    if (!dots || !sv) return;
    std::int32_t page = 0;
    // The page lookup can throw; the first dot is then lit instead of the error reaching the
    // scroll callback.
    try {
        page = WidgetEx::CurrentPageIndex(*sv);
    } catch (const std::exception&) {
        page = 0;
    }
    const auto children = dots->Children();
    // Exactly one dot is lit while the page index is within the dots: page 1 of 3 gives img_dotN,
    // img_dotP, img_dotN.
    for (std::size_t i = 0; i < children.size(); ++i)
        if (auto* s = children[i]->GetComponent<W::Sprite>())
            s->SetSpriteName(static_cast<std::int32_t>(i) == page ? "img_dotP" : "img_dotN");
}

void Banner::Prev() {
    auto* sv = Find<W::ScrollView>(Object(), "Scroll");
    auto* grid = Find<W::Grid>(Object(), "Scroll/Grid");
    // Taps are ignored while the strip is still springing, since the current page is not settled
    // until it stops.
    if (!sv || !grid || sv->IsSpringing()) return;
    if (WidgetEx::CurrentPageIndex(*sv) <= 0) return;
    // Moving the content right by one cell brings the page on the left into view: with cells 600
    // wide, +600 goes from page 2 to page 1.
    sv->MoveRelative({grid->CellWidth(), 0, 0});
    RefreshDots();
}

void Banner::Next() {
    auto* sv = Find<W::ScrollView>(Object(), "Scroll");
    auto* grid = Find<W::Grid>(Object(), "Scroll/Grid");
    if (!sv || !grid || sv->IsSpringing()) return;
    // With pages_ at 3 the last index is 2, so a tap there does nothing. With no pages the limit
    // is -1 and any index from 0 up stops here.
    if (WidgetEx::CurrentPageIndex(*sv) >= pages_ - 1) return;
    sv->MoveRelative({-grid->CellWidth(), 0, 0});
    RefreshDots();
}

void Banner::OnStart() {
    SceneObject* prev = Find(Object(), "Panel/Prev");
    SceneObject* next = Find(Object(), "Panel/Next");
    SceneObject* dots = Find(Object(), "Dot");
    SceneObject* grid = Find(Object(), "Scroll/Grid");
    SceneObject* scroll = Find(Object(), "Scroll");
    if (!dots || !grid || !scroll) return;
    SceneObject* dotTpl = nullptr;
    // The search can return a sprite on the dot container itself; copying that would duplicate the
    // whole container, so it is ruled out. Both templates have to be copied before the lists are
    // cleared, because the originals are among the children removed.
    if (auto* s = dots->GetComponentInChildren<W::Sprite>(true); s && &s->Object() != dots)
        dotTpl = W::CloneObject(s->Object(), nullptr);
    SceneObject* pageTpl = nullptr;
    if (auto* t = grid->GetComponentInChildren<W::TextureWidget>(true))
        pageTpl = W::CloneObject(t->Object(), nullptr);
    // Hidden for now; the next-frame callback below shows them again if there is more than one
    // page.
    for (SceneObject* o : {prev, next, dots})
        if (o) o->SetActive(false);
    ClearList(dots);
    ClearList(grid);

    if (auto* sv = scroll->GetComponent<W::ScrollView>())
        platform::engine::AddTo(sv->OnStoppedMoving().Add([this] { RefreshDots(); }), *this);
    // The banner source may not be set, which counts as having no banners.
    auto& list = ScreenServices::Get().Banners;
    const auto banners = list ? list(category) : std::vector<::Data::Banner>{};
    pages_ = 0;
    if (pageTpl && dotTpl) {
        const auto tab = TabOf(category);
        for (const auto& banner : banners) {
            SceneObject* page = W::CloneObject(*pageTpl, grid);
            page->SetActive(true);
            // Counted before the picture is checked: a banner whose address is refused still gets
            // its page and dot, which keeps both lists the same length.
            ++pages_;
            if (tab)
                WidgetEx::AddClickListener(page, [t = *tab] {
                    if (BaseUI* s = BaseUI::Current())
                        if (BaseDialog* d = s->GetDialog("MailboxDialog"))
                            d->Open(ShowKind::Scale, static_cast<MailBoxTabType>(t));
                });
            const std::string url = banner.Url.str();
            if (IsContentAddress(url)) {
                if (auto* tex = page->GetComponent<W::TextureWidget>()) tex->Download(url);
            } else {
                platform::engine::Log::Warning("banner picture outside the content host skipped");
            }
            SceneObject* dot = W::CloneObject(*dotTpl, dots);
            dot->SetActive(true);
        }
    }
    WidgetEx::AddClickListener(prev, [this] { Prev(); });
    WidgetEx::AddClickListener(next, [this] { Next(); });
    // The templates are parentless copies that belong to neither list, so they are destroyed here
    // once the pages and dots have been made from them.
    if (pageTpl) Engine::DestroyImmediate(pageTpl);
    if (dotTpl) Engine::DestroyImmediate(dotTpl);
    // The pages lay out on the next frame and the scroll view returns to the
    // first one a frame later.
    RevealList(grid, ListReveal{.resetScrollAfter = 1, .scroll = scroll});
    Ref<Banner> self = this;
    platform::engine::AddTo(platform::rx::NextFrame().Subscribe([self](platform::rx::Unit) {
        Banner* b = self.Get();
        if (!b) return;
        SceneObject& o = b->Object();
        SceneObject* d = Find(o, "Dot");
        // With one page or none there is nothing to turn to, so the arrows and dots stay hidden.
        if (!d || d->ChildCount() < 2) return;
        for (const char* path : {"Panel/Prev", "Panel/Next", "Dot"}) Show(o, path, true);
        if (auto* layout = d->GetComponent<W::Grid>()) layout->Reposition();
        b->RefreshDots();
    }),
                            *this);
}

}  // namespace Cells

// ---- page flicker -------------------------------------------------------------------

void PageFlicker::ReadProperties(const nlohmann::json& p) {
    if (p.is_object() && p.contains("pageNum")) pageNum = p["pageNum"].get<std::int32_t>();
}

void PageFlicker::OnStart() {
    if (auto* g = Object().GetComponent<W::Grid>()) pageSize = g->CellWidth();
    // Counted once at start; children added later are not within addPage's limit.
    pageMax = static_cast<std::int32_t>(Object().ChildCount());
    auto& t = Object().GetTransform();
    Vector3 p = t.LocalPosition();
    // Pages lie side by side to the right, so the strip moves left: page 2 at a width of 640 puts
    // x at -1280.
    p.x = -(pageSize * static_cast<float>(pageNum));
    t.SetLocalPosition(p);
    auto* spring = Object().GetComponent<W::SpringPosition>();
    if (!spring) spring = Object().AddComponent<W::SpringPosition>();
    Vector3 target = spring->Target();
    // The spring's target is set to the starting place and the spring is switched off, so it does
    // not pull the strip away before addPage gives it a new target.
    target.x = p.x;
    spring->SetTarget(target);
    spring->SetEnabled(false);
}

void PageFlicker::addPage(std::int32_t i) {
    // The argument is a step, not a page number. With three pages, +1 from page 1 gives 2; a
    // further +1 gives 3, which is refused and changes nothing.
    const std::int32_t n = pageNum + i;
    if (n < 0 || n >= pageMax) return;
    pageNum = n;
    auto* spring = Object().GetComponent<W::SpringPosition>();
    if (!spring) spring = Object().AddComponent<W::SpringPosition>();
    Vector3 target = spring->Target();
    // Only the target changes here; the enabled spring carries the strip there, whereas setPage
    // places it at once.
    target.x = -(pageSize * static_cast<float>(pageNum));
    spring->SetTarget(target);
    spring->SetEnabled(true);
}

void PageFlicker::setPage(std::int32_t num) {
    // Callers count from 1 while pageNum counts from 0: setPage(3) stores 2, which at a width of
    // 640 gives x = -1280.
    pageNum = num - 1;
    auto& t = Object().GetTransform();
    Vector3 p = t.LocalPosition();
    p.x = -(pageSize * static_cast<float>(pageNum));
    t.SetLocalPosition(p);
}

// ---- event explanation ----------------------------------------------------------------

void EventTutorialDialog::init() {
    SceneObject* grid = Find(Object(), "Grid");
    if (!grid) return;
    const auto pages = grid->Children();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        SceneObject* page = pages[i];
        // Equals the page's place in dialogs, since each child is appended once in this same
        // order. The button handlers rely on that match to find their neighbours.
        const int index = static_cast<int>(i);
        // The first page has no way back and only the last one closes.
        if (SceneObject* back = FindOptional(*page, "Back"))
            WidgetEx::AddClickListener(back, [this, index] {
                platform::engine::Log::Info("back:" + std::to_string(index));
                if (index > 0) dialogs[static_cast<std::size_t>(index - 1)]->SetActive(true);
                dialogs[static_cast<std::size_t>(index)]->SetActive(false);
            });
        if (SceneObject* next = FindOptional(*page, "Next"))
            WidgetEx::AddClickListener(next, [this, index] {
                platform::engine::Log::Info("next:" + std::to_string(index));
                // The neighbour is looked up at tap time, when dialogs is complete; during this
                // loop the following page has not been added yet.
                if (static_cast<std::size_t>(index) + 1 < dialogs.size())
                    dialogs[static_cast<std::size_t>(index) + 1]->SetActive(true);
                dialogs[static_cast<std::size_t>(index)]->SetActive(false);
            });
        if (SceneObject* close = FindOptional(*page, "Close"))

            WidgetEx::AddClickListener(close, [this] { Close(); });
        page->SetActive(false);
        dialogs.emplace_back(page);
    }
    if (!dialogs.empty()) dialogs.front()->SetActive(true);
}

ShowStream EventTutorialDialog::Open(ShowKind kind, const UI::Parameter&) {
    // Paging leaves a different page active, so each opening goes back to the first one before the
    // dialog shows. Pages are held by reference and may be gone, hence the check on each.
    for (auto& page : dialogs)
        if (SceneObject* p = page.Get()) p->SetActive(false);
    if (!dialogs.empty())
        if (SceneObject* p = dialogs.front().Get()) p->SetActive(true);
    return BaseOpen(kind);
}

void RegisterPagedViews() {
    // The registered name has a prefix that the class name lacks; whatever asks for the component
    // by name must use this exact string.
    platform::engine::ComponentRegistry::Register<Cells::Banner>("Component.Banner");
    platform::engine::ComponentRegistry::Register<PageFlicker>("PageFlicker");
    DialogRegistry::Register<EventTutorialDialog>("EventTutorialDialog");
}

}  // namespace Tarvel::UI
