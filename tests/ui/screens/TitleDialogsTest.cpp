// The dialogs of the title road and the settings: the download dialog's bar,
// count, pager and closing tap; the name entry's widths and birthday; the web
// pages' query, margins and terms message; the system menu and transfer; the
// settings' sliders and options; the profile editor's save; the purchase
// question of the wardrobe.
#include <gtest/gtest.h>

#include "foundation/Define.h"
#include "foundation/Exceptions.h"
#include "platform/device/WebView.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Toggle.h"
#include "tests/ui/screens/TitleFixture.h"
#include "ui/framework/Find.h"
#include "ui/framework/screens/SettingDialogs.h"
#include "ui/framework/screens/TitleDialogs.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::SceneObject;
namespace W = platform::widgets;

// Drives the dialogs by clicks, taps and typed text, then checks what they show, what they write
// to the owner record and what they ask of flow. SetUp makes one screen for each test, and the
// tests fetch their dialogs from it by type. Server answers are played by hand: a click leaves a
// request in one of flow's lists, and the test ends it with OnError or OnCompleted. Settle stands
// between an action and the checks that need its effects finished; a check placed before it is
// about what must hold at once or during the opening.
class TitleDialogsTest : public FlowTest {
  protected:
    void SetUp() override {
        FlowTest::SetUp();
        screen = MakeScreen();
    }
    // Tests call this again for a dialog they have already opened, so they count on getting the
    // same object each time.
    template <class T>
    T* Get() {
        return screen->GetDialog<T>();
    }
    // Reads the bar's fraction, 0 to 1. The path must lead to a node with a ProgressBar, as
    // neither lookup is checked.
    static float Bar(SceneObject& root, const std::string& path) {
        return root.Find(path)->GetComponent<W::ProgressBar>()->Value();
    }
    static ::Data::Hero Hero(const std::string& code) {
        ::Data::Hero h;
        h.Code = code;
        h.Name = code + "-name";
        h.IsDisplay = true;
        return h;
    }
    TestScreen* screen = nullptr;
};

TEST_F(TitleDialogsTest, DownloadProgressReadsCountOverEntries) {
    struct Case {
        std::int64_t count, total;
        float bar;
        const char* text;
    };
    // A total of zero counts as finished: 0/0 gives a full bar, where a plain division would have
    // no answer, while 0/5 gives an empty one.
    for (const Case& c : {Case{3, 10, 0.3f, "3/10"}, Case{10, 10, 1, "10/10"}, Case{0, 0, 1, "0/0"},
                          Case{0, 5, 0, "0/5"}}) {
        const auto p = DownloadProgress::Of(c.count, c.total);
        EXPECT_FLOAT_EQ(p.bar, c.bar) << c.text;
        EXPECT_EQ(p.text, c.text);
    }
}

TEST_F(TitleDialogsTest, DownloadDialogFollowsTheCountAndClosesOnceOnATapAfterCompletion) {
    flow.assets = 10;
    auto* d = Get<DownloadDialog>();
    d->Refresh(4);  // before its first opening: only stored
    EXPECT_FALSE(d->Built());
    int closes = 0;
    d->OnClose = [&closes] { ++closes; };
    d->Open(ShowKind::Plain);
    Settle();
    // The 4 stored before the opening shows up now, over the 10 of flow.assets.
    EXPECT_EQ(Text(d->Object(), "FrameField/Bar/Count"), "4/10");
    EXPECT_FLOAT_EQ(Bar(d->Object(), "FrameField/Bar"), 0.4f);
    // The tap names the screen's object, not the dialog's, so a tap need not land on the dialog to
    // count.
    W::UIEvents::onClick.Invoke(&screen->Object());
    Settle();
    EXPECT_TRUE(d->IsActive());  // not finished yet
    SceneObject* hint = d->Object().Find("FrameField/UnderSprite/Tapscreen");
    EXPECT_FALSE(hint->ActiveSelf());
    // With no assets left, Complete shows 0/0, and the zero total is what fills the bar.
    flow.assets = 0;
    d->Complete();
    EXPECT_EQ(Text(d->Object(), "FrameField/Bar/Count"), "0/0");
    EXPECT_FLOAT_EQ(Bar(d->Object(), "FrameField/Bar"), 1);
    EXPECT_TRUE(hint->ActiveSelf());
    W::UIEvents::onClick.Invoke(&screen->Object());
    Settle();
    EXPECT_FALSE(d->IsActive());
    // A third tap, after the dialog has closed, must not raise OnClose again. The single count
    // also shows that the tap before completion raised nothing.
    W::UIEvents::onClick.Invoke(&screen->Object());
    EXPECT_EQ(closes, 1);
}

