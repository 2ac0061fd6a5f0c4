/*
 * Runs the gacha screen from the choice of a tab to the finished draw. OnInit restores the
 * remembered tab, binds the buttons and listens for gem changes to keep the balances current. A
 * draw button calls gachaDialog, which shows the price and installs Submit as the confirm action.
 * Submit sends the request, stores the answer in the static gachaResult and only then opens the
 * reveal scene on top. The tab, the answer and the inventory before the draw are static, so they
 * outlive the screen object.
 */
#include "ui/story/rewards/GachaUI.h"

#include "data/DataExRecords.h"
#include "foundation/Define.h"
#include "foundation/WidgetEx.h"
#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Subject.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Toggle.h"
#include "ui/framework/Find.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/NewMarks.h"
#include "ui/story/rewards/RewardKit.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI {

using platform::engine::SceneObject;
using Type = GachaAnimationRoot::GachaType;
using Category = ::Data::GachaCategory;

namespace {

// Pairs a tab's toggle with the panel it controls, both as paths below the screen object. Labels
// and buttons are reached by appending to the panel path, as in
// "GachaDialog/GachaTypeStory/OneGacha".
struct Tab {
    const char* toggle;
    const char* panel;
};
constexpr Tab kStory{"TagButtons/StoryGacha", "GachaDialog/GachaTypeStory"};
constexpr Tab kDeco{"TagButtons/DecorationGacha", "GachaDialog/GachaTypeDecoration"};
constexpr Tab kLimit{"TagButtons/LimitGacha", "GachaDialog/GachaTypeLimit"};

platform::widgets::Toggle* ToggleAt(SceneObject& root, const char* path) {
    return Find<platform::widgets::Toggle>(root, path);
}

// Without an owner the balance counts as 0, so the confirmation text can still be built.
std::int64_t TotalGem() {
    auto owner = BaseUI::Own();
    return owner ? Rewards::Total(owner->Gem()) : 0;
}

}  // namespace

void GachaUI::SetActive(bool b) {
    BaseUI::SetActive(b);
    if (b) BaseUI::PlayBgm("bg_daily");
}

// With 2000 crystals a cost of 1800 leaves 200; with 150 crystals a cost of 200 would give -50,
// which becomes 0.
std::int64_t GachaUI::num(std::int64_t cost) const {
    const std::int64_t left = TotalGem() - cost;
    return left > 0 ? left : 0;
}

// Writes the same two counts into all three panels, hidden ones included, so changing tabs needs
// no refresh.
void GachaUI::FillBalances() {
    auto owner = BaseUI::Own();
    if (!owner) return;
    const auto gem = owner->Gem();
    for (const Tab& t : {kStory, kDeco, kLimit}) {
        const std::string panel = t.panel;
        SetText(Object(), panel + "/Gem/Purchase/Label", platform::Format("{0}", gem.Purchase()));
        SetText(Object(), panel + "/Gem/NonPurchase/Label",
                platform::Format("{0}", gem.NonPurchase()));
    }
}

