// Draws every dialog of the framework over an empty screen and writes each
// picture to <build>/screenshots/ for review; the message dialog is also
// compared with a golden image.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScreenFixture.h"
#include "Shots.h"
#include "platform/render/Canvas.h"
#include "platform/render/Renderer.h"
#include "tests/platform/render/Golden.h"
#include "ui/framework/TutorialPages.h"

namespace Tarvel::UI::testing {
namespace {

// Each entry pairs a picture name with a function that opens the dialog; the loop opens, settles,
// draws, saves and closes them one at a time.
TEST_F(ScreenTest, ScreenshotsOfEveryDialog) {
    auto* screen = MakeScreen();
    // Fixed texts keep the storage counts in the pictures independent of any player's record.
    ScreenServices::Get().CountText = [](bool silo) {
        return std::string(silo ? "50/50" : "120/120");
    };
    struct Shot {
        std::string name;
        std::function<void()> open;
    };
    auto open = [screen](const std::string& name, Parameter p = {}) {
        // Captures copies of the name and the parameter, because the function runs later, in the
        // loop, when the arguments of this call are gone.
        return [screen, name, p] { screen->GetDialog(name)->Open(ShowKind::Scale, p); };
    };
    const std::vector<Shot> shots = {
        {"ErrorDialog",
         open("ErrorDialog",
              ErrorDialog::Parameter{"通信エラー", "電波の良い所でもう一度お試しください。"})},
        {"ConfirmDialog",
         open("ConfirmDialog",
              ConfirmDialog::Parameter{"確認", "クリスタルを30個使ってもいい？", false})},
        {"ItemErrorDialog",
         [screen] {
             // This entry and the next go through ShowError with an exception instead of opening a
             // dialog by name, so their names serve only for the picture's file.
             screen->ShowError(std::make_exception_ptr(NotItemException(
                                   MakeArray<NotItem>({NotItem{"egg", 3}, NotItem{"milk", 1}}))),
                               nullptr, nullptr);
         }},
        {"LastItemErrorDialog",
         [screen] {
             screen->ShowError(std::make_exception_ptr(LastItemException("seed_wheat", 2)), nullptr,
                               nullptr);
         }},
        {"SiloErrorDialog", open("SiloErrorDialog")},
        {"WarehouseErrorDialog", open("WarehouseErrorDialog")},
        {"TutorialDialog0",
         open("TutorialDialog0", TutorialDialog0::Parameter{"ヒント", "畑をタップしてみよう"})},
        {"TutorialDialog1", open("TutorialDialog1")},
    };
    for (const auto& s : shots) {
        s.open();
        // Lets the opening by scale finish, so the picture shows the dialog at rest.
        Settle();
        auto picture = DrawScreen();
        platform::render::Capture::WritePng(*picture, ShotPath(s.name));
        if (s.name == "ErrorDialog") {
            EXPECT_TRUE(tarvel_test::MatchesGolden(*picture, "ui_error_dialog"));
        }
        // Without closing and settling here, a dialog would still be visible in the next picture.
        BaseDialog::allClose();
        Settle();
    }
    // The last entry's file shows that the loop got to its end and that pictures reach the disk.
    EXPECT_TRUE(std::filesystem::exists(ShotPath("TutorialDialog1")));
}

}  // namespace
}  // namespace Tarvel::UI::testing
