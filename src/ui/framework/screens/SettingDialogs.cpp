/*
 * Implements four dialogs that show or change the player's own record. The settings dialog writes
 * volumes as the bars move and leads to other dialogs and scenes; the options list writes each
 * flag as it is toggled. The profile editor differs: it fills its fields on opening, and on
 * closing sends changed texts to be checked, storing them only when that check completes. The
 * purchase question changes nothing itself but hands the decision to OnSubmit. All four fetch the
 * player through BaseUI::Own when needed and cope with there being none.
 */
#include "ui/framework/screens/SettingDialogs.h"

#include "core/DataManager.h"
#include "foundation/Define.h"
#include "foundation/EngineEx.h"
#include "foundation/Exceptions.h"
#include "foundation/WidgetEx.h"
#include "map/actors/Snapshot.h"
#include "platform/base/ErrorSink.h"
#include "platform/base/Format.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Toggle.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/DialogRegistry.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/ScreenServices.h"
#include "ui/framework/screens/TitleDialogs.h"

namespace Tarvel::UI {

using platform::engine::Ref;
using platform::engine::SceneObject;
namespace W = platform::widgets;

namespace {

// Looks the dialog up on whichever screen is current at the time of the tap. Without a screen the
// result is null, and the callers then do nothing.
BaseDialog* CurrentDialog(const std::string& name) {
    BaseUI* s = BaseUI::Current();
    return s ? s->GetDialog(name) : nullptr;
}

}  // namespace

// ---- settings ------------------------------------------------------------------

void SettingDialog::init() {
    OnClick(Object(), "Help", [] {
        if (BaseDialog* d = CurrentDialog("HelpDialog"))
            d->Open(ShowKind::Scale, std::string(Define::HELP_URL()));
    });
    OnClick(Object(), "Option", [] {
        if (BaseDialog* d = CurrentDialog("OptionDialog")) d->Open(ShowKind::Scale);
    });
    OnClick(Object(), "Title", [] { BaseUI::GoToScene(SceneName::Top); });
    OnClick(Object(), "profiel", [] { BaseUI::GoToScene(SceneName::Profile); });
    OnClick(Object(), "Userinfo", [] {
        if (BaseDialog* d = CurrentDialog("UserInfoDialog")) d->Open(ShowKind::Scale);
    });
    using Setter = void (::Data::User::*)(const ::Data::Audio&);
    // Each bar path is paired with the setter for its volume, so one handler body serves all
    // three. A bar that the layout lacks is skipped without affecting the others.
    for (auto [path, set] : {std::pair<const char*, Setter>{"BgmBar", &::Data::User::SetBgm},
                             std::pair<const char*, Setter>{"SeBar", &::Data::User::SetSe},
                             std::pair<const char*, Setter>{"VoiceBar", &::Data::User::SetVoice}}) {
        W::ProgressBar* bar = Find<W::ProgressBar>(Object(), path);
        if (!bar) continue;
        // The handler holds a raw pointer to the bar, so the subscription is tied to this dialog
        // with AddTo and does not outlive it. The setter is captured as "set = set" because C++17
        // does not let a lambda capture a structured binding directly.
        platform::engine::AddTo(bar->OnChange().Add([bar, set = set] {
            if (auto owner = BaseUI::Own()) ((*owner).*set)(::Data::Audio{bar->Value()});
        }),
                                *this);
    }
}

// The bars are set from the player's record at each opening, so they show volumes changed
// elsewhere since the last time. Without a player they keep their former positions.
ShowStream SettingDialog::Open(ShowKind kind, const UI::Parameter&) {
    auto shown = BaseOpen(kind);
    if (auto owner = BaseUI::Own()) {
        SetBar(Object(), "BgmBar", owner->Bgm().Volume);
        SetBar(Object(), "SeBar", owner->Se().Volume);
        SetBar(Object(), "VoiceBar", owner->Voice().Volume);
    }
    return shown;
}

// ---- options -----------------------------------------------------------------------

void OptionDialog::init() {
    auto* grid = FindIn<W::Grid>(Object(), "");
    auto* scroll = FindIn<W::ScrollView>(Object(), "");
    auto owner = BaseUI::Own();
    if (!grid || !owner || !owner->Option()) return;
    // Options are copied into a list first, because the cells are built by index and the row count
    // has to be known beforehand.
    std::vector<std::pair<String, ::Data::Option>> entries;
    for (const auto& entry : *owner->Option()) entries.emplace_back(entry.Key, entry.Value);
    // The list lays out and its scroll view returns to the start on the next frame.
    ListReveal reveal{scroll ? 0 : -1, scroll ? &scroll->Object() : nullptr};
    RebuildList(
        &grid->Object(), "Components/option", static_cast<int>(entries.size()),
        [&entries](SceneObject& cell, int i) {
            const auto& [key, entry] = entries[static_cast<std::size_t>(i)];
            cell.SetName(key.str());
            SetText(cell, "Label", entry.Name().str());
            auto* toggle = FindIn<W::Toggle>(cell, "");
            if (!toggle) return;
            // The stored flag is put into the toggle before the change handler is attached below,
            // so showing the initial state cannot be mistaken for a change by the player.
            toggle->Set(entry.Flag, false);

            // The key refers into the local entries list, which is gone once init returns. The
            // handler therefore needs a copy of its own.
            const String code = key;
            // The subscription belongs to the cell, so it ends with the row whose toggle pointer
            // it holds.
            platform::engine::AddTo(toggle->OnChange().Add([toggle, code] {
                auto o = BaseUI::Own();
                if (!o || !o->Option()) return;
                ::Data::Option option;
                // The entry is read again at the time of the change, so only its flag is altered
                // and an option that has since disappeared is not added back. TryGetValue fills a
                // local copy; the new flag reaches the record only through the Set below.
                if (!o->Option()->TryGetValue(code, option)) return;
                option.Flag = toggle->Value();
                o->Option()->Set(code, option);
            }),
                                    cell);
        },
        reveal);
}

// ---- profile editor ---------------------------------------------------------------------

void UserInfoDialog::init() {
    LimitWidth(Find(Object(), "info/name/Name"), 6);
    LimitWidth(Find(Object(), "info/username/NickName"), 6);
    // The message holds 32 half-width (16 full-width) characters.
    LimitWidth(Find(Object(), "info/message"), 16);
}

// Writes the player's current figures and texts into the dialog. Without a player nothing is
// touched.
void UserInfoDialog::Fill() {
    auto owner = BaseUI::Own();
    if (!owner) return;
    SceneObject& o = Object();
    // Absent follow lists count as zero. With 3 follows and a limit of 50 the first line reads
    // "3/50人"; the follower line has no limit.
    const std::int32_t follows = owner->Follows() ? owner->Follows()->Count() : 0;
    const std::int32_t followers = owner->Followers() ? owner->Followers()->Count() : 0;
    SetText(o, "playdata/follow/name", platform::Format("{0}/{1}人", follows, owner->Lv().Follow));
    SetText(o, "playdata/follower/name", platform::Format("{0}人", followers));
    SetText(o, "playdata/iine/name", platform::Format("{0}回", owner->ExecLike()));
    SetText(o, "playdata/iine2/name", platform::Format("{0}回", owner->Like()));
    std::string partner;
    // Finding the partner's data may throw. The failure is reported, the name stays empty, and the
    // remaining fields are still filled.
    try {
        if (auto hero = owner->TargetHero()) partner = hero->Data().Name.str();
    } catch (const std::exception&) {
        platform::ReportException("partner profile", std::current_exception());
    }
    SetText(o, "playdata/favchara/name", partner);
    SetText(o, "info/Exp Bar/level", platform::Format("{0}", owner->Lv().Lv));
    SetBar(o, "info/Exp Bar", owner->ExpBar());
    SetText(o, "info/Exp Bar/exp", platform::Format("{0}/{1}", owner->NowExp(), owner->NextExp()));
    SetText(o, "info/id/name", platform::Format("{0}", owner->Id()));
    // The icon shows the snapshot camera's render texture directly. If the snapshot, its camera,
    // the texture or the widget is absent, the icon stays as it was.
    if (auto* snap = MapObjects::Snapshot::Instance())
        if (auto* camera = snap->GetCamera(); camera && camera->TargetTexture())
            if (auto* t = Find<W::TextureWidget>(o, "info/UserIcon/Icon"))
                t->SetRenderTexture(camera->TargetTexture());
    // Close compares these same three fields with the record to find out whether anything was
    // edited, so both places must use the same paths.
    SetFieldText(o, "info/name/Name", owner->Name().str());
    SetFieldText(o, "info/username/NickName", owner->NickName().str());
    SetFieldText(o, "info/message", owner->Message().str());
}

// Filling comes before the opening animation, so the dialog appears with current values. It also
// discards texts left in the fields from an earlier opening.
ShowStream UserInfoDialog::Open(ShowKind kind, const UI::Parameter&) {
    Fill();
    return BaseOpen(kind);
}

// Closing doubles as saving. Unchanged texts close the dialog at once; changed ones start a check,
// and the dialog stays open until that check completes. The plain BaseDialog::Close is used
// wherever there is nothing to save.
void UserInfoDialog::Close() {
    auto owner = BaseUI::Own();
    auto& s = ScreenServices::Get();
    if (!owner || !IsActive()) {
        BaseDialog::Close();
        return;
    }
    // A second close while a check is running is ignored, so one edit leads to one request.
    if (saving_) return;
    const std::string name = FieldText(Object(), "info/name/Name");
    const std::string nick = FieldText(Object(), "info/username/NickName");
    const std::string message = FieldText(Object(), "info/message");
    if (name == owner->Name().str() && nick == owner->NickName().str() &&
        message == owner->Message().str()) {
        BaseDialog::Close();
        return;
    }
    // Without the checking service changed texts can be neither verified nor stored, so the dialog
    // stays open with them.
    if (!s.ValidateTexts) return;
    BaseUI* screen = BaseUI::Current();
    platform::rx::Subject<float> progress;
    Ref<SceneObject> overlay =
        screen ? screen->showloadingOverlay(progress.AsObservable()) : nullptr;
    // The answer may come after the dialog is gone, so the callbacks hold a Ref and test it before
    // touching the dialog.
    Ref<UserInfoDialog> self = this;
    // Set before the request is subscribed to, because a stream may answer during Subscribe.
    // Setting it afterwards would then leave the dialog marked as saving for good.
    saving_ = true;
    auto remove = [overlay] {
        if (SceneObject* o = overlay.Get()) platform::engine::Engine::Destroy(o);
    };
    // The response value itself is ignored; what counts is whether the stream fails or completes.
    // A failure clears the saving flag and shows the error, leaving the dialog open with the typed
    // texts so that the player can correct them.
    s.ValidateTexts(name, nick, message)
        .Subscribe([](const HTTPResponse&) {},
                   [self, remove](std::exception_ptr e) {
                       remove();
                       if (UserInfoDialog* d = self.Get()) d->saving_ = false;
                       if (BaseUI* ui = BaseUI::Current()) ui->ShowError(e, nullptr, nullptr);
                   },
                   [self, remove, name, nick, message] {
                       remove();
                       // The record takes the texts captured when the check began, not what the
                       // fields hold now, and does so even if the dialog no longer exists.
                       if (auto o = BaseUI::Own()) {
                           o->SetName(String(name));
                           o->SetNickName(String(nick));
                           o->SetMessage(String(message));
                       }
                       if (UserInfoDialog* d = self.Get()) {
                           d->saving_ = false;
                           // Calls the base version on purpose: the override would compare the
                           // fields again and could start another check if they were edited in the
                           // meantime.
                           d->BaseDialog::Close();
                       }
                   });
}

// ---- avatar purchase question --------------------------------------------------------------

void AvatarDialog::init() {
    OnClick(Object(), "Submit", [this] {
        if (OnSubmit) {
            // The handler runs from a copy, so it may clear or replace OnSubmit without destroying
            // the function that is executing.
            auto run = OnSubmit;
            run();
        }
    });
}

// Sets the dialog up either as a purchase with a price or as a question about wearing the item,
// then opens it. If the parameter is not an item, the former message and captions stay, but the
// price areas are hidden.
ShowStream AvatarDialog::Open(ShowKind kind, const UI::Parameter& parameter) {
    SceneObject& o = Object();
    SceneObject* coin = Find(o, "Submit/Coin");
    SceneObject* gem = Find(o, "Submit/Gem");
    SceneObject* ticket = Find(o, "Submit/Ticket");
    SceneObject* buyCaption = Find(o, "Submit/Label");
    SceneObject* wearCaption = Find(o, "Submit/OK");

    // The dialog is reused from one item to the next, so a price area shown earlier has to be
    // hidden before the new one is chosen.
    for (SceneObject* area : {coin, gem, ticket})
        if (area) area->SetActive(false);
    auto show = [](SceneObject* x, bool on) {
        if (x) x->SetActive(on);
    };
    if (const auto* item = Unbox<::Data::Item>(parameter)) {
        auto owner = BaseUI::Own();
        // Without a player the owned count is 0, so a priced item is offered for purchase.
        const std::int64_t owned = owner ? owner->GetItemCount(item->Code) : 0;
        bool priced = false;
        if (owned <= 0) {
            // One kind of price is shown, with coins before gems before tickets: an item with Coin
            // 300 and Gem 5 shows only 300 coins. An item that is not owned and has no price
            // leaves priced false and gets the wearing question.
            if (item->Coin > 0) {
                if (coin) SetText(*coin, "Amount", std::to_string(item->Coin));
                // The assignment inside the argument passes true and also records that a price
                // applies. The flag is thus set even when the layout has no coin area.
                show(coin, priced = true);
            } else if (item->Gem > 0) {
                if (gem) SetText(*gem, "Amount", std::to_string(item->Gem));
                show(gem, priced = true);
            } else if (item->Ticket() > 0) {
                const std::int64_t prices[] = {item->TicketA(), item->TicketB(), item->TicketC(),
                                               item->TicketD()};
                const char* labels[] = {"AmountA", "AmountB", "AmountC", "AmountD"};
                // All four ticket amounts are written, zeros included, so no number from an
                // earlier item remains.
                for (int i = 0; i < 4 && ticket; ++i)
                    SetText(*ticket, labels[i], std::to_string(prices[i]));
                show(ticket, priced = true);
            }
        }
        SetText(
            o, "Message",
            platform::Format(priced ? "{0}を購入する?" : "{0}に着替えますか?", item->Name.str()));
        show(buyCaption, priced);
        show(wearCaption, !priced);
    }
    // This opening does not go through BaseOpen, so the active flag and the depth check are
    // handled here before the animation starts.
    isActive_ = true;
    depthCheck();
    const platform::engine::Vector3 place{0, -245, 0};
    o.GetTransform().SetLocalPosition(place);
    if (kind == ShowKind::Plain) return EngineEx::Show<W::Tween>(&o, place).AsObservable();
    // The caller expects a stream of the base tween type. A stream of TweenScale pointers is a
    // different type, so each element is converted on the way.
    return EngineEx::Show<W::TweenScale>(&o, place).AsObservable().Select(
        [](W::TweenScale* t) -> W::Tween* { return t; });
}

// "OptionDialog" and "UserInfoDialog" are the very strings that SettingDialog::init asks for; they
// have to change together.
void RegisterSettingDialogs() {
    DialogRegistry::Register<SettingDialog>("SettingDialog");
    DialogRegistry::Register<OptionDialog>("OptionDialog");
    DialogRegistry::Register<UserInfoDialog>("UserInfoDialog");
    DialogRegistry::Register<AvatarDialog>("AvatarDialog");
}

}  // namespace Tarvel::UI
