// The central error display's dispatch, the message dialogs' variants and the
// crystal-spend question.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ScreenFixture.h"
#include "foundation/Exceptions.h"
#include "ui/framework/TutorialPages.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::Color;
using platform::engine::Engine;
using platform::engine::SceneObject;

// A store that only records what it is asked.
class FakeStore : public BaseDialog, public IStoreDialog {
  public:
    // A category lands here when the tab is switched and in the list below when the store is
    // opened with one, so a test can tell which of the two happened.
    std::vector<::Data::StoreCategory> tabs;
    std::vector<::Data::StoreCategory> opened;
    StoreDialogParameter last;
    void SetCategory(::Data::StoreCategory c) override { tabs.push_back(c); }
    ShowStream Open(ShowKind kind, const UI::Parameter& p) override {
        // A parameter of another type is not recorded, but the dialog opens all the same through
        // BaseOpen, so its visible state can be checked like that of any other dialog.
        if (const auto* s = Unbox<StoreDialogParameter>(p)) {
            opened.push_back(s->Category);
            last = *s;
        }
        return BaseOpen(kind);
    }
};

class ErrorDisplayTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        auto* o = Engine::CreateObject("Screen");
        // The store is put in place, inactive, before TestScreen is added to the parent, so it is
        // there by the time the screen looks for its dialogs.
        auto* s = Engine::CreateObject("StoreDialog", o);
        s->SetActive(false);
        s->AddComponent<platform::widgets::Panel>();
        store = s->AddComponent<FakeStore>();
        screen = o->AddComponent<TestScreen>();
        Frames(1);
    }
    // A dialog that the screen does not have counts as not shown.
    bool Shown(BaseDialog* d) { return d && d->Object().ActiveSelf(); }
    ErrorDialog* Error() { return screen->GetDialog<ErrorDialog>(); }
    // Both caller actions only leave a word in the call list. A test can then see whether a dialog
    // ran the caller's action or put one of its own, such as "top", in its place.
    void Show(std::exception_ptr e) {
        screen->ShowError(
            e, [this] { calls.push_back("submit"); }, [this] { calls.push_back("close"); });
    }
    TestScreen* screen = nullptr;
    FakeStore* store = nullptr;
};

std::exception_ptr ServerError(int code) {
    // The exception text is the server's JSON answer, from which the display takes the code, title
    // and message.
    return std::make_exception_ptr(BadAccessException("{\"code\": " + std::to_string(code) +
                                                      ", \"title\": \"T\", \"message\": \"M\"}"));
}

TEST_F(ErrorDisplayTest, ServerCodesChooseTheCloseAction) {
    struct Case {
        int code;
        std::vector<std::string> afterClose;
    };
    // Codes 17 and 16 replace the caller's close with a return to the title and the opening of a
    // web page; 0 and 3 leave the caller's close in force.
    const Case cases[] = {
        {17, {"top"}},
        {16, {"url https://store.example/app"}},
        {0, {"close"}},
        {3, {"close"}},
    };
    for (const auto& c : cases) {
        // The cases share one screen, so the record is cleared here and the closing dialog is left
        // to settle at the end of the round.
        calls.clear();
        Show(ServerError(c.code));
        ASSERT_TRUE(Shown(Error())) << c.code;
        EXPECT_EQ(Text(Error()->Object(), "Title"), "T");
        EXPECT_EQ(Text(Error()->Object(), "Message"), "M");
        Click(*Error(), "Close");
        EXPECT_EQ(calls, c.afterClose) << c.code;
        Settle();
    }
}

TEST_F(ErrorDisplayTest, CodeSevenOpensTheCrystalShortMessageNotTheCallersClose) {
    Show(ServerError(7));
    Click(*Error(), "Close");
    // The same error dialog is used a second time. Once the first message has closed, its title,
    // not its visibility, tells the two messages apart.
    Settle();
    // The catalog has no crystal tab: the crystal case says crystals are short.
    EXPECT_TRUE(Shown(Error()));
    EXPECT_EQ(Text(Error()->Object(), "Title"), NotGemException().Title());
    // Code 7 has its own follow-up, so the caller's close is dropped and not run after it.
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(store->opened.empty());
}

TEST_F(ErrorDisplayTest, CurrencyShortagesOpenTheStore) {
    Show(std::make_exception_ptr(NotCoinException()));
    // The store opens during the ShowError call itself; no frame is needed first.
    EXPECT_EQ(store->opened, (std::vector<::Data::StoreCategory>{::Data::StoreCategory::Coin}));
    Settle();
    // Showing already: only the tab switches.
    Show(std::make_exception_ptr(NotTicketException()));
    EXPECT_EQ(store->opened.size(), 1u);
    EXPECT_EQ(store->tabs, (std::vector<::Data::StoreCategory>{::Data::StoreCategory::Ticket}));
    // Unlike coins and tickets, a crystal shortage is shown as a message, even with the store
    // already open.
    Show(std::make_exception_ptr(NotGemException()));
    EXPECT_TRUE(Shown(Error()));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ErrorDisplayTest, OnlyTheLatestCloseActionRuns) {
    screen->ShowError("a", "first", [this] { calls.push_back("first"); });
    // The second error takes over the dialog while the first is still up. Its close action
    // replaces the earlier one and does not queue behind it.
    screen->ShowError("b", "second", [this] { calls.push_back("second"); });
    Click(*Error(), "Close");
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
}