void GachaUI::OnInit() {
    // The flag is stored even when the dialog is not found, so the tutorial is tried on the first
    // visit only.
    if (platform::engine::Prefs::GetInt("gachaui", 0) == 0) {
        if (BaseDialog* d = GetDialog("TutorialDialog39")) d->Open(ShowKind::Scale);
        platform::engine::Prefs::SetInt("gachaui", 1);
        platform::engine::Prefs::Save();
    }
    BaseUI::PlayBgm("bg_daily");
    if (!gachaType) gachaType = Type::DECORATION;
    // Drops the answer of an earlier draw, so the static stays empty until the next draw succeeds.
    gachaResult.reset();
    isSceneChange_ = false;

    FillBalances();
    // Only gem changes refresh the labels. The subscription is tied to the screen object because
    // its callback uses `this`.
    if (auto owner = BaseUI::Own(); owner && owner->ObserveProperty())
        platform::engine::AddTo(
            owner->ObserveProperty()
                ->AsObservable()
                .Where([](::Data::User::Target t) { return t == ::Data::User::Target::Gem; })
                .Subscribe([this](::Data::User::Target) { FillBalances(); }),
            Object());

    OnClick(Object(), "BackButton/Close", [] { BaseUI::OpenScene(SceneName::Home); });

    auto owner = BaseUI::Own();
    const bool eventOn = owner && owner->Event().has_value();
    if (auto* limit = ToggleAt(Object(), kLimit.toggle)) {
        limit->Set(false, true);
        limit->SetEnabled(eventOn);
    }
    // The tab's button colouring: greyed, and deaf to taps, with no event.
    SetInteractable(Object(), kLimit.toggle, eventOn);

    // The dereference is valid because an empty gachaType was set to DECORATION above; that value
    // takes the last branch.
    const char* open = *gachaType == Type::CHARACTER ? kStory.toggle
                       : *gachaType == Type::EVENT   ? kLimit.toggle
                                                     : kDeco.toggle;
    if (auto* t = ToggleAt(Object(), open)) t->Set(true, true);

    // Each tab's panel is shown exactly while its toggle is on.
    for (const Tab& tab : {kStory, kDeco, kLimit}) ShowWhileOn(Object(), tab.toggle, tab.panel);

    // These listeners are attached after the initial Set calls, so preparing the toggles does not
    // pass through them and cannot change the remembered tab.
    WidgetEx::AddChangeListener(Find(Object(), kDeco.toggle), [] { gachaType = Type::DECORATION; });
    WidgetEx::AddChangeListener(Find(Object(), kStory.toggle), [] { gachaType = Type::CHARACTER; });
    WidgetEx::AddChangeListener(Find(Object(), kLimit.toggle), [] { gachaType = Type::EVENT; });

    // The count bound here decides both the request and the price: 1 costs 200, and 10 costs 1800
    // where ten single draws would cost 2000.
    auto bind = [this](const Tab& t, const char* button, Category c, std::int32_t count) {
        OnClick(Object(), std::string(t.panel) + "/" + button,
                [this, c, count] { gachaDialog(c, count); });
    };
    bind(kDeco, "OneGacha", Category::Deco, 1);
    bind(kDeco, "TenGacha", Category::Deco, 10);
    bind(kLimit, "OneGacha", Category::Event, 1);
    bind(kLimit, "TenGacha", Category::Event, 10);
    bind(kStory, "OneGacha", Category::Story, 1);
    auto rules = [this](const Tab& t, std::string url) {
        OnClick(Object(), std::string(t.panel) + "/Details", [this, url] {
            if (BaseDialog* d = GetDialog("HelpDialog")) d->Open(ShowKind::Scale, url);
        });
    };
    rules(kStory, Define::STORY_GACHA_URL());
    rules(kDeco, Define::DECO_GACHA_URL());
    rules(kLimit, Define::DECO_GACHA_URL());
}

// OnSubmit is replaced on each call, before the dialog opens, so confirming runs the draw chosen
// last. The price is used for the text only; Submit receives just the category and the count.
void GachaUI::gachaDialog(Category category, std::int32_t count) {
    auto* confirm = GetDialog<ConfirmDialog>();
    if (!confirm) return;
    confirm->OnSubmit = [this, category, count] { Submit(category, count); };
    const std::int64_t price = Price(count);
    confirm->Open(ShowKind::Scale,
                  ConfirmDialog::Parameter{
                      "確認",
                      platform::Format("{0}クリスタルを消費して\n{1}を引きます。\nよろしいですか？"
                                       "\n\nクリスタル所持数 {2}\n↓\nクリスタル消費後 {3}",
                                       price, DataEx::Name(category), TotalGem(), num(price)),
                      false});
}

void GachaUI::Submit(Category category, std::int32_t count) {
    // The flag stays set until `done` runs, so confirming again during a request does not send a
    // second one.
    if (isSceneChange_) return;
    isSceneChange_ = true;
    platform::rx::Subject<float> progress;
    platform::engine::Ref<SceneObject> overlay = showloadingOverlay(progress.AsObservable());
    auto& s = ScreenServices::Get();
    // Emptied first, so that a missing owner does not leave the marks of the previous draw. The
    // snapshot must come before the request, since afterwards the owner may already hold the drawn
    // items.
    ownedBeforeDraw = NewMarks();
    if (auto owner = BaseUI::Own()) ownedBeforeDraw = NewMarks::Before(*owner);
    platform::engine::Ref<GachaUI> self = this;
    // Shared ending for success, failure and a missing draw service. It holds Refs, so the overlay
    // is removed even when the screen is gone, and the screen's own state is touched only while it
    // exists.
    auto done = [self, overlay] {
        if (SceneObject* o = overlay.Get()) platform::engine::Engine::Destroy(o);
        GachaUI* ui = self.Get();
        if (!ui) return;
        ui->isSceneChange_ = false;
        if (auto* c = ui->GetDialog<ConfirmDialog>()) c->OnlyClose();
    };
    if (!s.Gacha) {
        done();
        return;
    }
    auto task = s.Gacha(category, count, [progress](float p) { progress.OnNext(p); })
                    .Take(1)
                    .Subscribe(
                        [done](const ::Data::GachaResult& r) {
                            gachaResult = r;
                            BaseUI::OpenScene(SceneName::GachaAnimation, false,
                                              platform::engine::LoadMode::Additive);
                            done();
                        },
                        [self, done](std::exception_ptr e) {
                            // The overlay and the confirmation go away before the error is shown.
                            // The curtain opens even without the screen, but the message needs it.
                            done();
                            if (auto& open = ScreenServices::Get().OpenCurtain) open();
                            if (GachaUI* ui = self.Get()) ui->ShowError(e, nullptr, nullptr);
                        });
    SetNetworkTask("Gacha", task);
}

}  // namespace Tarvel::UI