TEST_F(TitleDialogsTest, DownloadDialogPagesRoundTheCharactersBySwipeOrButton) {
    flow.actors = {Hero("mad"), Hero("org"), Hero("toy")};
    auto* d = Get<DownloadDialog>();
    d->Open(ShowKind::Plain);
    Settle();
    SceneObject* card = d->Object().Find("ActorField");
    EXPECT_EQ(Text(*card, "Name"), "mad-name");
    // Writes the row of dots as a string, P for a dot with the img_dotP sprite and N for the
    // others, so "PNN" means the first of three pages.
    auto dots = [&] {
        std::string s;
        for (SceneObject* dot : card->Find("dots")->Children())
            s += dot->GetComponent<W::Sprite>()->SpriteName() == "img_dotP" ? "P" : "N";
        return s;
    };
    EXPECT_EQ(dots(), "PNN");
    // Going back from page 0 of 3 wraps round to page 2, and the step forward below wraps to 0
    // again.
    d->prevPage();
    Settle();
    EXPECT_EQ(d->ActorPageIndex(), 2);
    EXPECT_EQ(Text(*card, "Name"), "toy-name");
    EXPECT_EQ(dots(), "NNP");
    d->nextPage();
    Settle();
    EXPECT_EQ(d->ActorPageIndex(), 0);
    // A swipe of exactly 200 either way turns no page; the distance must be greater. At -201 the
    // dialog moves on to the next page, index 1.
    d->Swipe(-200);
    d->Swipe(200);
    EXPECT_EQ(d->ActorPageIndex(), 0);
    d->Swipe(-201);
    Settle();
    EXPECT_EQ(d->ActorPageIndex(), 1);
    EXPECT_EQ(Text(*card, "Name"), "org-name");
    // After the page turn the card has to be back at its resting place, not left where the slide
    // took it.
    EXPECT_FLOAT_EQ(card->GetTransform().LocalPosition().x, 0);
}

TEST_F(TitleDialogsTest, NameEntryKeepsSixFullWidthCharactersAndWritesTheBirthday) {
    auto* d = Get<NameDialog>();
    d->Open();
    struct Case {
        const char* typed;
        const char* kept;
    };
    // The limit is 12 half-width units, a full-width character taking two. Six kana fill it, so
    // the "x" after them is dropped, while "abcあい" is 3 + 4 = 7 and stays whole.
    for (const Case& c :
         {Case{"あいうえおかき", "あいうえおか"}, Case{"abcdefghijklm", "abcdefghijkl"},
          Case{"あいうえおかx", "あいうえおか"}, Case{"abcあい", "abcあい"}}) {
        SetFieldText(d->Object(), "Name", c.typed);
        EXPECT_EQ(FieldText(d->Object(), "Name"), c.kept) << c.typed;
    }
    struct Day {
        const char *y, *m, *d, *text;
    };
    // The year is padded to four digits, the month and day to two. An empty or non-numeric part
    // becomes zeros, so "", "x", "3" gives 0000-00-03.
    for (const Day& b : {Day{"1998", "7", "4", "1998-07-04"}, Day{"2001", "12", "25", "2001-12-25"},
                         Day{"812", "1", "1", "0812-01-01"}, Day{"", "x", "3", "0000-00-03"}})
        EXPECT_EQ(NameDialog::BirthdayText(b.y, b.m, b.d), b.text);
    int submits = 0;
    d->OnSubmit = [&submits] { ++submits; };
    SetFieldText(d->Object(), "NickName", "ひだまり");
    SetFieldText(d->Object(), "Birthday_y", "1998");
    Click(*d, "Submit");
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(owner->NickName().str(), "ひだまり");
    // Only the year was typed, so the month and day are written as 00 and the submit still goes
    // through.
    EXPECT_EQ(owner->Birthday().str(), "1998-00-00");
}

