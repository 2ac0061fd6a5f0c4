#include "ui/Services.h"

#include "map/Registration.h"
#include "serialization/GeneratedResolver.h"
#include "ui/effects/GetAnimation.h"
#include "ui/effects/SingleMoveStaticInterval.h"
#include "ui/framework/Install.h"
#include "ui/story/AlbumUI.h"
#include "ui/story/GachaAnimationRoot.h"
#include "ui/story/MailboxDialog.h"

// Formatters of the screens' enumerations, in the formatter namespaces that
// mirror theirs.
namespace Tarvel::Formatters {

class GetAnimationFormatter final : public EnumFormatter<::GetAnimation> {};
class MoveTypeFormatter final : public EnumFormatter<::SingleMoveStaticInterval::MoveType> {};

}  // namespace Tarvel::Formatters

namespace Tarvel::Formatters::Tarvel::UI {

class GachaTypeFormatter final : public EnumFormatter<::Tarvel::UI::GachaAnimationRoot::GachaType> {
};
class MailBoxTabTypeFormatter final
    : public EnumFormatter<::Tarvel::UI::MailboxDialog::MailBoxTabType> {};
class PageFormatter final : public EnumFormatter<::Tarvel::UI::AlbumUI::Page> {};

}  // namespace Tarvel::Formatters::Tarvel::UI

namespace Tarvel::UI {

namespace {

void FillScreenEntries(Resolvers::RegistryTable& table) {
    namespace FG = ::Tarvel::Formatters;
    namespace FU = ::Tarvel::Formatters::Tarvel::UI;
    // Each open entry is named by its type as spelt here.
#define TARVEL_FILL(T, F) table.Fill<T, F>(#T)
    TARVEL_FILL(GetAnimation, FG::GetAnimationFormatter);
    TARVEL_FILL(SingleMoveStaticInterval::MoveType, FG::MoveTypeFormatter);
    TARVEL_FILL(Tarvel::UI::AlbumUI::Page, FU::PageFormatter);
    TARVEL_FILL(Tarvel::UI::MailboxDialog::MailBoxTabType, FU::MailBoxTabTypeFormatter);
    TARVEL_FILL(Tarvel::UI::GachaAnimationRoot::GachaType, FU::GachaTypeFormatter);
#undef TARVEL_FILL
}

}  // namespace

void InstallServices() {
    Map::InstallServices();
    Resolvers::AddTableEntries(&FillScreenEntries);
    InstallFramework();
}

}  // namespace Tarvel::UI