TEST_F(ErrorDisplayTest, OtherFailuresShowTheirOwnTextWithAnEmptyTitle) {
    Show(std::make_exception_ptr(std::runtime_error("disk <full>")));
    EXPECT_EQ(Text(Error()->Object(), "Title"), "");
    // The text of the exception appears unchanged, angle brackets included.
    EXPECT_EQ(Text(Error()->Object(), "Message"), "disk <full>");
    Click(*Error(), "Close");
    EXPECT_EQ(calls, (std::vector<std::string>{"close"}));
}

TEST_F(ErrorDisplayTest, ItemShortageBuysThenRetries) {
    auto& st = ScreenServices::Get();
    // Crystal price for one piece; an empty result means that the item cannot be bought with
    // crystals.
    st.ItemGem = [](const std::string& code) -> std::optional<std::int64_t> {
        if (code == "egg") return 2;
        if (code == "milk") return 5;
        return std::nullopt;
    };
    int bought = 0;
    // Returns true, which reports the purchase as done, and counts the calls on the way.
    st.BuyMissing = [&](const NotItemException&) { return ++bought > 0; };
    // With the option off, no crystal question comes between Submit and the purchase.
    payOption = false;
    auto list = MakeArray<NotItem>({NotItem{"egg", 3}, NotItem{"milk", 1}, NotItem{"rock", 4}});
    Show(std::make_exception_ptr(NotItemException(list)));
    auto* d = screen->GetDialog<ItemErrorDialog>();
    ASSERT_TRUE(Shown(d));
    // 3 eggs at 2 plus 1 milk at 5 make 11; the 4 rocks have no price and add nothing.
    EXPECT_EQ(d->UseGem(), 11);
    EXPECT_EQ(Text(d->Object(), "Submit/Gem/Label"), "11");
    Click(*d, "Submit");
    EXPECT_EQ(bought, 1);
    // After the purchase the caller's action is tried again first, and the close action follows.
    EXPECT_EQ(calls, (std::vector<std::string>{"submit", "close"}));
}

TEST_F(ErrorDisplayTest, LastItemsRetryOnConfirmationAndCloseWithout) {
    Show(std::make_exception_ptr(LastItemException("seed", 1)));
    auto* d = screen->GetDialog<LastItemErrorDialog>();
    ASSERT_TRUE(Shown(d));
    Click(*d, "Close");
    // Closing gives up the action: "submit" must not appear here, while confirming below runs it
    // and then the close as well.
    EXPECT_EQ(calls, (std::vector<std::string>{"close"}));
    Settle();
    calls.clear();
    Show(std::make_exception_ptr(LastItemException("seed", 1)));
    Click(*d, "Submit");
    EXPECT_EQ(calls, (std::vector<std::string>{"submit", "close"}));
}

TEST_F(ErrorDisplayTest, FirstStorageFullShowsTheTutorialPageFirst) {
    Show(std::make_exception_ptr(MaxSiloException()));
    auto* page = screen->GetDialog<TutorialDialog<37>>();
    auto* silo = screen->GetDialog<SiloErrorDialog>();
    ASSERT_TRUE(Shown(page));
    EXPECT_FALSE(Shown(silo));
    // The mark that the page has been seen is stored as the page opens, not when it is left.
    EXPECT_EQ(platform::engine::Prefs::GetInt("MaxException"), 1);
    Settle();
    // Leaving the tutorial page is what brings up the storage dialog. The caller's close waits
    // until that second dialog is closed.
    Click(*page, "Back");
    Settle();
    EXPECT_TRUE(Shown(silo));
    Click(*silo, "Close");
    Settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"close"}));
    // The next one shows the storage-full dialog at once.
    Show(std::make_exception_ptr(MaxWarehouseException()));
    // Silo and warehouse share the one mark, so having seen the page for the silo also skips it
    // for the warehouse.
    EXPECT_TRUE(Shown(screen->GetDialog<WarehouseErrorDialog>()));
}

TEST_F(ErrorDisplayTest, BadDataDeletesTheCacheAndReturnsToTheTitle) {
    const BadDataException e("abcdef0123456789");
    std::filesystem::create_directories(e.dir());
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // and no longer held open when the error handling deletes it.
    std::ofstream(e.file()) << "x";
    Show(std::make_exception_ptr(e));
    // The files are gone as soon as the error is shown, before the player presses Close.
    EXPECT_FALSE(std::filesystem::exists(e.dir()));
    EXPECT_FALSE(std::filesystem::exists(e.file()));
    Click(*Error(), "Close");
    EXPECT_EQ(calls, (std::vector<std::string>{"top"}));
}