TEST_F(TitleDialogsTest, WebPagesCarryTheQueryAndSitInTheirArea) {
    // Both phone platforms get the number, width and height alone; LinuxPlayer gets &pf=1 as well.
    // A fraction such as 1134.5 is kept, and whole sizes carry no decimal point.
    EXPECT_EQ(WebDisplayQuery(0.25, 1134, 650, "Android"), "?0.25&w=1134&h=650");
    EXPECT_EQ(WebDisplayQuery(0.25, 1134, 650, "IPhonePlayer"), "?0.25&w=1134&h=650");
    EXPECT_EQ(WebDisplayQuery(0.5, 1134.5f, 650, "LinuxPlayer"), "?0.5&w=1134.5&h=650&pf=1");
    auto* help = Get<HelpDialog>();
    help->Open(ShowKind::Scale, std::string(Define::HELP_URL()));
    auto* web = help->WebView();
    ASSERT_NE(web, nullptr);
    // The layout's area: 1134 x 560 around (0, -10) on a 1334 x 750 screen.
    EXPECT_EQ(web->Margins(), (platform::device::WebViewMargins{100, 105, 100, 85}));
    // The query carries the same area as the margins. Those come to (1334 - 1134) / 2 = 100 at
    // each side and (750 - 560) / 2 = 95 above and below, shifted by the centre's 10 units down to
    // 105 at the top and 85 at the bottom.
    EXPECT_NE(help->DisplayQuery().find("&w=1134&h=560"), std::string::npos);
    // The web view stays hidden during the opening frames and appears only once the dialog has
    // settled.
    Frames(2);
    EXPECT_FALSE(web->Visible());
    Settle();
    EXPECT_TRUE(web->Visible());
    EXPECT_EQ(web->Url(), Define::HELP_URL() + help->DisplayQuery());
    help->Close();
    // No Settle here: closing must hide the web view at once.
    EXPECT_FALSE(web->Visible());
}

TEST_F(TitleDialogsTest, TermsAgreeOnlyOnCompleteFromTheTermsPageAndCancelRunsNothing) {
    auto* rule = Get<RuleDialog>();
    int submits = 0;
    rule->OnSubmit = [&submits] { ++submits; };
    rule->Open();
    Settle();
    // Another page of the web host sends the message: ignored.
    rule->loadWeb(Define::HELP_URL());
    Settle();
    rule->WebView()->InjectMessage("complete");
    EXPECT_FALSE(rule->AgreeEnabled());
    // Clicking while agreement is disabled must run nothing.
    Click(*rule, "Submit");
    EXPECT_EQ(submits, 0);
    rule->loadWeb(Define::RULE_URL());
    Settle();
    // The same message now counts, because the terms page is the one loaded.
    rule->WebView()->InjectMessage("complete");
    EXPECT_TRUE(rule->AgreeEnabled());
    // Cancelling after agreement has been enabled still closes the dialog without running
    // OnSubmit.
    Click(*rule, "Cancel");
    Settle();
    EXPECT_FALSE(rule->IsActive());
    EXPECT_EQ(submits, 0);
    // A page elsewhere is never loaded.
    rule->WebView()->LoadURL("https://elsewhere.example/rule/policy.php");
    Settle();
    // The help and terms pages account for at least two requests, so back() has an entry to read.
    // If the last one does not begin with the other host, the refused address was never sent.
    EXPECT_TRUE(web_->Sent().size() >= 2);
    EXPECT_EQ(web_->Sent().back().url.rfind("https://elsewhere", 0), std::string::npos);
}

TEST_F(TitleDialogsTest, TransferCodeIsShownAndCopiedForItsOwner) {
    owner->SetExtendCode(String("ABCD-1234"));
    auto* d = Get<RestoreDialog>();
    d->Open();
    // A code on the owner's record selects this mode: the input field is hidden and the button
    // copies the code instead of starting a transfer.
    EXPECT_TRUE(d->CodeMode());
    EXPECT_EQ(Text(d->Object(), "ExtendCode"), "ABCD-1234");
    EXPECT_FALSE(d->Object().Find("Input")->ActiveSelf());
    EXPECT_EQ(Text(d->Object(), "Submit/Label"), "クリップボードコピー");
    Click(*d, "Submit");
    EXPECT_EQ(platform::device::Clipboard::Text(), "ABCD-1234");
    // Copying must send no transfer request, and the code must not reach the log either.
    EXPECT_TRUE(flow.restoreCodes.empty());
    EXPECT_FALSE(log_.Contains(platform::engine::LogLevel::Info, "ABCD-1234"));
}

