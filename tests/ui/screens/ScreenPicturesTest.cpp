// Pictures of the title road's dialogs, the settings and the screens outside
// the farm, written to <build>/screenshots/ for review; every text each one
// shows is found drawn on its picture.
#include <gtest/gtest.h>

#include "tests/ui/Shots.h"
#include "tests/ui/screens/TitleFixture.h"
#include "ui/framework/screens/SettingDialogs.h"
#include "ui/framework/screens/TitleDialogs.h"

namespace Tarvel::UI::testing {
namespace {

using platform::engine::SceneObject;

// Fills the owner record and flow with sample data, then takes one picture per round: open,
// settle, draw, write the PNG, and compare the list from UndrawnLabels with an empty one. The PNG
// is written before the checks, so a failing round still leaves its picture behind. Both tests
// draw the whole screen, so each round closes or destroys what it opened before the next one
// begins.
class ScreenPicturesTest : public FlowTest {};

TEST_F(ScreenPicturesTest, DialogsOfTheTitleAndTheSettings) {
    auto* screen = MakeScreen();
    owner->SetName(String("はなこ"));
    owner->SetNickName(String("ひだまり農園"));
    owner->SetExtendCode(String("ABCD-1234"));
    ::Data::Hero hero;
    hero.Code = "mio";
    hero.Name = "ミオ";
    hero.CharacterVoice = "CV: 未定";
    hero.Exposition = "農園のとなりに住む女の子。";
    flow.actors = {hero, hero};
    flow.assets = 12;
    ::Data::Item hat;
    hat.Code = "hat_red";
    hat.Name = "赤い帽子";
    hat.Coin = 500;
    struct Shot {
        std::string name;
        std::function<void()> open;
    };
    // The returned closure runs later, in the loop, so it holds the name and the parameter by
    // value.
    auto open = [screen](const std::string& name, Parameter p = {}) {
        return [screen, name, p] { screen->GetDialog(name)->Open(ShowKind::Scale, p); };
    };
    const std::vector<Shot> shots = {
        {"DownloadDialog",
         [screen] {
             // This dialog takes a count after opening; with flow.assets at 12, Refresh(5) leaves
             // the bar part-way, at 5 of 12.
             auto* d = screen->GetDialog<DownloadDialog>();
             d->Open(ShowKind::Plain);
             d->Refresh(5);
         }},
        {"RuleDialog", open("RuleDialog")},
        {"HelpDialog", open("HelpDialog", std::string("https://127.0.0.1:8443/help"))},
        {"NameDialog", open("NameDialog")},
        {"SystemDialog", open("SystemDialog")},
        {"RestoreDialog", open("RestoreDialog")},
        {"SettingDialog", open("SettingDialog")},
        {"OptionDialog", open("OptionDialog")},
        {"UserInfoDialog", open("UserInfoDialog")},
        {"AvatarDialog", open("AvatarDialog", hat)},
        {"HomeDialog", open("HomeDialog")},
        {"EventTutorialDialog", open("EventTutorialDialog")},
    };
    for (const auto& s : shots) {
        s.open();
        Settle();
        const auto picture = DrawScreen();
        platform::render::Capture::WritePng(*picture, ShotPath(s.name));
        SceneObject* dialog =
            screen->GetDialog(s.name) ? &screen->GetDialog(s.name)->Object() : nullptr;
        // An assertion rather than an expectation, because the next check dereferences the
        // pointer.
        ASSERT_NE(dialog, nullptr) << s.name;
        EXPECT_EQ(UndrawnLabels(*picture, *dialog), std::vector<std::string>{}) << s.name;
        BaseDialog::allClose();
        Settle();
    }
}

TEST_F(ScreenPicturesTest, HomeAndProfileScreens) {
    owner->SetTutorialCode(::Data::TutorialCode::Complete);
    owner->SetIsMailbox(true);
    auto heroes = std::make_shared<::Data::User::CharacterDictionary>();
    ::Data::UserHero mio;
    mio.Code = "mio";
    mio.Lv = 1;
    // The key matters: the profile round looks up its grid cell under the same name, "mio".
    heroes->Add(String("mio"), mio);
    owner->SetCharacters(heroes);
    for (const char* path : {"Screens/Home", "Screens/Profile"}) {
        SceneObject* o = BaseUI::InstantiateLayout(path, nullptr);
        ASSERT_NE(o, nullptr);
        Settle();
        // "Screens/" is 8 characters long, so "Screens/Home" leaves "Home" and the picture is
        // called HomeScreen.
        const std::string name = std::string(path).substr(8);
        auto shoot = [o](const std::string& shot) {
            const auto picture = DrawScreen();
            platform::render::Capture::WritePng(*picture, ShotPath(shot));
            EXPECT_EQ(UndrawnLabels(*picture, *o), std::vector<std::string>{}) << shot;
        };
        shoot(name + "Screen");
        // Profile has a second page behind a character's cell, so it gives two pictures,
        // ProfileScreen and ProfilePage.
        if (name == "Profile") {
            o->Find("TopPage/Grid/mio")->GetComponent<platform::widgets::Button>()->Click();
            Settle();
            shoot("ProfilePage");
        }
        platform::engine::Engine::Destroy(o);
        Frames(2);
    }
}

}  // namespace
}  // namespace Tarvel::UI::testing