TEST_F(ScreenTest, ErrorDialogColourAndEmptyBoxes) {
    auto* screen = MakeScreen();
    auto* d = screen->GetDialog<ErrorDialog>();
    const Color white = Color::White();
    struct Case {
        const char* message;
        bool white;
    };
    // White needs both an opening and a closing bracket somewhere in the text, in any order; one
    // alone is not enough.
    for (const Case& c : {Case{"[FF0000]red[-]", true}, Case{"a ] then [", true},
                          Case{"only [", false}, Case{"none", false}}) {
        d->Open(ShowKind::Scale, ErrorDialog::Parameter{"t", c.message});
        EXPECT_EQ(ColorOf(d->Object(), "Message") == white, c.white) << c.message;
    }
    // An empty parameter, one of another type and an empty optional each leave the earlier text in
    // place, so "none" from the last case above is still there.
    d->Open(ShowKind::Scale, {});
    d->Open(ShowKind::Scale, std::string("not a parameter"));
    d->Open(ShowKind::Scale, std::optional<ErrorDialog::Parameter>{});
    EXPECT_EQ(Text(d->Object(), "Message"), "none");
    // An optional that holds a value is unwrapped and used like the plain parameter.
    d->Open(ShowKind::Scale,
            std::optional<ErrorDialog::Parameter>{ErrorDialog::Parameter{"t", "boxed"}});
    EXPECT_EQ(Text(d->Object(), "Message"), "boxed");
}

TEST_F(ScreenTest, ConfirmDialogSubmitAndCloseOrder) {
    auto* screen = MakeScreen();
    auto* d = screen->GetDialog<ConfirmDialog>();
    d->Open(ShowKind::Scale, ConfirmDialog::Parameter{"t", "[FF0000]x[-]", false});
    // Unlike the error dialog, this one does not turn its message white for text in brackets.
    EXPECT_NE(ColorOf(d->Object(), "Message"), Color::White());
    Settle();
    // With OnSubmit the dialog stays open.
    d->OnSubmit = [&] { calls.push_back("submit"); };
    Click(*d, "Submit");
    Settle();
    EXPECT_TRUE(d->Object().ActiveSelf());
    // The close button runs the close callback first, OnClose second.
    d->OnClose = [&] { calls.push_back("onclose"); };
    d->CloseCallBack = [&] { calls.push_back("callback"); };
    Click(*d, "Close");
    // The first entry is left from the Submit click above, which did not close the dialog.
    EXPECT_EQ(calls, (std::vector<std::string>{"submit", "callback", "onclose"}));
    Settle();
    // Without OnSubmit, Submit closes and runs the callback after the hide.
    calls.clear();
    d->OnSubmit = nullptr;
    d->Open();
    Settle();
    Click(*d, "Submit");
    // Here the order is the reverse of the close button's: OnClose runs with the click, and the
    // close callback has to wait for the hide to finish.
    EXPECT_EQ(calls, (std::vector<std::string>{"onclose"}));
    Settle();
    EXPECT_EQ(calls, (std::vector<std::string>{"onclose", "callback"}));
}

TEST_F(ScreenTest, CrystalQuestionRunsOneActionOnceAndForgetsBoth) {
    auto* screen = MakeScreen();
    auto* d = screen->GetDialog<ConfirmDialog>();
    // The question borrows the shared confirm dialog and sets its two actions for this one use
    // only.
    screen->gemUseCall(
        30, [&] { calls.push_back("spend"); }, [&] { calls.push_back("cancel"); });
    ASSERT_TRUE(d->Object().ActiveSelf());
    EXPECT_EQ(Text(d->Object(), "Title"), "確認");
    EXPECT_EQ(Text(d->Object(), "Message"), "クリスタルを30個使ってもいい？");
    Settle();
    Click(*d, "Submit");
    // Submitting spends and closes the dialog, but that closing must not count as a cancel.
    EXPECT_EQ(calls, (std::vector<std::string>{"spend"}));
    Settle();
    // An unrelated question later never runs the old cancel.
    d->OnSubmit = [&] { calls.push_back("other"); };
    d->Open(ShowKind::Scale, ConfirmDialog::Parameter{"q", "other", false});
    Settle();
    Click(*d, "Close");
    // Had the earlier cancel been left on the dialog, this close would have added "cancel" to the
    // record.
    EXPECT_EQ(calls, (std::vector<std::string>{"spend"}));
    Settle();
    // The close button runs only the cancel.
    calls.clear();
    screen->gemUseCall(
        5, [&] { calls.push_back("spend"); }, [&] { calls.push_back("cancel"); });
    Settle();
    Click(*d, "Close");
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel"}));
    // No question with the option off or a zero price.
    calls.clear();
    payOption = false;
    // The action runs at once, within the call, and nothing is asked.
    screen->gemUseCall(30, [&] { calls.push_back("spend"); });
    // Switched on again so that the zero price is the only reason left for skipping the question.
    payOption = true;
    screen->gemUseCall(0, [&] { calls.push_back("free"); });
    EXPECT_EQ(calls, (std::vector<std::string>{"spend", "free"}));
}

}  // namespace
}  // namespace Tarvel::UI::testing