TEST_F(TitleDialogsTest, TransferByCodeReloadsTheTitleOrShowsTheErrorWithoutTheCode) {
    auto* d = Get<RestoreDialog>();
    d->Open();
    // The owner has no code here, so the same dialog asks for one instead.
    EXPECT_FALSE(d->CodeMode());
    EXPECT_EQ(Text(d->Object(), "Submit/Label"), "引き継ぎ開始");
    SetFieldText(d->Object(), "Input", "WXYZ-9876");
    Click(*d, "Submit");
    ASSERT_EQ(flow.restoreCodes.size(), 1u);
    EXPECT_EQ(flow.restoreCodes[0], "WXYZ-9876");
    // The server's message repeats the typed code, so showing or logging it unchanged would give
    // the code away.
    flow.restores[0].OnError(std::make_exception_ptr(BadAccessException(
        R"({"code":3,"title":"引き継ぎ","message":"WXYZ-9876 は見つかりません"})")));
    Settle();
    auto* error = Get<ErrorDialog>();
    ASSERT_TRUE(error->IsActive());
    EXPECT_EQ(Text(error->Object(), "Message").find("WXYZ-9876"), std::string::npos);
    for (auto level : {platform::engine::LogLevel::Info, platform::engine::LogLevel::Warning,
                       platform::engine::LogLevel::Error})
        EXPECT_FALSE(log_.Contains(level, "WXYZ-9876"));
    // The transfer dialog stays open beneath the error, so the player can try again.
    EXPECT_TRUE(d->IsActive());
    error->Close();
    Settle();
    // Closing the message of an ordinary refusal, code 3 here, does not lead back to the title.
    EXPECT_TRUE(calls.empty());
    // A code-17 refusal goes through the central rule: its message leads back
    // to the title when it closes.
    Click(*d, "Submit");
    ASSERT_EQ(flow.restores.size(), 2u);
    flow.restores[1].OnError(std::make_exception_ptr(BadAccessException(
        R"({"code":17,"title":"引き継ぎ","message":"WXYZ-9876 は使えません"})")));
    Settle();
    ASSERT_TRUE(error->IsActive());
    // The code is replaced by four asterisks and the rest of the message is kept.
    EXPECT_EQ(Text(error->Object(), "Message"), "**** は使えません");
    error->Close();
    Settle();
    // The way back to the title is recorded only after the message has been closed.
    EXPECT_EQ(calls, (std::vector<std::string>{"top"}));
    Click(*d, "Submit");
    ASSERT_EQ(flow.restores.size(), 3u);
    // Success asks for the Top scene with force set.
    flow.restores[2].OnCompleted();
    ASSERT_EQ(flow.scenes.size(), 1u);
    EXPECT_EQ(flow.scenes[0].scene, SceneName::Top);
    EXPECT_TRUE(flow.scenes[0].force);
}

TEST_F(TitleDialogsTest, CacheClearAsksThenReportsAndClosesTheMenu) {
    auto* menu = Get<SystemDialog>();
    menu->Open();
    Settle();
    Click(*menu, "CacheClear");
    Settle();
    auto* confirm = Get<ConfirmDialog>();
    ASSERT_TRUE(confirm->IsActive());
    EXPECT_EQ(Text(confirm->Object(), "Title"), "キャッシュクリア");
    // Closing the question without submitting clears nothing and leaves the menu open.
    confirm->Close();
    Settle();
    EXPECT_EQ(flow.cacheClears, 0);
    EXPECT_TRUE(menu->IsActive());
    Click(*menu, "CacheClear");
    Settle();
    // Submitting does three things: it clears the cache once, reports it in the ErrorDialog, which
    // serves for plain notices too, and closes the menu.
    confirm->Submit();
    Settle();
    EXPECT_EQ(flow.cacheClears, 1);
    EXPECT_TRUE(Get<ErrorDialog>()->IsActive());
    EXPECT_EQ(Text(Get<ErrorDialog>()->Object(), "Message"), "キャッシュクリアが完了しました。");
    EXPECT_FALSE(menu->IsActive());
    menu->Open();
    Click(*menu, "Restore");
    EXPECT_TRUE(Get<RestoreDialog>()->IsActive());
}

