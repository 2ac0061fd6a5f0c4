/*
 * Starts the user at level 1 with 50 experience on top of the base fixture, so a single SetExp
 * call can cross one threshold or both. LevelUps then picks the volumes of the LevelUp actions out
 * of a Recorder, in recorded order, which lets a test check both which levels were reached and in
 * what sequence.
 */
#pragma once
// The level tests' tables: three levels (100 and 300 experience), no
// challenges, and the chapter 1020 that level 2 opens.
#include <cstdint>
#include <vector>

#include "tests/data/player/UserFixture.h"

namespace TarvelTest {

class UserLevelTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        WriteTable("levels.bytes", Tarvel::MakeArray<Data::Level>({Data::Level{1, 0, 0, 0, 0},
                                                                   Data::Level{2, 100, 0, 1020, 0},
                                                                   Data::Level{3, 300, 0, 0, 0}}));
        WriteTable("challenge.bytes", Tarvel::MakeArray<Data::Badge>());
        // Same values as the first two table rows, so the state set here agrees with levels.bytes.
        user->SetLv(Data::Level{1, 0, 0, 0, 0});
        user->SetNextLv(Data::Level{2, 100, 0, 1020, 0});
        user->SetExp(50);
        Data::Chapter chapter;
        chapter.Id = 1020;
        chapter.Category = Data::StoryCategory::MainStory;
        chapter.ImageActor = "c01";
        chapter.SectionId = 7;
        WriteTable("Chapter/1020.bytes", chapter);
    }
    std::vector<std::int32_t> LevelUps(const Recorder& rec) const {
        std::vector<std::int32_t> v;
        for (const auto& p : rec.behaviors)
            if (p.action == "LevelUp") v.push_back(p.volume);
        return v;
    }
};

}  // namespace TarvelTest
