/*
 * Runs production objects in a small farm scene and lets a test act on them and read the results.
 * Place adds an entry to the own record and returns its index; Instantiate gives that index to a
 * scene object, and the index is all that links the two. Pass calls an object's trigger directly,
 * while requests and sounds end up in the recording screen and the sounds list. Frames and Seconds
 * step the engine, whereas At sets the wall clock. SetUp installs process-wide hooks and an owner,
 * which TearDown has to undo.
 */
#include "tests/map/objects/FarmObjectFixture.h"

#include <cmath>

#include "foundation/CoreEx.h"
#include "platform/base/Clock.h"

namespace TarvelTest {

using platform::engine::Engine;

namespace {

// Every animation name the production objects play, 1 s each, and the
// product places.
std::shared_ptr<const platform::skeleton::SkeletonData> SharedSkeleton() {
    nlohmann::json j;
    j["bones"] = nlohmann::json::array({{{"name", "root"}}});
    j["slots"] = nlohmann::json::array();
    // Slots "empty1" to "empty5", all on the single root bone.
    for (int i = 1; i <= 5; ++i)
        j["slots"].push_back({{"name", "empty" + std::to_string(i)}, {"bone", "root"}});
    j["skins"] = {{"default", nlohmann::json::object()}};
    std::vector<std::string> names = {
        "null",    "seed",       "0null",      "1plant", "2bud",       "3grow",      "4harvest",
        "5wither", "6none",      "7remove",    "1wait",  "2making",    "3harvest",   "0nouse",
        "3reward", "1koujichu3", "2complete3", "3open3", "1koujichu4", "2complete4", "3open4"};
    // Crop animations are the crop's code joined to a step, such as "wheat1bud" or
    // "wheat5harvest". Another crop in the outer list adds its five names.
    for (const char* crop : {"wheat"})
        for (const char* step : {"1bud", "2grow", "3young", "4aging", "5harvest"})
            names.push_back(std::string(crop) + step);
    j["animations"] = nlohmann::json::object();
    for (const auto& n : names) j["animations"][n] = {{"length", 1.0}};
    return platform::skeleton::SkeletonData::FromJson(j.dump(), {});
}

// FixSecond and FixExp here belong to the recipe; the item that owns it has fields of the same
// names.
Data::Crafting Recipe(const char* code, std::int32_t seconds, std::int64_t exp,
                      std::vector<Data::Material> materials) {
    Data::Crafting c;
    c.Code = code;
    c.FixSecond = seconds;
    c.FixExp = exp;
    c.Materials = Tarvel::MakeArray(std::move(materials));
    return c;
}

Data::Item Sized(const char* code, Data::ItemCategory category, const char* dimension,
                 std::vector<Data::Crafting> recipes = {}) {
    auto item = MakeItem(code, category);
    item.Dimension = dimension;
    item.Craftings = Tarvel::MakeArray(std::move(recipes));
    return item;
}

}  // namespace

// Times and experience differ between an item and its recipes, so a test can tell which was used:
// the tree has 60 s of its own and its apple recipe 1800 s.
std::vector<Data::Item> FarmObjectTest::Items() {
    using C = Data::ItemCategory;
    using S = Data::SaveCategory;
    std::vector<Data::Item> rows;
    rows.push_back(Sized("field", C::Field, "2x2", {Recipe("wheat", 120, 1, {{"wheat", 1, 2}})}));
    auto tree = Sized("apple_tree", C::Tree, "2x2", {Recipe("apple", 1800, 4, {})});
    tree.FixSecond = 60;
    rows.push_back(tree);
    // The barn's recipe takes 0 s and names "cow", which is an item row itself with its own milk
    // recipe of 3600 s.
    auto barn = Sized("cow_house", C::Barn, "3x3", {Recipe("cow", 0, 0, {})});
    barn.FixSecond = 120;
    barn.FixExp = 10;
    rows.push_back(barn);
    rows.push_back(Sized("cow", C::Animal, "1x1", {Recipe("milk", 3600, 4, {{"cow_feed", 1, 1}})}));
    auto bakery = Sized("bakery_house", C::Incubator, "3x3",
                        {Recipe("bread", 900, 3, {{"wheat", 3, 1}}),
                         Recipe("cookie", 1800, 5, {{"wheat", 2, 1}, {"egg", 1, 0}})});
    bakery.FixSecond = 60;
    bakery.FixExp = 5;
    bakery.SlotCount = 2;
    rows.push_back(bakery);
    auto beach = Sized("beach", C::Unique, "5x5",
                       {Recipe("shell", 7200, 10, {{"bread", 1, 3}}),
                        Recipe("pearl", 3600, 20, {{"bread", 1, 3}})});
    beach.Name = "ビーチ";
    beach.Coin = 500;
    beach.FixSecond = 3600;
    beach.FixExp = 30;
    rows.push_back(beach);
    // Codes that the recipes make or consume need a row of their own. The save category decides
    // which store holds them, and SetUp gives each store a limit of 50.
    for (const char* silo : {"wheat", "apple"})
        rows.push_back(MakeItem(silo, C::Component, S::Silo));
    for (const char* goods : {"milk", "cow_feed", "bread", "cookie", "egg", "shell", "pearl"})
        rows.push_back(MakeItem(goods, C::Component, S::Warehouse));
    rows.push_back(MakeItem("scoop", C::Component, S::Warehouse));
    return rows;
}

void FarmObjectTest::SetUp() {
    UserTest::SetUp();
    // The engine is reset before the scene is built, so no object from an earlier test remains.
    Engine::Reset();
    platform::engine::Application::SetScreenSize(1334, 750);
    Tarvel::Map::RegisterComponents();
    auto& manager = Tarvel::DataManager::Instance();
    savedOwner = manager.Owner;
    manager.Owner = user;
    Tarvel::DataManager::SetItems(Items());
    user->SetTutorialCode(Data::TutorialCode::Complete);
    user->SetMaxSilo(50);
    user->SetMaxWarehouse(50);

    screen = std::make_shared<ProductionScreen>();
    // Screen and sound player are installed before the map exists, so calls made while it starts
    // are recorded too.
    Tarvel::Map::SetMapScreen(screen);
    Tarvel::Map::SetSoundPlayer([this](const std::string& n) { sounds.push_back(n); });

    root = Engine::CreateObject("map");
    Engine::CreateObject("Camera", root)->AddComponent<platform::engine::Camera>();
    // Instantiate hangs its objects under the map's foreground, so this area must be in the scene
    // before the map is used.
    Engine::CreateObject("Foreground", root)->AddComponent<Tarvel::Map::Area>()->category =
        Tarvel::Map::Area::Category::Foreground;
    map = root->AddComponent<Tarvel::Map::Map>();
    skeletonData = SharedSkeleton();
    // One frame lets the new scene start before the test body places anything.
    Frames(1);
}

// The sound player's lambda holds a pointer to this fixture, so it must be removed before the
// fixture goes away. IsOwner and Other are reset for tests that visit another farm.
void FarmObjectTest::TearDown() {
    Tarvel::Map::SetMapScreen(nullptr);
    Tarvel::Map::SetSoundPlayer(nullptr);
    Tarvel::DataManager::IsOwner = true;
    Tarvel::DataManager::Instance().Owner = savedOwner;
    Tarvel::DataManager::Instance().Other = nullptr;
    Engine::Reset();
    UserTest::TearDown();
}

std::int32_t FarmObjectTest::Place(const std::string& code, std::int32_t state,
                                   std::int64_t fixTime) {
    Data::UserItem placed;
    // The count before adding equals the index returned below: the first bakery_house gets
    // "id-bakery_house0" and index 0. Ids stay distinct as long as no entry is removed in between.
    placed.Id = "id-" + code + std::to_string(user->Mapping()->Count());
    placed.Code = code;
    placed.Position = "0x0x0";
    placed.State = state;
    placed.FixTime = fixTime;
    user->Mapping()->Add(placed);
    return static_cast<std::int32_t>(user->Mapping()->Count() - 1);
}

platform::engine::SceneObject* FarmObjectTest::Instantiate(const std::string& code,
                                                           std::int32_t index) {
    auto* object = platform::engine::Templates::Instantiate("templates/map/" + code,
                                                            &map->foreground()->Object());
    EXPECT_NE(object, nullptr) << code;
    // The true argument includes inactive children, so skeletons that are shown later also know
    // the animation names.
    for (auto* s : object->GetComponentsInChildren<platform::skeleton::SkeletonAnimation>(true))
        s->SetSkeletonData(skeletonData);
    // Index is set before a frame runs, so the object already knows its entry when it starts.
    if (auto* mo = object->GetComponent<MapObjects::MapObject>()) mo->Index = index;
    return object;
}

platform::physics2d::Collider2D& FarmObjectTest::DragPicture(const std::string& code) {
    auto* o = Engine::CreateObject("drag " + code, root);
    // The sprite name is the exact code of the dragged item; the object's own name has a prefix
    // and is only a label.
    o->AddComponent<Tarvel::Map::Sprite>()->SpriteName = code;
    auto* c = o->AddComponent<platform::physics2d::BoxCollider2D>();
    c->SetSize({0.2f, 0.2f});
    pictures.push_back(o);
    return *c;
}

// Calls the trigger without a physics step, so the positions of object and picture do not matter.
// A failed ASSERT leaves only this helper, not the calling test.
void FarmObjectTest::Pass(platform::engine::Component& object, const std::string& code) {
    auto* receiver = dynamic_cast<platform::physics2d::TriggerReceiver2D*>(&object);
    ASSERT_NE(receiver, nullptr);
    auto* self = object.Object().GetComponent<platform::physics2d::Collider2D>();
    ASSERT_NE(self, nullptr);
    receiver->OnTriggerEnter2D(*self, DragPicture(code));
}

void FarmObjectTest::Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Frame();
}

void FarmObjectTest::Seconds(double s) {
    // Rounds up and adds one frame so the time has surely passed: at a rate of 30, Seconds(0.5)
    // runs 15 + 1 = 16 frames, and Seconds(0) still runs one.
    Frames(static_cast<int>(std::ceil(s * Engine::TargetFrameRate())) + 1);
}

void FarmObjectTest::At(double s) {
    // Counted from kStart, not from the last call: At(30) followed by At(60) ends at 60 s.
    platform::Clock::Instance().SetUnixSeconds(kStart + s);
}

std::string FarmObjectTest::Anim(const platform::skeleton::SkeletonAnimation* s) {
    if (!s || s->AnimationName().empty()) return "-";
    return s->AnimationName() + (s->Loop() ? " loop" : "");
}

const Data::UserItem& FarmObjectTest::Entry(std::int32_t index) const {
    // One static copy serves all calls, so a second Entry call overwrites what the first reference
    // shows. The values are a snapshot; call again after the record changes.
    static Data::UserItem copy;
    copy = user->Mapping()->Get(index);
    return copy;
}

void FarmObjectTest::Give(const std::string& code, std::int32_t count) {
    user->ExecuteItemGet(code, count);
}

}  // namespace TarvelTest