TEST_F(TitleDialogsTest, SettingsSlidersAndOptionTogglesWriteTheRecord) {
    owner->SetBgm(::Data::Audio{0.2f});
    auto* d = Get<SettingDialog>();
    d->Open();
    Settle();
    EXPECT_FLOAT_EQ(Bar(d->Object(), "BgmBar"), 0.2f);
    struct Case {
        const char* bar;
        float value;
    };
    // Moving a bar writes its volume straight to the owner record; there is no separate save step.
    for (const Case& c : {Case{"BgmBar", 0.7f}, Case{"SeBar", 0.1f}, Case{"VoiceBar", 0.9f}})
        d->Object().Find(c.bar)->GetComponent<W::ProgressBar>()->SetValue(c.value);
    EXPECT_FLOAT_EQ(owner->Bgm().Volume, 0.7f);
    EXPECT_FLOAT_EQ(owner->Se().Volume, 0.1f);
    EXPECT_FLOAT_EQ(owner->Voice().Volume, 0.9f);
    Click(*d, "Title");
    Click(*d, "profiel");
    // The requests are listed in click order, the title first and the profile second.
    ASSERT_EQ(flow.scenes.size(), 2u);
    EXPECT_EQ(flow.scenes[0].scene, SceneName::Top);
    EXPECT_EQ(flow.scenes[1].scene, SceneName::Profile);

    auto options = std::make_shared<::Data::User::OptionDictionary>();
    // The dictionary key also names the row in the grid, which is how the Pay row is found below.
    options->Add(String("Pay"), ::Data::Option{String("1"), String("Pay"), true});
    options->Add(String("Grid"), ::Data::Option{String("2"), String("Grid"), false});
    owner->SetOption(options);
    Click(*d, "Option");
    Settle();
    auto* o = Get<OptionDialog>();
    ASSERT_TRUE(o->IsActive());
    SceneObject* grid = o->Object().Find("Scroll View/Grid");
    ASSERT_EQ(grid->ChildCount(), 2u);
    SceneObject* pay = grid->Find("Pay");
    EXPECT_EQ(Text(*pay, "Label"), "クリスタルの使用確認設定");
    auto* toggle = pay->GetComponentInChildren<W::Toggle>();
    EXPECT_TRUE(toggle->Value());
    toggle->Click();
    // The toggle writes back into the owner's dictionary, and PayOption reads the new flag.
    EXPECT_FALSE(owner->Option()->Get(String("Pay")).Flag);
    EXPECT_FALSE(owner->PayOption());
}

TEST_F(TitleDialogsTest, ProfileEditorSavesOnlyWhatTheServerAccepts) {
    owner->SetName(String("はなこ"));
    owner->SetNickName(String("ひだまり"));
    std::vector<std::string> posted;
    // Stands in for the server check: it notes the three texts, joined by "|", and returns a
    // request that stays open until the test ends it.
    ScreenServices::Get().ValidateTexts =
        [this, &posted](const std::string& n, const std::string& k, const std::string& m) {
            posted.push_back(n + "|" + k + "|" + m);
            flow.validates.emplace_back();
            return flow.validates.back().AsObservable();
        };
    auto* d = Get<UserInfoDialog>();
    d->Open();
    Settle();
    EXPECT_EQ(FieldText(d->Object(), "info/name/Name"), "はなこ");
    d->Close();
    Settle();
    // Nothing was changed, so closing posts nothing and simply closes.
    EXPECT_TRUE(posted.empty());
    EXPECT_FALSE(d->IsActive());

    d->Open();
    Settle();
    SetFieldText(d->Object(), "info/message", std::string(40, 'a'));
    // The message field holds 32 of these half-width letters; the other 8 of the 40 are cut.
    EXPECT_EQ(FieldText(d->Object(), "info/message"), std::string(32, 'a'));
    SetFieldText(d->Object(), "info/username/NickName", "だめな名前");
    int nickTopics = 0;
    // Counts the nickname notices from here on, so a write during the refused attempt would show
    // up even if the old value were put back.
    owner->ObserveProperty()->AsObservable().Subscribe([&nickTopics](::Data::User::Target t) {
        if (t == ::Data::User::Target::NickName) ++nickTopics;
    });
    // Closing is what starts the save. With changed texts the dialog waits for the answer instead
    // of going away.
    d->Close();
    ASSERT_EQ(posted.size(), 1u);
    // All three texts are posted, including the name, which was not changed.
    EXPECT_EQ(posted[0], "はなこ|だめな名前|" + std::string(32, 'a'));
    EXPECT_EQ(owner->NickName().str(), "ひだまり");  // not before the server agrees
    // On a refusal the record keeps its old nickname, while the dialog stays open with the typed
    // text for the player to correct.
    flow.validates[0].OnError(std::make_exception_ptr(NgWordException()));
    Settle();
    EXPECT_TRUE(d->IsActive());
    EXPECT_EQ(owner->NickName().str(), "ひだまり");
    EXPECT_EQ(FieldText(d->Object(), "info/username/NickName"), "だめな名前");
    EXPECT_EQ(nickTopics, 0);
    Get<ErrorDialog>()->Close();
    SetFieldText(d->Object(), "info/username/NickName", "よい名前");
    // Closing again posts a second request, and only its completion writes the nickname, with a
    // single notice.
    d->Close();
    ASSERT_EQ(flow.validates.size(), 2u);
    flow.validates[1].OnCompleted();
    Settle();
    EXPECT_EQ(owner->NickName().str(), "よい名前");
    EXPECT_EQ(nickTopics, 1);
    EXPECT_FALSE(d->IsActive());
}

