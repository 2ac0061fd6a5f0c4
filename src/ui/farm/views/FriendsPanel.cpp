// The friends list (likes, follows, followers, search, invitation), farm
// visits and the visit bar.
#include "ui/farm/views/FriendsPanel.h"

#include <charconv>

#include "core/DataManager.h"
#include "core/SwitchScene.h"
#include "core/net/NetworkManager.h"
#include "data/records/ServerPayload.h"
#include "foundation/Define.h"
#include "foundation/EngineEx.h"
#include "foundation/WidgetEx.h"
#include "map/Map.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/device/Services.h"
#include "platform/engine/Prefs.h"
#include "platform/rx/Subject.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Toggle.h"
#include "serialization/Serializer.h"
#include "ui/framework/Find.h"
#include "ui/framework/Lists.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/cells/FarmCells.h"

namespace Tarvel::UI::Farm {

using platform::engine::Prefs;
using platform::engine::Ref;
using UserPtr = std::shared_ptr<::Data::User>;

namespace {

// Where the menu panel slides to when the friend tab opens, whether the likes are already loaded
// or have just arrived.
constexpr Vector3 kOpen{0, -248, 0};

// A null root is ignored, so callers can pass the menu panel without checking it first.
void Show(SceneObject* root, const char* path, bool on) {
    if (SceneObject* o = root ? Find(*root, path) : nullptr) o->SetActive(on);
}
// Turns the stored snapshots into player records, keeping their order. A null list gives an empty
// result, and a snapshot that throws is logged and left out, so one bad entry doesn't cost the
// whole list.
std::vector<UserPtr> Players(const std::shared_ptr<::Data::User::FriendList>& list) {
    std::vector<UserPtr> out;
    if (!list) return out;
    for (const auto& f : *list) {
        try {
            // A null record is skipped too, so the result holds no null pointers.
            if (auto u = f.User()) out.push_back(u);
        } catch (const std::exception& e) {
            platform::engine::Log::Warning(std::string("unreadable friend snapshot: ") + e.what());
        }
    }
    return out;
}
// Other players' texts are shown as typed, never as markup.
std::string Plain(const Tarvel::String& text) {
    return platform::widgets::Label::Escape(text.str());
}

}  // namespace

std::string FriendsPanel::ShareText() {
    return Define::SHARE_TEXT();
}

// Gives the caller two handles on one overlay: the returned function reports progress to it, and
// `destroy` removes it. Callers keep `destroy` in a shared pointer because their reply and error
// handlers both need it; a handler that left it out would leave the overlay on screen.
Progress FriendsPanel::ShowLoading(std::function<void()>& destroy) {
    platform::rx::Subject<float> progress;
    Ref<SceneObject> overlay = ui_.showloadingOverlay(progress.AsObservable());
    // The overlay is held through a Ref and looked up again here, so nothing happens if it is
    // already gone.
    destroy = [overlay] {
        if (auto* o = overlay.Get()) platform::engine::Engine::Destroy(o);
    };
    return [progress](float f) { progress.OnNext(f); };
}

// Binds the friend page once it is found under the menu panel; without the page nothing is wired.
// friendView has to be set before the rest, since the counters, TintInviteMarks and TabOpened all
// read the page from there.
void FriendsPanel::Init() {
    SceneObject* nav = ui_.Nav();
    SceneObject* view = nav ? Find(*nav, "FriendContent") : nullptr;
    friendView = view;
    if (!view) return;
    auto own = BaseUI::Own();
    // The friend page is shown while its tab is on, as the craft page is with
    // its own; the search and invitation boxes likewise with theirs.
    ShowWhileOn(*nav, "Tab/btn_friend", "FriendContent");
    Show(view, "Scroll View", true);
    ShowWhileOn(*view, "Tab/Search", "SearchBox");
    if (own) SetText(*view, "SearchBox/UserId", platform::Format("{0}", own->Id()));
    // The record and the page are fetched again on each run, because this also runs later, on
    // every Follows topic. With 12 follows and a level limit of 30 the text is "12/30"; a missing
    // list counts as 0.
    auto follows = [this] {
        auto own = BaseUI::Own();
        if (SceneObject* v = friendView.Get(); v && own)
            SetText(*v, "followCount/count",
                    platform::Format("{0}/{1}", own->Follows() ? own->Follows()->Count() : 0,
                                     own->Lv().Follow));
    };
    auto followers = [this] {
        auto own = BaseUI::Own();
        if (SceneObject* v = friendView.Get(); v && own)
            SetText(*v, "followerCount/count",
                    platform::Format("{0}", own->Followers() ? own->Followers()->Count() : 0));
    };
    // Both counters are filled once by hand, since the topics below only report later changes.
    follows();
    followers();
    OnTopic(::Data::User::Target::Follows, follows);
    OnTopic(::Data::User::Target::Followers, followers);
    ShowWhileOn(*view, "Tab/Invite", "InviteBox");
    TintInviteMarks();
    OnClick(*view, "SearchBox/Submit", [this] { Search(); });
    OnClick(*view, "InviteBox/Line", [this] { Invite(true); });
    OnClick(*view, "InviteBox/Twitter", [this] { Invite(false); });
    // The menu's own friend tab reports as -1, which keeps it apart from the indices 0 to 4 of the
    // tabs inside the page.
    WidgetEx::AddChangeListener(
        Find(*nav, "Tab/btn_friend"), [this] { TabOpened(-1); }, true);
    // The order is tied to the cases of TabOpened: 0 likes, 1 follows, 2 followers, while 3 and 4
    // both take the default branch. A tab inserted here shifts those numbers.
    const char* tabs[] = {"Tab/Like", "Tab/Follow", "Tab/Follower", "Tab/Search", "Tab/Invite"};
    for (int i = 0; i < 5; ++i)
        WidgetEx::AddChangeListener(
            Find(*view, tabs[i]), [this, i] { TabOpened(i); }, i != 0);
}

// Colours one mark for each counted invitation, from the first child on. The loop also stops at
// the number of marks, so a count of 7 over 5 marks tints 5. It only adds the tint and doesn't
// take it off, which suits a count that Invite raises.
void FriendsPanel::TintInviteMarks() {
    auto own = BaseUI::Own();
    SceneObject* view = friendView.Get();
    SceneObject* grid = view ? Find(*view, "InviteBox/Grid") : nullptr;
    if (!own || !grid) return;
    // Negative counts become 0 before the cast. Without that, -1 would turn into a huge unsigned
    // number and every mark would be tinted.
    const auto n = static_cast<std::size_t>(std::max<std::int16_t>(own->Incentive(), 0));
    for (std::size_t i = 0; i < n && i < grid->ChildCount(); ++i)
        Tint(*grid->Child(i), "Sprite", Define::MASK);
}

// Fills the page for the chosen tab. Only -1 asks the server; 0 shows the likes that request
// stored in `friends`, and 1 and 2 read the lists in the own record.
void FriendsPanel::TabOpened(std::int32_t tab) {
    SceneObject* view = friendView.Get();
    SceneObject* nav = ui_.Nav();
    if (!view || !nav) return;
    // Looks by name among the direct children of the screen's root. It is a function rather than a
    // value because the likes reply asks much later than the tab press, when the dialog may have
    // come or gone.
    auto hasPage16 = [this] {
        for (SceneObject* c : Root().Children())
            if (c->Name() == "TutorialDialog16") return true;
        return false;
    };
    switch (tab) {
        case -1: {  // the friend tab of the menu panel
            // With a map object lifted, the press closes the menu and loads nothing.
            if (ui_.IsObjectLifted()) {
                ui_.CloseNav();
                return;
            }
            // Likes loaded earlier are reused: the panel just slides in, with no request and no
            // grid rebuild. A reply that held no players leaves the list empty, so the next press
            // asks again.
            if (!friends.empty()) {
                EngineEx::Show<platform::widgets::TweenPosition>(nav, kOpen);
                return;
            }
            auto destroy = std::make_shared<std::function<void()>>();
            Progress progress = ShowLoading(*destroy);
            // Used below to keep the own player out of the list; 0 when there is no own record.
            const std::int64_t me = BaseUI::Own() ? BaseUI::Own()->Id() : 0;
            // The subscription is tied to the screen, so the handlers that use `this` are dropped
            // when the screen is destroyed first.
            Keep(platform::engine::AddTo(
                NetworkManager::Instance()
                    .Likes(std::move(progress))
                    .Subscribe(
                        [this, destroy, me, hasPage16](const HTTPResponse& r) {
                            // The reply replaces the old list instead of adding to it. Null
                            // records and the own player are left out.
                            friends.clear();
                            for (const auto& u : NetworkManager::DecodeOthers(r))
                                if (u && u->Id() != me) friends.push_back(u);
                            (*destroy)();
                            auto slide =
                                EngineEx::Show<platform::widgets::TweenPosition>(ui_.Nav(), kOpen);
                            // A copy, so the grid gets the players of this reply even if `friends`
                            // changes before the slide reports.
                            auto list = friends;
                            // The grid is built when the slide first reports, and Take(1) keeps
                            // later reports from building it again.
                            platform::engine::AddTo(
                                slide.AsObservable().Take(1).Subscribe(
                                    [this, list](auto*) { createFriendGrid(list); }),
                                ui_);
                            if (hasPage16()) ui_.ShowTapHint({-380, -150, 0}, {0, 50, 0});
                        },
                        [this, destroy](std::exception_ptr e) {
                            (*destroy)();
                            ui_.ShowError(e);
                        }),
                ui_));
            return;
        }
        // Shows what is in memory without a request. If no likes have arrived, the grid is empty
        // and its label appears instead.
        case 0:
            Show(view, "followCount", false);
            Show(view, "followerCount", false);
            createFriendGrid(friends);
            return;
        // The snapshots are decoded on each opening, so a follow made since the last one is picked
        // up.
        case 1:
            Show(view, "followCount", true);
            Show(view, "followerCount", false);
            createFriendGrid(BaseUI::Own() ? Players(BaseUI::Own()->Follows())
                                           : std::vector<UserPtr>{});
            if (hasPage16()) ui_.ShowTapHint({-530, -260, 0}, {0, 50, 0});
            return;
        case 2:
            Show(view, "followCount", false);
            Show(view, "followerCount", true);
            createFriendGrid(BaseUI::Own() ? Players(BaseUI::Own()->Followers())
                                           : std::vector<UserPtr>{});
            return;
        // Search and invitation. Their boxes are switched by the ShowWhileOn bindings made in
        // Init; here only the list and its counters make way.
        default:
            Show(view, "followCount", false);
            Show(view, "followerCount", false);
            // The search and invitation boxes take the list's place.
            Show(view, "Scroll View", false);
            return;
    }
}

// Rebuilds the list in steps spread over frames: the old cells are cleared and new ones added now,
// the scroll view goes off on the next frame, and two frames after the call it comes back with its
// position reset. The pointers are kept as Refs, since the page may be gone by then.
void FriendsPanel::createFriendGrid(const std::vector<UserPtr>& list) {
    SceneObject* view = friendView.Get();
    if (!view) return;
    SceneObject* scroll = Find(*view, "Scroll View");
    SceneObject* grid = Find(*view, "Scroll View/UIGrid");
    ClearList(grid);
    for (const auto& player : list) {
        SceneObject* cell = AddListCell(grid, "Components/friend");
        if (!cell || !player) continue;
        if (auto* c = cell->GetComponent<Cells::Friend>()) c->SetUser(player);
        // Only the id goes into the click action. The visit fetches the player again, so the farm
        // shown doesn't depend on this list's copy.
        const std::int64_t id = player->Id();
        OnClick(*cell, "", [this, id] { changeUser(id, [this] { WagonStage1(); }); });
    }
    Ref<SceneObject> s = scroll;
    const bool empty = list.empty();
    RevealList(grid, ListReveal{-1});
    EngineEx::detail::OnNextFrame(Root(), [s](SceneObject&) {
        if (auto* o = s.Get()) o->SetActive(false);
    });
    Ref<SceneObject> page = view;
    platform::engine::AddTo(platform::rx::TimerFrame(2).Subscribe([s, page, empty](auto) {
        SceneObject* o = s.Get();
        if (!o) return;
        // A box tab opened meanwhile keeps the list hidden.
        SceneObject* p = page.Get();
        o->SetActive(!p || !(IsShown(*p, "SearchBox") || IsShown(*p, "InviteBox")));
        // The label inside the scroll view stands in for the cells when the list was empty.
        if (SceneObject* label = Find(*o, "Label")) label->SetActive(empty);
        if (auto* v = o->GetComponent<platform::widgets::ScrollView>()) v->ResetPosition();
    }),
                            ui_);
}

// A tutorial step that runs once, as the action after a visit started from the list. By then
// DataManager's Other is the visited player, and the step goes on only if that player's hero code
// is "org".
void FriendsPanel::WagonStage1() {
    auto other = DataManager::Instance().Other;
    if (Prefs::GetInt("org_home") != 0 || !other || other->TargetHeroCode().str() != "org") return;
    ui_.HideTapHint();
    // The flag is saved before the ten-second wait, so another visit during the wait, or a restart
    // of the game, doesn't start the step again.
    Prefs::SetInt("org_home", 1);
    Prefs::Save();
    // Ten seconds later, while this screen still lives.
    After(10.0, [this] {
        // Looked up after the wait and kept as a Ref, because the page may stay open for long and
        // the object can vanish before it closes.
        Ref<SceneObject> wagonObject = ui_.FindTarget(FarmTarget::Wagon);
        BaseDialog* page = ui_.GetDialog("TutorialDialog30");
        if (!page) return;
        page->OnClose +=
            [this, wagonObject] { PanTo(wagonObject.Get(), [this] { ui_.CentreHint(); }); };
        page->Open(ShowKind::Scale);
    });
}

// Searches by player id, and quietly does nothing unless the whole input is one number.
void FriendsPanel::Search() {
    platform::engine::Log::Info("search submit");
    SceneObject* view = friendView.Get();
    SceneObject* input = view ? Find(*view, "SearchBox/Input") : nullptr;
    auto* field = input ? input->GetComponent<platform::widgets::InputField>() : nullptr;
    if (!field) return;
    const std::string& text = field->Text();
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    // from_chars stops at the first character it can't use: "12a" yields 12 with `end` on the "a",
    // so the end is compared too. Spaces in front, a plus sign and numbers too large for 64 bits
    // are refused as well.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return;
    Keep(platform::engine::AddTo(
        NetworkManager::Instance().UserSearch(id).Subscribe(
            [this](const HTTPResponse& r) {
                auto player = NetworkManager::DecodeOther(r);
                // The box is looked up when the reply comes, not when the search starts, since the
                // page may have gone in between.
                SceneObject* box =
                    friendView.Get() ? Find(*friendView.Get(), "SearchBox") : nullptr;
                if (!box || !player) return;
                // The searched player's cell, made on the first search (a
                // filled cell is named after its player).
                auto* cell = box->GetComponentInChildren<Cells::Friend>(false);
                if (!cell) {
                    SceneObject* made = BaseUI::InstantiateLayout("Components/friend", box);
                    if (!made) return;
                    made->GetTransform().SetLocalPosition({650, 0, 0});
                    cell = made->GetComponent<Cells::Friend>();
                }
                if (cell) cell->SetUser(player);
            },
            [this](std::exception_ptr e) { ui_.ShowError(e); }),
        ui_));
}

// Posts the invitation text to LINE or Twitter and waits for the result. Only a successful post
// goes on to the server; any other result shows the message about installing and linking the app.
void FriendsPanel::Invite(bool line) {
    using platform::device::SocialPostResult;
    using platform::device::SocialService;
    if (!line) platform::engine::Log::Info("twitter submit!!");
    // The posting service calls back on its own time and isn't tied to the screen. The callback
    // therefore checks this Ref before it touches `this`.
    Ref<SceneObject> self = &ui_.Object();
    platform::device::SocialPosting::Instance().PostText(
        line ? SocialService::Line : SocialService::Twitter, ShareText(),
        [this, self, line](SocialPostResult result) {
            if (!self.Get()) return;
            if (result != SocialPostResult::Success) {
                ui_.ShowError(
                    "ログインできませんでした",
                    line ? "LINEアプリインストール後、\nDovo;Tarvelと連携させてください。"
                         : "Twitterアプリインストール後、\nDovo;Tarvelと連携させてください。",
                    nullptr);
                return;
            }
            // The server decides the reward; its reply names what is granted.
            Keep(platform::engine::AddTo(
                NetworkManager::Instance().Incentive().Subscribe(
                    [this](const HTTPResponse& r) {
                        ::Data::Gift gift;
                        // An unreadable reply ends here, before the count goes up, so no mark is
                        // tinted and nothing is granted.
                        try {
                            gift = MessagePackSerializer::Deserialize<::Data::Gift>(r.Bytes);
                        } catch (const std::exception& e) {
                            platform::engine::Log::Warning(std::string("bad invitation reply: ") +
                                                           e.what());
                            return;
                        }
                        auto own = BaseUI::Own();
                        if (!own) return;
                        // The count stays at 32767. One more would wrap to -32768 in the cast,
                        // which TintInviteMarks would treat as no invitations.
                        if (own->Incentive() < std::numeric_limits<std::int16_t>::max())
                            own->SetIncentive(static_cast<std::int16_t>(own->Incentive() + 1));
                        TintInviteMarks();
                        // Checked after the count and the marks are updated: an invitation without
                        // a gift still counts.
                        if (gift.Code.empty() || gift.Count <= 0) return;
                        own->ExecuteItemGet(gift.Code, gift.Count);
                        SceneObject* box =
                            friendView.Get() ? Find(*friendView.Get(), "InviteBox") : nullptr;
                        // The particles use the box's position, or the origin when the page is
                        // gone.
                        ui_.createItemParticleManagerLocal(
                            gift.Code, box ? box->GetTransform().LocalPosition() : Vector3{});
                    },
                    [](std::exception_ptr) {}),
                ui_));
        });
}

// ---- visits ------------------------------------------------------------------------------

void FriendsPanel::changeUser() {
    // Runs on arrival at another farm and on the way home. Everything below follows DataManager's
    // IsOwner and Other, so the caller has to switch those first.
    ui_.CloseNav();
    SceneObject* nav = ui_.Nav();
    const bool owner = DataManager::IsOwner;
    Show(nav, "Tab/btn_craft", owner);
    ui_.ShowFooter(owner);
    if (nav) {
        // The panel goes off now and returns on the next frame with the tab grid enabled, so the
        // tabs are laid out again after the craft tab has come or gone.
        nav->SetActive(false);
        if (SceneObject* tab = Find(*nav, "Tab"))
            if (auto* g = tab->GetComponent<platform::widgets::Grid>()) g->SetEnabled(true);
        Ref<SceneObject> n = nav;
        EngineEx::detail::OnNextFrame(Root(), [n](SceneObject&) {
            if (auto* o = n.Get()) o->SetActive(true);
        });
    }
    // An existing visit bar is reused; the panel part is asked for only when there is none yet.
    SceneObject* bar = FindOptional(Root(), "Panel/Other");
    if (!bar) bar = Part("Panel", "Farm/Panel") ? Find(Root(), "Panel/Other") : nullptr;
    if (!bar) return;
    bar->SetActive(!owner);
    auto other = DataManager::Instance().Other;
    if (owner || !other) return;
    SetText(*bar, "Like/Label", platform::Format("{0}", other->Like()));
    SetText(*bar, "Title/Lv", platform::Format("{0}", other->Lv().Lv));
    // Name and message come from another player, so both pass through Plain; the numbers above
    // need no escaping.
    SetText(*bar, "Title/Name", Plain(other->Name()));
    SetText(*bar, "Title/Label", Plain(other->Message()));
    // The colour tells whether the visited player is already followed. FollowVisited sets it by
    // the same rule.
    if (SceneObject* share = Find(*bar, "Title/Share"))
        if (auto* b = share->GetComponent<platform::widgets::Button>())
            b->SetDefaultColor(Cells::Friend::IsFollowed(other->Id())
                                   ? Cells::Friend::kFollowed
                                   : Cells::Friend::kNotFollowed);
}

// The visit runs inside a scene switch: fetch the player, load the record, adapt the screen,
// reload the map, and a second later run the action and end the switch. The error handler ends the
// switch too, or the transition would stay up.
void FriendsPanel::changeUser(std::int64_t userId, std::function<void()> callback) {
    if (auto* map = Map::Map::Instance()) map->MarkingObjectReset();
    Ref<SceneObject> self = &ui_.Object();
    SwitchScene::Instance().SwitchSceneStart([this, self, userId, callback] {
        if (!self.Get()) return;
        Keep(platform::engine::AddTo(NetworkManager::Instance().UserSearch(userId).Subscribe(
                                         [this, callback](const HTTPResponse& r) {
                                             auto player = NetworkManager::DecodeOther(r);
                                             // Thrown before the record is loaded, so an empty
                                             // reply doesn't replace the data of the farm on
                                             // display.
                                             if (!player)
                                                 throw std::runtime_error("empty player record");
                                             // Has to come before changeUser() and the map reload,
                                             // which work from the record loaded here.
                                             DataManager::Instance().OtherDataLoad(player);
                                             changeUser();
                                             ui_.ReloadMap();
                                             After(1.0, [callback] {
                                                 if (callback) callback();
                                                 SwitchScene::Instance().End();
                                             });
                                         },
                                         [this](std::exception_ptr e) {
                                             SwitchScene::Instance().End();
                                             ui_.ShowError(e);
                                         }),
                                     ui_));
    });
}

// The same steps as a visit, but the own data is already at hand, so no request is made and the
// switch ends after one second.
void FriendsPanel::GoHome() {
    Ref<SceneObject> self = &ui_.Object();
    SwitchScene::Instance().SwitchSceneStart([this, self] {
        if (!self.Get()) return;
        DataManager::Instance().ChangeOwner();
        changeUser();
        ui_.ReloadMap();
        After(1.0, [] { SwitchScene::Instance().End(); });
    });
}

// Sends a like for the visited player under the loading overlay. The bar then shows the total from
// the server's reply rather than a local sum.
void FriendsPanel::LikeVisited() {
    auto other = DataManager::Instance().Other;
    if (!other) return;
    auto destroy = std::make_shared<std::function<void()>>();
    Progress progress = ShowLoading(*destroy);
    Keep(platform::engine::AddTo(
        NetworkManager::Instance()
            .Like(other->Id(), std::move(progress))
            .Subscribe(
                [this, destroy](const HTTPResponse& r) {
                    (*destroy)();
                    auto liked = NetworkManager::DecodeOther(r);
                    if (SceneObject* bar = Find(Root(), "Panel/Other"); bar && liked)
                        SetText(*bar, "Like/Label", platform::Format("{0}", liked->Like()));
                    // The own tally of likes given goes up by one on a reply, even if no player
                    // could be read from it.
                    if (auto own = BaseUI::Own()) own->SetExecLike(own->ExecLike() + 1);
                },
                [this, destroy](std::exception_ptr e) {
                    (*destroy)();
                    ui_.ShowError(e);
                }),
        ui_));
}

// Does nothing without both records, or when the visited player is a bot.
void FriendsPanel::FollowVisited() {
    auto other = DataManager::Instance().Other;
    auto own = BaseUI::Own();
    if (!other || !own || other->IsBot()) return;
    own->Follow(*other);
    if (SceneObject* share = Find(Root(), "Panel/Other/Title/Share"))
        if (auto* b = share->GetComponent<platform::widgets::Button>())
            b->SetDefaultColor(Cells::Friend::IsFollowed(other->Id())
                                   ? Cells::Friend::kFollowed
                                   : Cells::Friend::kNotFollowed);
}

}  // namespace Tarvel::UI::Farm
