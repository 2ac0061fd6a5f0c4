/*
 * Holds two separate tables: a fixed list of known dialog names, and a map from C++ types to names
 * that is filled at run time. Bind writes the map and NameOf reads it, which lets the BaseUI
 * templates turn a type into a name. A type has to be bound before those templates are used with
 * it; otherwise registerDialog does nothing and GetDialog returns null. Bind does not compare its
 * name with the list.
 */
#include "ui/framework/DialogRegistry.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace Tarvel::UI {
namespace {

std::vector<std::string> BuildNames() {
    std::vector<std::string> n = {
        "StoreDialog",
        "AvatarDialog",
        "SettingDialog",
        "HelpDialog",
        "OptionDialog",
        "SiloDialog",
        "SiloItemDialog",
        "WarehouseItemDialog",
        "WarehouseDialog",
        "WagonDialog",
        "HomeDialog",
        "MailboxDialog",
        "InfoDialog",
        "SystemDialog",
        "RestoreDialog",
        "RuleDialog",
        "NameDialog",
        "TupleDialog",
        "ConfirmDialog",
        "LevelUpDialog",
        "LoveUpDialog",
        "DecoGachaResultDialog",
        "StoryGachaResultDialog",
        "StoryReleaseDialog",
        "PresentDialog",
        "StoryPresentDialog",
        "ChallengeUpDialog",
        "TargetHeroDialog",
        "DecoBoostDialog",
        "ItemDetailDialog",
        "UserInfoDialog",
        "LoginGetItemDialog",
        "EventRewardDialog",
        "EventPresentDialog",
        "EventTutorialDialog",
        "DownloadDialog",
    };
    // Adds TutorialDialog0 to TutorialDialog49, without zero padding.
    for (int i = 0; i < 50; ++i) n.push_back("TutorialDialog" + std::to_string(i));
    for (const char* s : {"MissionWarningDialog", "ErrorDialog", "ItemErrorDialog",
                          "LastItemErrorDialog", "SiloErrorDialog", "WarehouseErrorDialog"})
        n.push_back(s);
    return n;
}

struct Table {
    std::mutex mu;
    std::map<std::type_index, std::string> names;
};
// A function-local static is built on first use, so Bind also works during the static
// initialisation of another source file.
Table& T() {
    static Table t;
    return t;
}

}  // namespace

const std::vector<std::string>& DialogRegistry::Names() {
    static const std::vector<std::string> names = BuildNames();
    return names;
}

bool DialogRegistry::IsDialogName(std::string_view name) {
    const auto& n = Names();
    return std::find(n.begin(), n.end(), name) != n.end();
}

void DialogRegistry::Bind(std::type_index type, const std::string& name) {
    std::lock_guard lock(T().mu);
    // Binding a type again replaces its earlier name.
    T().names[type] = name;
}

std::optional<std::string> DialogRegistry::NameOf(std::type_index type) {
    std::lock_guard lock(T().mu);
    auto it = T().names.find(type);
    if (it == T().names.end()) return std::nullopt;
    // The string is copied while the lock is held, so a later Bind cannot change what the caller
    // received.
    return it->second;
}

std::string DialogRegistry::TemplatePath(std::string_view name) {
    // Matches the word anywhere in the name, so EventTutorialDialog gives
    // "Dialog/Tutorial/EventTutorialDialog", while StoreDialog gives "Dialog/StoreDialog".
    const bool tutorial = name.find("Tutorial") != std::string_view::npos;
    return std::string(tutorial ? "Dialog/Tutorial/" : "Dialog/") + std::string(name);
}

}  // namespace Tarvel::UI