TEST_F(TitleDialogsTest, ProfileEditorShowsThePlayData) {
    ::Data::Level lv;
    lv.Lv = 5;
    lv.Follow = 20;
    owner->SetLv(lv);
    auto follows = std::make_shared<::Data::User::FriendList>();
    for (int i = 0; i < 3; ++i) follows->Add(::Data::Friend{});
    owner->SetFollows(follows);
    owner->SetId(77);
    auto* d = Get<UserInfoDialog>();
    d->Open();
    // The length of the follow list over the limit from the level record, 3 of 20.
    EXPECT_EQ(Text(d->Object(), "playdata/follow/name"), "3/20人");
    EXPECT_EQ(Text(d->Object(), "playdata/iine/name"), "0回");
    EXPECT_EQ(Text(d->Object(), "info/id/name"), "77");
    EXPECT_EQ(Text(d->Object(), "info/Exp Bar/level"), "5");
}

TEST_F(TitleDialogsTest, AvatarQuestionShowsTheFirstPriceOrTheWearQuestion) {
    auto* d = Get<AvatarDialog>();
    auto item = [](std::int64_t coin, std::int64_t gem, std::vector<std::int64_t> tickets) {
        ::Data::Item i;
        i.Code = "hat_red";
        i.Name = "赤い帽子";
        i.Coin = coin;
        i.Gem = gem;
        i.Tickets = MakeArray(tickets);
        return i;
    };
    // Joins the names of the active price nodes, so "Coin" also proves that the other two are
    // hidden, and an empty string means no price is shown.
    auto shown = [d] {
        std::string s;
        for (const char* a : {"Coin", "Gem", "Ticket"})
            if (d->Object().Find(std::string("Submit/") + a)->ActiveSelf()) s += a;
        return s;
    };
    // The item has a price in coins and one in gems; only the coins are shown, as they come first.
    d->Open(ShowKind::Scale, item(500, 10, {}));
    EXPECT_EQ(shown(), "Coin");
    EXPECT_EQ(Text(d->Object(), "Submit/Coin/Amount"), "500");
    EXPECT_EQ(Text(d->Object(), "Message"), "赤い帽子を購入する?");
    // The four ticket counts go to the labels A to D in order, so {0, 3, 0, 1} reads "0301".
    d->Open(ShowKind::Scale, item(0, 0, {0, 3, 0, 1}));
    EXPECT_EQ(shown(), "Ticket");
    EXPECT_EQ(
        Text(d->Object(), "Submit/Ticket/AmountA") + Text(d->Object(), "Submit/Ticket/AmountB") +
            Text(d->Object(), "Submit/Ticket/AmountC") + Text(d->Object(), "Submit/Ticket/AmountD"),
        "0301");
    // With no price at all the question changes from buying to wearing, and the OK node takes the
    // place of the label.
    d->Open(ShowKind::Scale, item(0, 0, {}));
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(Text(d->Object(), "Message"), "赤い帽子に着替えますか?");
    EXPECT_TRUE(d->Object().Find("Submit/OK")->ActiveSelf());
    EXPECT_FALSE(d->Object().Find("Submit/Label")->ActiveSelf());
    // Once the owner has the hat, its price of 500 coins is no longer asked.
    owner->ExecuteItemGet(String("hat_red"), 1);
    d->Open(ShowKind::Scale, item(500, 0, {}));
    EXPECT_EQ(shown(), "");
    // An empty optional brings no item, and the question still names the hat from the opening
    // before.
    d->Open(ShowKind::Scale, std::optional<::Data::Item>{});
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(Text(d->Object(), "Message"), "赤い帽子に着替えますか?");
    Settle();
    // The dialog has been opened five times without a close; by now none of its children may be an
    // overlay.
    for (SceneObject* c : d->Object().Children())
        EXPECT_EQ(c->Name().find(BaseDialog::kOverlayName), std::string::npos);
    // Nor may the repeated openings shift the dialog from its resting height.
    EXPECT_FLOAT_EQ(d->Object().GetTransform().LocalPosition().y, -245);
}

}  // namespace
}  // namespace Tarvel::UI::testing
