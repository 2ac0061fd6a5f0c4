#pragma once
// A server copy of the player record for the copy tests of the record and of
// the game-state manager.
#include <memory>

#include "tests/data/player/UserFixture.h"

namespace TarvelTest {

using UserPtr = std::shared_ptr<User>;

// A server copy with most fields changed and the given collections absent.
inline UserPtr ServerCopy() {
    auto u = std::make_shared<User>();
    u->SetId(99);
    u->SetUUID("server-uuid");
    u->SetName("Server");
    u->SetNickName("Shop");
    u->SetMaxSilo(200);
    u->SetMaxWarehouse(300);
    u->SetTutorialCode(Data::TutorialCode::Complete);
    u->SetMainChapterId(1010);
    u->SetCoin(Amount(0, 700));
    u->SetGem(Amount(1, 1));
    u->SetSe(Data::Audio{0.2f});
    u->SetIsBot(true);
    auto items = std::make_shared<User::ItemDictionary>();
    Data::UserItem wheat;
    wheat.Code = "wheat";
    wheat.Count = 12;
    items->Add("wheat", wheat);
    Data::UserItem egg;
    egg.Code = "egg";
    egg.Count = 4;
    items->Add("egg", egg);
    u->SetItem(items);
    return u;
}

}  // namespace TarvelTest
